#pragma once
// The BMP headers written through a BufferedFile; the format itself is in
// base/bmp_format.h.

#include <cstdint>

#include "base/bmp_format.h"
#include "globe/engine/buffered_file.h"

inline constexpr int kBmpHeaderWriteFailed = 41;

// The 54-byte file and information headers of a width x height picture at
// the start of the file; 0 or 41.
int writeBmpHeader(BufferedFile& file, std::int32_t width, std::int32_t height);
