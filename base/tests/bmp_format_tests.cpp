/*
 * Checks the BMP header writers field by field, then passes their output, whole or with a field
 * changed, through the readers. The tests build on a 3 x 2 picture of 78 bytes: 54 of headers and
 * two rows of 12. Its rows end exactly where the file ends, so one row too many or one byte too
 * few is enough for a refusal.
 */
#include "base/bmp_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/byte_order.h"

namespace {

// A 3 x 2 picture as this system writes it: bottom-up, rows padded to 12 bytes.
std::vector<std::uint8_t> smallPicture() {
    std::uint8_t header[kBmpHeaderSize];
    fillBmpHeader(header, 3, 2);
    // The filler stands in for pixels; the readers look at nothing past the headers.
    std::vector<std::uint8_t> file(kBmpHeaderSize + 2 * 12, 0x55);
    std::copy(header, header + kBmpHeaderSize, file.begin());
    return file;
}

}  // namespace

// Offsets and sizes are spelled out as numbers, so a changed constant in the header shows up here.
// For the row sizes, 3 pixels take 9 bytes and pad to 12, 4 pixels fill 12 exactly, and 1 pixel
// pads from 3 to 4.
TEST(BmpFormat, HeaderFieldsOfAThreeByTwoPicture) {
    std::vector<std::uint8_t> file = smallPicture();
    const std::uint8_t* h = file.data();
    EXPECT_EQ(h[0], 'B');
    EXPECT_EQ(h[1], 'M');
    EXPECT_EQ(loadLe32(h + 2), 54u + 24u) << "file size";
    EXPECT_EQ(loadLe32(h + 10), 54u) << "rows right after the headers";
    EXPECT_EQ(loadLe32(h + 14), 40u);
    EXPECT_EQ(loadLeInt32(h + 18), 3);
    EXPECT_EQ(loadLeInt32(h + 22), 2) << "positive height: bottom row first";
    EXPECT_EQ(loadLe16(h + 26), 1);
    EXPECT_EQ(loadLe16(h + 28), 24);
    EXPECT_EQ(loadLe32(h + 30), 0u) << "uncompressed";
    EXPECT_EQ(bmpRowSize(3), 12);
    EXPECT_EQ(bmpRowSize(4), 12);
    EXPECT_EQ(bmpRowSize(1), 4);
}

TEST(BmpFormat, ImageSizeAndResolutionWhenAsked) {
    std::uint8_t header[kBmpHeaderSize];
    // 24 is the two rows of 12 bytes; the one resolution argument must appear in both the
    // horizontal and the vertical field.
    fillBmpHeader(header, 3, 2, 24, 2835);
    EXPECT_EQ(loadLe32(header + 34), 24u);
    EXPECT_EQ(loadLe32(header + 38), 2835u);
    EXPECT_EQ(loadLe32(header + 42), 2835u);
}

TEST(BmpFormat, LayoutOfEitherRowOrderAndLargerInformationHeaders) {
    std::vector<std::uint8_t> file = smallPicture();
    BmpLayout layout;
    ASSERT_EQ(readBmpLayout(file.data(), file.size(), static_cast<std::int64_t>(file.size()), layout), BMP_LAYOUT_OK);
    EXPECT_EQ(layout.width, 3);
    EXPECT_EQ(layout.height, 2);
    EXPECT_FALSE(layout.topDown);
    EXPECT_EQ(layout.pixelOffset, 54u);
    EXPECT_EQ(layout.rowSize, 12);

    // Only the sign of the height changes, so the rows take up the same bytes and the file is
    // still valid, now with the top row first.
    storeLe32(file.data() + 22, static_cast<std::uint32_t>(-2));
    ASSERT_EQ(readBmpLayout(file.data(), file.size(), static_cast<std::int64_t>(file.size()), layout), BMP_LAYOUT_OK);
    EXPECT_TRUE(layout.topDown);
    EXPECT_EQ(layout.height, 2);
    std::int32_t w = 0, h = 0;
    std::uint8_t header[kBmpHeaderSize];
    // The parser takes a reference to an array of exactly 54 bytes, which a vector cannot supply
    // directly.
    std::copy(file.begin(), file.begin() + kBmpHeaderSize, header);
    EXPECT_FALSE(parseBmpHeader(header, static_cast<std::int64_t>(file.size()), w, h))
        << "our own pictures are bottom-up";
}

TEST(BmpFormat, RefusesWhatWouldReadOrWriteOutsideTheFile) {
    const struct {
        const char* what;
        std::size_t offset;
        std::uint32_t value;
        int bytes;
        int expected;
    } cases[] = {
        {"not BM", 0, 'X', 1, BMP_LAYOUT_CORRUPT},
        {"8 bits a pixel", 28, 8, 2, BMP_LAYOUT_UNSUPPORTED},
        {"compressed", 30, 1, 4, BMP_LAYOUT_UNSUPPORTED},
        {"zero width", 18, 0, 4, BMP_LAYOUT_CORRUPT},
        {"negative width", 18, static_cast<std::uint32_t>(-3), 4, BMP_LAYOUT_CORRUPT},
        {"zero height", 22, 0, 4, BMP_LAYOUT_CORRUPT},
        {"most negative height", 22, 0x80000000u, 4, BMP_LAYOUT_CORRUPT},
        {"one row more than the file holds", 22, 3, 4, BMP_LAYOUT_CORRUPT},
        {"rows that pass 32-bit positions", 18, 0x2AAAAAAAu, 4, BMP_LAYOUT_CORRUPT},
        {"pixels inside the headers", 10, 20, 4, BMP_LAYOUT_CORRUPT},
        {"pixels past the end", 10, 0xFFFFFFF0u, 4, BMP_LAYOUT_CORRUPT},
        {"information header too small", 14, 12, 4, BMP_LAYOUT_CORRUPT},
        {"information header larger than the offset", 14, 0xFFFFFFFFu, 4, BMP_LAYOUT_CORRUPT},
    };
    // Each case changes one field of a fresh picture, so a refusal comes from that field alone. A
    // third row would need 54 + 36 = 90 bytes of the 78. The width 0x2AAAAAAA is 715827882,
    // exactly the limit of 2147483647 / 3, so it gets past the width test and is refused by the
    // check on the row range.
    for (const auto& c : cases) {
        std::vector<std::uint8_t> file = smallPicture();
        if (c.bytes == 1) file[c.offset] = static_cast<std::uint8_t>(c.value);
        if (c.bytes == 2) storeLe16(file.data() + c.offset, c.value);
        if (c.bytes == 4) storeLe32(file.data() + c.offset, c.value);
        BmpLayout layout;
        EXPECT_EQ(readBmpLayout(file.data(), file.size(), static_cast<std::int64_t>(file.size()), layout), c.expected)
            << c.what;
    }
    std::vector<std::uint8_t> file = smallPicture();
    BmpLayout layout;
    // The claimed file size of 1000 is ample, so only the header length, one byte short of 54, can
    // cause the refusal.
    EXPECT_EQ(readBmpLayout(file.data(), 53, 1000, layout), BMP_LAYOUT_CORRUPT) << "headers cut short";
    // The rows end at byte 78 and the claimed size is 77.
    EXPECT_EQ(readBmpLayout(file.data(), file.size(), static_cast<std::int64_t>(file.size()) - 1, layout),
              BMP_LAYOUT_CORRUPT)
        << "the last row one byte short";
}
