#pragma once
// The Camera path dialog: the route drawn on a small world map, its
// waypoints in a list whose cells are edited in place, and the camera path
// files of the program folder. It edits a working copy; OK puts it into the page.

#include <windows.h>

#include "globe/controls/dialog_controls.h"
#include "globe/engine/view_settings.h"

// Runs the dialog modally over `page`. IDOK or IDCANCEL.
INT_PTR runCameraPathDialog(HWND owner, ViewSettings& page);

// The map view while the dialog is open, the one the camera image goes to.
ImageView* cameraPathMap();
