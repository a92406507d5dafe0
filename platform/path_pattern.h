#pragma once
// Matching of folder-listing patterns such as "*.map", shared by both backends.

namespace platform {

// '*' matches any run of characters, '?' any one; letters ignore case.
bool matchesPattern(const char* name, const char* pattern);

}  // namespace platform
