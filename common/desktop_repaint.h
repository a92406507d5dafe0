#pragma once
// Under Wine, the desktop's repaint (after a new wallpaper, or over the area
// a window newly uncovered, done later and in the desktop's own process)
// paints over every window above it and tells none of them: they stay
// covered until something repaints them. On Windows the desktop never paints
// over other windows. These helpers repaint windows once the desktop has had
// time to paint, only where that is needed, so Windows sees no flicker.

#include <windows.h>

// True where the desktop's repaint covers other windows (Wine).
bool desktopRepaintCoversWindows();

// The messages by which the desktop's picture changes: WM_SETTINGCHANGE for
// the wallpaper, the pattern or the work area, WM_SYSCOLORCHANGE (the desktop
// colour) and WM_DISPLAYCHANGE.
bool isDesktopChange(UINT message, WPARAM wParam);

// Where the desktop covers windows: repaints window, frame and children, a
// few times over the next seconds. For a window that has just been shown and
// on every desktop change it receives. Needs the window's message loop.
void repaintAfterDesktop(HWND window);

// Where the desktop covers windows: repaints every visible top-level window
// of every program a few times over the next seconds; for a program that has
// just changed the wallpaper. Needs the calling thread's message loop.
void repaintAllWindowsAfterDesktop();

// For a program about to end, whose timers die with it: waits for and runs
// the repaints that repaintAllWindowsAfterDesktop scheduled up to
// milliseconds after its call, and drops the later ones.
void finishRepaintsAfterDesktop(DWORD milliseconds);
