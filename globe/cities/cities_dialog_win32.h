#pragma once
// The Cities dialog: which cities a page labels and how the labels look.

#include <windows.h>

#include "globe/cities/city_database.h"
#include "globe/engine/view_settings.h"

// Runs the dialog modally over `owner` with the template IDD_CITIES from
// `resources`. The city list and count of `page` change on OK only; the label
// options already when another country is chosen. Cancel puts back the whole
// record as it was. 1 for OK, 2 for Cancel, -1 when the dialog cannot open.
INT_PTR runCitiesDialog(HWND owner, HINSTANCE resources, ViewSettings& page, const CityTableFiles& tables);
