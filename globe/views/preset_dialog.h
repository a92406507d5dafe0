#pragma once
// The Preset dialog: selecting a preset tries it on the page at once (the
// owner, the main dialog, reloads its controls), OK keeps it, Cancel puts
// the page back as it was, and "Save As..." saves the page as it was when
// the dialog opened.

#include <windows.h>

#include "globe/engine/view_settings.h"

// Runs the dialog modally over `page`, the record `owner` shows. IDOK or IDCANCEL.
INT_PTR runPresetDialog(HWND owner, ViewSettings& page);
