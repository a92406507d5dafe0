#pragma once
// What the globe program's dialogs share at every level: the two private
// messages that move a record into the controls and back, a colour swatch,
// and whole numbers in edit fields.

#include <windows.h>

// A dialog loads its controls from its record on the first and stores them
// into the record on the second.
inline constexpr UINT MSG_SETTINGS_TO_CONTROLS = 0x8001;
inline constexpr UINT MSG_CONTROLS_TO_SETTINGS = 0x8002;

// Makes a static control a colour swatch showing *colour; a double-click
// opens the colour chooser and notifies the parent (WM_COMMAND, id, 0).
void setupColorSwatch(HWND swatch, COLORREF* colour);
// The 16 custom colours every swatch shares for the whole run.
extern COLORREF customColours[16];

// 0 valid, 1 empty, 2 not a whole number: what the last readIntClamped found.
extern int lastReadError;

void setIntText(HWND dialog, int id, int value);
int readIntClamped(HWND dialog, int id, int minimum, int maximum);
