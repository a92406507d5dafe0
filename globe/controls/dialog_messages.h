#pragma once
// The two private messages every settings dialog of the program answers: the
// main dialog, the options dialog and the dialogs opened from them.

#include <windows.h>

// Load the controls from the record being edited.
inline constexpr UINT MSG_SETTINGS_TO_CONTROLS = 0x8001;
// Store the controls into that record.
inline constexpr UINT MSG_CONTROLS_TO_SETTINGS = 0x8002;
