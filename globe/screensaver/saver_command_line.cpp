/*
 * Parses a screen saver's command line in one pass: option sign, letter, optional colon, then a
 * window number where the mode takes one. The caller's request is written only on success.
 */
#include "globe/screensaver/saver_command_line.h"

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

const char* skipBlanks(const char* p) {
    while (isBlank(*p)) ++p;
    return p;
}

// A decimal number up to the next blank or the end; false when there is none,
// something else follows, or it does not fit.
bool parseWindowNumber(const char* p, std::uint32_t* value) {
    if (*p < '0' || *p > '9') return false;
    std::uint64_t number = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        number = number * 10 + static_cast<std::uint64_t>(*p - '0');
        // Tested after each digit, so the 64-bit number cannot overflow however many digits
        // follow.
        if (number > 0xFFFFFFFFu) return false;
    }
    if (*skipBlanks(p) != '\0') return false;
    *value = static_cast<std::uint32_t>(number);
    return true;
}

}  // namespace

bool parseSaverCommandLine(const char* text, SaverRequest* request) {
    SaverRequest result;
    const char* p = skipBlanks(text ? text : "");
    if (*p == '\0') {
        *request = result;
        return true;
    }
    if (*p != '/' && *p != '-') return false;
    char letter = p[1];
    if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
    // A lone "/" has no letter to step over; p stops at the terminating zero and the switch
    // refuses it.
    p += letter ? 2 : 1;
    if (*p != '\0' && *p != ':' && !isBlank(*p)) return false;  // "/sx" is no option of ours
    bool colon = *p == ':';
    if (colon) ++p;
    p = skipBlanks(p);
    // A colon promises a number, so "/c:" is refused although "/c" is accepted.
    if (colon && *p == '\0') return false;
    switch (letter) {
        case 's':
            result.mode = SaverMode::Show;
            if (*p != '\0') return false;
            break;
        case 'p':
            result.mode = SaverMode::Preview;
            // For "/p:1234", p is past the colon by now and the window becomes 1234; without a
            // number the preview is refused.
            if (!parseWindowNumber(p, &result.window)) return false;
            break;
        case 'c':
            result.mode = SaverMode::Configure;
            if (*p != '\0' && !parseWindowNumber(p, &result.window)) return false;
            break;
        default:
            return false;
    }
    *request = result;
    return true;
}
