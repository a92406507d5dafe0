#pragma once
// The server's hidden main window: it answers the desktop-drawing library's
// sub-commands, MSG_PLANT_UPDATE, the step timer, display changes and the
// requests to end.

#include <windows.h>

#include "plant/engine/raster.h"

LRESULT CALLBACK serverWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// SH_RECT_CHANGED with this rectangle: the plant moves or is resized there.
void adoptPlantRect(const ScreenRect& edit);
