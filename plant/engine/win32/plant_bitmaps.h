#pragma once
// The plant's pictures as GDI bitmaps for painting onto the desktop: the
// colour picture as a screen-compatible bitmap, the mask as a monochrome
// bitmap or, in compatibility mode, as a screen-compatible one with the same
// black and white. Painting the mask with AND and then the picture with XOR
// leaves the background wherever the mask is white and the picture black.

#include <windows.h>

#include "plant/engine/raster.h"

// Null when GDI refuses (no memory, empty picture). The caller deletes the bitmap.
HBITMAP createPictureBitmap(HDC screen, const Picture& picture);
HBITMAP createMaskBitmap(HDC screen, const Mask& mask, bool compatibilityMode);

// Copies mask (AND) and picture (XOR) of width x height to (x, y) of target.
bool paintPlantBitmaps(HDC target, int x, int y, int width, int height, HBITMAP mask, HBITMAP picture);
