#pragma once
// Tooltips for a dialog's controls from the program's string table: the tip
// of a control is the string whose id is the control's id.

#include <windows.h>

// A "tooltips_class32" window that shows its tips even when the owner is not
// the active window; owned by `owner`, destroyed with it.
HWND createTooltipWindow(HWND owner);

// Registers every descendant of `dialog` that has a string under its id with
// `tooltips` (subclassed, so the tooltip sees the mouse itself). Strings are
// read from `instance`, at most 63 characters each.
void addControlTooltips(HWND dialog, HWND tooltips, HINSTANCE instance);
