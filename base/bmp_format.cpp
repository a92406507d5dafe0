/*
 * Writes the headers of 24-bit BMP pictures and checks headers read back. The file header writer
 * fills its own 14 bytes and leaves the other 40 to the information header writer. In the other
 * direction the layout reader tests every field it uses before it fills in its result, and the
 * stricter parser first runs that reader and then narrows what it accepted.
 */
#include "base/bmp_format.h"

#include <cstring>

#include "base/byte_order.h"
#include "base/numeric_limits.h"

void fillBmpInfoHeader(std::uint8_t* at, std::int32_t width, std::int32_t height, std::uint32_t imageSize,
                       std::int32_t pixelsPerMeter) {
    // The fields not stored below, compression among them, must read as 0, so the whole header is
    // cleared first.
    std::memset(at, 0, kBmpInfoHeaderSize);
    storeLe32(at, kBmpInfoHeaderSize);
    storeLe32(at + 4, static_cast<std::uint32_t>(width));
    storeLe32(at + 8, static_cast<std::uint32_t>(height));  // positive: bottom row first
    storeLe16(at + 12, 1);
    storeLe16(at + 14, 24);
    storeLe32(at + 20, imageSize);
    storeLe32(at + 24, static_cast<std::uint32_t>(pixelsPerMeter));
    storeLe32(at + 28, static_cast<std::uint32_t>(pixelsPerMeter));
}

void fillBmpHeader(std::uint8_t (&header)[kBmpHeaderSize], std::int32_t width, std::int32_t height,
                   std::uint32_t imageSize, std::int32_t pixelsPerMeter) {
    std::memset(header, 0, kBmpFileHeaderSize);
    header[0] = 'B';
    header[1] = 'M';
    // The product is taken in 64 bits and narrowed only at the end. A 3 x 2 picture gives 54 + 2 *
    // 12 = 78.
    storeLe32(header + 2,
              static_cast<std::uint32_t>(kBmpHeaderSize + static_cast<std::int64_t>(height) * bmpRowSize(width)));
    storeLe32(header + 10, kBmpHeaderSize);
    fillBmpInfoHeader(header + kBmpFileHeaderSize, width, height, imageSize, pixelsPerMeter);
}

int readBmpLayout(const std::uint8_t* header, std::size_t headerBytes, std::int64_t fileSize, BmpLayout& layout) {
    if (headerBytes < kBmpHeaderSize || header[0] != 'B' || header[1] != 'M') return BMP_LAYOUT_CORRUPT;
    const std::uint32_t pixelOffset = loadLe32(header + 10);
    const std::uint32_t infoSize = loadLe32(header + 14);
    // The sum is taken in 64 bits: an information size of 0xFFFFFFFF plus 14 would wrap to 13 in
    // 32 bits and pass.
    if (infoSize < kBmpInfoHeaderSize || pixelOffset < kBmpFileHeaderSize + std::uint64_t{infoSize})
        return BMP_LAYOUT_CORRUPT;
    if (loadLe16(header + 28) != 24 || loadLe32(header + 30) != 0) return BMP_LAYOUT_UNSUPPORTED;
    const std::int32_t width = loadLeInt32(header + 18);
    std::int32_t height = loadLeInt32(header + 22);
    const bool topDown = height < 0;
    // INT32_MIN has no positive counterpart, so it must be refused before the negation below.
    if (height == INT32_MIN || width <= 0 || height == 0) return BMP_LAYOUT_CORRUPT;
    if (topDown) height = -height;
    // Three bytes a pixel: a wider row cannot have a 32-bit position.
    if (width > kLargestFilePosition / 3) return BMP_LAYOUT_CORRUPT;
    const std::int32_t rowSize = bmpRowSize(width);
    const std::int64_t rowBytes = static_cast<std::int64_t>(rowSize) * height;
    // The range test comes first and also refuses a negative length. That matters for the greatest
    // width let through above, 715827882, whose padded row of 2147483648 bytes turns negative in
    // 32 bits.
    if (!fitsFilePositions(pixelOffset, rowBytes) || pixelOffset + rowBytes > fileSize) return BMP_LAYOUT_CORRUPT;
    // Written only once every check has passed, so a refused header leaves the caller's layout as
    // it was.
    layout = BmpLayout{width, height, topDown, pixelOffset, rowSize};
    return BMP_LAYOUT_OK;
}

bool parseBmpHeader(const std::uint8_t (&header)[kBmpHeaderSize], std::int64_t fileSize, std::int32_t& width,
                    std::int32_t& height) {
    BmpLayout layout;
    if (readBmpLayout(header, kBmpHeaderSize, fileSize, layout) != BMP_LAYOUT_OK) return false;
    if (layout.topDown || layout.pixelOffset != kBmpHeaderSize || loadLe32(header + 14) != kBmpInfoHeaderSize)
        return false;
    width = layout.width;
    height = layout.height;
    return true;
}
