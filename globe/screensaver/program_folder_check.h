#pragma once
// The program folder as the globe program publishes it in the registry. The
// module builds the paths of the picture and of the program it starts from
// it, so only an absolute folder of plain path characters is taken.

#include <string>

// The folder with a trailing backslash, or an empty string when the stored
// text is no usable folder: relative, with quotes, wildcards or control
// characters, or too long for the program's path to fit in 260 characters.
std::string usableProgramFolder(const std::string& stored);
