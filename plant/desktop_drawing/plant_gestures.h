#pragma once
// What the mouse does to plants on this process's target: a press on a plant
// pixel and a drag move the plant, a double-click opens its dialog, and the
// sizing handles of the plant whose dialog is open resize it.

#include <windows.h>

namespace scenehook {

// The timeout for a plant's answer; a plant that hangs is given up on.
inline constexpr UINT kPlantAnswerMilliseconds = 2000;

// Sends the library's message to a plant window. False when it did not answer.
bool sendToPlant(HWND plant, WPARAM subCommand, LPARAM lParam, LRESULT* answer = nullptr);

// Mouse messages of the target (WM_LBUTTONDOWN and the like). True when handled.
bool handleTargetMouse(HWND target, UINT message, LPARAM lParam);
// WM_SETCURSOR: a sizing cursor over a handle. True when it set one.
bool setTargetCursor(HWND target);

// Draws the sizing handles of the edited plant onto the target's DC.
void paintEditHandles(HWND target, HDC dc);
// Shows or removes the handles after the edited-plant field changed.
void recheckEditHandles(HWND target);
// Drops what the gestures keep about a plant that left the list.
void forgetPlant(HWND plant);
// The target is gone: no gesture goes on.
void resetGestures();

// Scenehook_Update asks this first: while a press waits for a plant to tell
// its rectangle (SH_REPAINT), the plant's own call is the answer. True when
// area was taken as that answer.
bool answerRectQuery(const RECT* area);

}  // namespace scenehook
