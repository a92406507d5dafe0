#pragma once
// The command line Windows gives a screen saver: "/s" to show, "/p HWND" to
// draw into a preview window, "/c" (or "/c:HWND", or nothing) to configure.
// Upper or lower case, "-" for "/", a colon or blanks before the number.

#include <cstdint>

enum class SaverMode { Configure, Show, Preview };

struct SaverRequest {
    SaverMode mode = SaverMode::Configure;
    // The preview or owner window as Windows passes it: a 32-bit number,
    // turned into a handle with windowFromStoredHandle.
    std::uint32_t window = 0;
};

// False for anything else ("/a", a preview without a window, a number that
// does not fit in 32 bits); the module then has nothing to do.
bool parseSaverCommandLine(const char* text, SaverRequest* request);
