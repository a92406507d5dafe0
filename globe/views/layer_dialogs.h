#pragma once
// The Day view, Night view, Clouds, Background and Anti-Aliasing dialogs:
// each edits its layer's fine settings of one page straight in the live
// record, so that the screen preview can follow, and puts back the whole
// record on Cancel.

#include <windows.h>

#include "globe/engine/view_settings.h"

enum class LayerDialog { DayView, NightView, Clouds, Background, AntiAliasing };

// Called while a dialog is open, at most every 500 ms and only after a
// change: re-renders the screen preview from the live record.
using PreviewRequest = void (*)();

// Runs the layer's dialog modally over `owner` from the templates in
// `resources`. 1 for OK, 2 for Cancel, -1 when the dialog cannot open.
INT_PTR runLayerDialog(HWND owner, HINSTANCE resources, LayerDialog which, ViewSettings& page, PreviewRequest preview);
