#pragma once
// A colour picture as a 24-bit bottom-up BMP file, for the native tools that
// let a designer look at a plant.

#include <cstdint>
#include <vector>

#include "plant/engine/raster.h"

enum BmpWriteResult : int { BMP_WRITE_OK = 0, BMP_WRITE_CANNOT_CREATE = 1, BMP_WRITE_FAILED = 2 };

// The whole file in memory: file header, BITMAPINFOHEADER, rows.
std::vector<std::uint8_t> bmpFileBytes(const Picture& picture);
// A failed write leaves no file behind.
int writeBmpFile(const Picture& picture, const char* path);
