/*
 * Checks the icon writer by reading its directory and one image header back at fixed offsets, then
 * by giving it images that contradict their own size. Both tests start from generated images that
 * are consistent, so a refusal comes from the one thing a test changes.
 */
#include "base/ico_format.h"

#include <gtest/gtest.h>

#include "base/byte_order.h"

namespace {

IconImage solidImage(int size, std::uint16_t bitCount) {
    IconImage image;
    image.size = size;
    image.bitCount = bitCount;
    if (bitCount == 8) image.palette.assign(256 * 4, 0);
    // The row sizes come from the same helper the writer checks against, so the image passes as it
    // is.
    image.colourRows.assign(static_cast<std::size_t>(size) * iconRowBytes(size, bitCount), 7);
    image.maskRows.assign(static_cast<std::size_t>(size) * iconRowBytes(size, 1), 0);
    return image;
}

}  // namespace

TEST(IcoFormat, DirectoryPointsAtEachImageWithItsHeader) {
    std::vector<IconImage> images = {solidImage(16, 32), solidImage(32, 8)};
    std::vector<std::uint8_t> file = icoFileBytes(images);
    const std::uint8_t* f = file.data();
    ASSERT_GE(file.size(), 6u + 2 * 16);
    EXPECT_EQ(loadLe16(f + 2), 1) << "an icon";
    EXPECT_EQ(loadLe16(f + 4), 2);
    // This is 1128 bytes for the first image; the second, with its palette, takes 2216.
    const std::uint32_t first = 40 + 16 * 16 * 4 + 16 * 4;
    const std::uint32_t second = 40 + 1024 + 32 * 32 + 32 * 4;
    EXPECT_EQ(f[6], 16);
    EXPECT_EQ(loadLe16(f + 6 + 6), 32) << "bits a pixel";
    // The first directory entry starts at 6 and the second at 22. Within an entry the byte count
    // is at 8 and the body's offset at 12.
    EXPECT_EQ(loadLe32(f + 6 + 8), first);
    EXPECT_EQ(loadLe32(f + 6 + 12), 38u);
    EXPECT_EQ(f[22], 32);
    EXPECT_EQ(loadLe32(f + 22 + 8), second);
    EXPECT_EQ(loadLe32(f + 22 + 12), 38u + first);
    EXPECT_EQ(file.size(), 38u + first + second);

    // The second body starts at 38 + 1128 = 1166.
    const std::uint8_t* info = f + 38 + first;
    EXPECT_EQ(loadLe32(info), 40u);
    EXPECT_EQ(loadLeInt32(info + 4), 32);
    EXPECT_EQ(loadLeInt32(info + 8), 64) << "colour rows and mask rows";
    EXPECT_EQ(loadLe16(info + 14), 8);
    EXPECT_EQ(loadLe32(info + 20), 32u * 32 + 32 * 4);
    // 2238 is 6 + 16 + 2216; the other image adds its directory entry of 16 bytes and its body of
    // 1128.
    EXPECT_EQ(file.size(), 2238u + 16 + 40 + 16 * 16 * 4 + 16 * 4) << "a lone 32 x 32 x 8 icon is 2238 bytes";
}

TEST(IcoFormat, ImagesWhoseRowsDoNotMatchTheirSizeGiveNoFile) {
    IconImage shortRows = solidImage(16, 32);
    shortRows.colourRows.pop_back();
    IconImage noPalette = solidImage(32, 8);
    noPalette.palette.clear();
    IconImage tooLarge = solidImage(16, 32);
    tooLarge.size = 300;
    // The bad image follows a good one, so the result must be empty and not a file with just the
    // first image.
    for (const IconImage& bad : {shortRows, noPalette, tooLarge})
        EXPECT_TRUE(icoFileBytes({solidImage(16, 32), bad}).empty());
}
