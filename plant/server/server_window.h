#pragma once
// The server's hidden main window: it answers the desktop-drawing library's
// sub-commands, MSG_PLANT_UPDATE, the step timer, display changes and the
// requests to end.

#include <windows.h>

LRESULT CALLBACK serverWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
