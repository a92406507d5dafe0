#pragma once
// The Windows .ico file: a directory of images, each a BMP information
// header (height doubled for the mask), an optional palette, the colour rows
// and the 1-bit AND mask, both bottom-up with rows padded to four bytes.

#include <cstdint>
#include <vector>

struct IconImage {
    std::int32_t size = 0;                 // width and height, 1..256
    std::uint16_t bitCount = 32;           // 8 (with a 256-entry palette) or 32
    std::vector<std::uint8_t> palette;     // blue, green, red, 0 per entry
    std::vector<std::uint8_t> colourRows;  // bottom row first, padded
    std::vector<std::uint8_t> maskRows;    // bottom row first, padded; 1 = transparent
};

// Bytes per padded row of `size` pixels at `bitCount` bits.
inline std::int32_t iconRowBytes(std::int32_t size, std::int32_t bitCount) {
    return ((size * bitCount + 31) / 32) * 4;
}

// The whole file; empty when an image's rows or palette do not match its size.
std::vector<std::uint8_t> icoFileBytes(const std::vector<IconImage>& images);
