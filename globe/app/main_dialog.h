#pragma once
// Orbiscape's main dialog: the modeless window that edits the two view
// records, hides instead of closing, and is the target of every command
// from the tray, the system menu and a second start.

#include <windows.h>

// The page being edited: OUTPUT_WALLPAPER or OUTPUT_SCREENSAVER.
extern int currentPage;

// Creates the dialog hidden; nullptr when it cannot be created.
HWND createMainDialog();
