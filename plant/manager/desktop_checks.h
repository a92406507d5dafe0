#pragma once
// What the manager checks about the desktop at start-up: web content on the
// desktop (plants are not drawn then), the colour depth, and a wallpaper entry.

#include <windows.h>

#include <cstdint>

// True when the desktop shows web content ("Active Desktop").
bool activeDesktopOn();

// Dialog 101 when web content is on and its warning is not switched off.
void warnActiveDesktop();
// Dialog 108 when the screen has 8 or fewer bits per pixel and its warning is
// not switched off.
void warnColorDepth();

// Shows warning dialog `dialogId` (101 or 108) without owner; its "Don't
// show this message again" box sets `*guarded` to 0, else it becomes 1.
void showWarningDialog(int dialogId, std::uint32_t* guarded);

// Gives an empty or placeholder "Wallpaper" entry of "Control Panel\Desktop"
// the product name and tells every window, so that the desktop always has a
// wallpaper entry while plants are drawn on it.
void ensureWallpaperValue();
