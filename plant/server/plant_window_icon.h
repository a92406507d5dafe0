#pragma once
// The plant's icon as the system's icon object, for the window class and
// the plant's dialogs.

#include <windows.h>

#include "plant/engine/plant_file.h"

// The image of the plant's icon that best fits size x size pixels, or null
// when the icon bytes are damaged. The caller destroys it.
HICON createPlantIcon(const Plant& plant, int size);
