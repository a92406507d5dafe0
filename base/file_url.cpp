/*
 * Builds a file URL from a Windows path one byte at a time, without regard to the path's character
 * encoding.
 */
#include "base/file_url.h"

#include <cstring>

std::string fileUrlOfPath(const std::string& windowsPath) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file:///";
    // Unsigned, so that 0xE9 gives the digit indexes 14 and 9, not negative ones. Zero is excluded
    // below because strchr would match its own terminator.
    for (unsigned char c : windowsPath) {
        if (c == '\\') {
            url += '/';
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                   (c != 0 && std::strchr("-._~/:", c))) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}
