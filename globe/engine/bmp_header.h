#pragma once
// The one image format the renderer, the image views and Windows exchange:
// 24-bit, uncompressed, bottom row first.

#include <cstdint>

#include "globe/engine/buffered_file.h"

inline constexpr std::int32_t kBmpHeaderSize = 54;
inline constexpr int kBmpHeaderWriteFailed = 41;

// Bytes per stored row, padded to four.
inline std::int32_t bmpRowSize(std::int32_t width) {
    return static_cast<std::int32_t>(((static_cast<std::int64_t>(width) * 24 + 31) / 32) * 4);
}

// The 54-byte file and information headers of a width x height picture at
// the start of the file; 0 or 41.
int writeBmpHeader(BufferedFile& file, std::int32_t width, std::int32_t height);
// The same bytes, for writers that do not go through a BufferedFile.
void fillBmpHeader(std::uint8_t (&header)[kBmpHeaderSize], std::int32_t width, std::int32_t height);

// Width and height of a 24-bit uncompressed bottom-up BMP whose rows are all
// inside `fileSize` bytes; false for anything else.
bool parseBmpHeader(const std::uint8_t (&header)[kBmpHeaderSize], std::int64_t fileSize, std::int32_t& width,
                    std::int32_t& height);
