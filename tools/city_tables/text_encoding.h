#pragma once
// City and country names go into the tables as Windows-1252 text.

#include <string>

// False when the text is not UTF-8 or holds a character Windows-1252 lacks.
bool toWindows1252(const std::string& utf8, std::string& out);
// Without the field separator and control characters, blanks trimmed, at most 100 characters.
std::string cleanTableText(const std::string& text);
