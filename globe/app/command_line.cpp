/*
 * Reads the start options by walking one pointer through the text: each recognised word sets its
 * flag and moves the pointer past itself.
 */
#include "globe/app/command_line.h"

#include <cctype>
#include <cstring>

namespace {
// The word is in capitals; the text may be in any case.
bool startsWithWord(const char* text, const char* word) {
    for (; *word; ++word, ++text) {
        if (!*text || std::toupper(static_cast<unsigned char>(*text)) != *word) return false;
    }
    return true;
}
}  // namespace

void parseCommandLine(const char* text, StartOptions& options) {
    if (!text) return;
    const char* at = text;
    while (*at) {
        while (*at == ' ') ++at;
        if (*at != '-') return;
        ++at;
        if (startsWithWord(at, "MINIMIZE")) {
            options.startMinimized = true;
            // Steps over the eight letters of the word; in "-MINIMIZE-CONFIGURESS" the pointer
            // then stands on the second minus sign, so no blank is needed.
            at += 8;
        } else if (startsWithWord(at, "SCREEENSAVER")) {
            options.screenSaverStart = true;
            at += 12;
        } else if (startsWithWord(at, "CONFIGURESS")) {
            options.configureStart = true;
            at += 11;
        }
    }
}
