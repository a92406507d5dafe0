#pragma once
// The 24-bit BMP: the one picture format the renderer, the plant drawing, the
// image views and Windows exchange. Headers only; reading and writing the
// rows is up to the callers, which go through their own files or memory.

#include <cstddef>
#include <cstdint>

inline constexpr std::int32_t kBmpFileHeaderSize = 14;
inline constexpr std::int32_t kBmpInfoHeaderSize = 40;
inline constexpr std::int32_t kBmpHeaderSize = kBmpFileHeaderSize + kBmpInfoHeaderSize;

// Bytes per stored row of a 24-bit picture, padded to four.
inline std::int32_t bmpRowSize(std::int32_t width) {
    return static_cast<std::int32_t>(((static_cast<std::int64_t>(width) * 24 + 31) / 32) * 4);
}

// The 40-byte information header of a 24-bit bottom-up picture.
void fillBmpInfoHeader(std::uint8_t* at, std::int32_t width, std::int32_t height, std::uint32_t imageSize = 0,
                       std::int32_t pixelsPerMeter = 0);
// The file and information headers (54 bytes) of a 24-bit bottom-up picture
// whose rows follow at once.
void fillBmpHeader(std::uint8_t (&header)[kBmpHeaderSize], std::int32_t width, std::int32_t height,
                   std::uint32_t imageSize = 0, std::int32_t pixelsPerMeter = 0);

// Where a 24-bit uncompressed picture's rows are.
struct BmpLayout {
    std::int32_t width = 0;
    std::int32_t height = 0;  // always positive
    bool topDown = false;
    std::uint32_t pixelOffset = 0;
    std::int32_t rowSize = 0;
};

enum BmpLayoutResult : int {
    BMP_LAYOUT_OK = 0,
    BMP_LAYOUT_CORRUPT = 1,      // not a BMP, or its rows do not fit in the file
    BMP_LAYOUT_UNSUPPORTED = 2,  // a BMP, but not 24-bit uncompressed
};

// Reads the layout of any 24-bit uncompressed BMP (either row order, any
// information header from 40 bytes on) from its first `headerBytes` bytes
// (at least 54), checking that every row lies inside `fileSize` bytes and
// inside 32-bit file positions.
int readBmpLayout(const std::uint8_t* header, std::size_t headerBytes, std::int64_t fileSize, BmpLayout& layout);

// Width and height of a picture as this system writes it: 24-bit, bottom-up,
// rows right after the 54 header bytes, all of them inside `fileSize`.
// Anything else is refused, so that writers into such a file stay inside it.
bool parseBmpHeader(const std::uint8_t (&header)[kBmpHeaderSize], std::int64_t fileSize, std::int32_t& width,
                    std::int32_t& height);
