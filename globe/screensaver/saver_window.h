#pragma once
// The window that shows the picture: topmost and borderless over the whole
// virtual screen, ended by a key, a click or a real mouse move; or a child of
// the display settings' preview window, ended with it.

#include <windows.h>

#include <string>

#include "globe/screensaver/saver_command_line.h"

inline constexpr char kSaverWindowClass[] = "OrbiscapeScreenSaver";

struct SaverWindowSetup {
    SaverMode mode = SaverMode::Show;  // Show or Preview
    HWND previewParent = nullptr;
    // The picture; empty when the program is not installed, and the window
    // then says so.
    std::string picturePath;
};

// Creates the window and runs its message loop until it is gone. False when
// the window could not be created.
bool runSaverWindow(HINSTANCE instance, const SaverWindowSetup& setup);
