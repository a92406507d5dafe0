/*
 * Matches a name against a wildcard pattern without recursion, giving the latest star more of the
 * name whenever a later character fails.
 */
#include "platform/path_pattern.h"

#include <cctype>

namespace platform {

namespace {
bool sameLetter(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}
}  // namespace

bool matchesPattern(const char* name, const char* pattern) {
    // Iterative wildcard match with one back-tracking point for the last '*'.
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*name) {
        if (*pattern == '*') {
            starPattern = ++pattern;
            starName = name;
        } else if (*pattern == '?' || (*pattern && sameLetter(*pattern, *name))) {
            ++pattern;
            ++name;
        } else if (starPattern) {
            // For "*.map" on "a.b.map", 'b' fails against 'm', so the star takes one more
            // character and matching resumes just after it.
            pattern = starPattern;
            name = ++starName;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

}  // namespace platform
