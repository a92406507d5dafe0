/*
 * Checks how a plant's picture is turned into bytes, read back, and stored in a file beside the
 * plant file. The encoding tests feed the output of plantImageBytes to decodePlantImage, while the
 * decoding tests build or damage the bytes by hand. The last test takes the whole path:
 * savePlantImage writes the file, and initPictures loads it once the plant's header flag is set.
 */
#include "plant/engine/plant_image.h"

#include <gtest/gtest.h>

#include <cstring>

#include "plant/engine/tests/test_species.h"
#include "testing/temp_folder.h"

namespace {

// An asymmetric 6 x 5 picture: a flipped row order or swapped channels show.
Picture sample() {
    Picture p;
    EXPECT_TRUE(p.create(6, 5));
    p.setPixel(0, 0, {1, 2, 3});
    p.setPixel(5, 4, {250, 251, 252});
    p.setPixel(2, 1, {0, 128, 255});
    return p;
}

// Sizes are compared first, so the loop reads no coordinate of b outside its picture.
bool samePixels(const Picture& a, const Picture& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (std::int32_t y = 0; y < a.height(); ++y)
        for (std::int32_t x = 0; x < a.width(); ++x)
            if (!(a.pixel(x, y) == b.pixel(x, y))) return false;
    return true;
}

TEST(PlantImagePath, ReplacesThePlantExtensionInAnyCase) {
    EXPECT_EQ(plantImagePath("C:\\Data\\ROVUZ10E.PLT"), "C:\\Data\\ROVUZ10E.PIM");
    EXPECT_EQ(plantImagePath("/data/fern.plt"), "/data/fern.PIM");
    EXPECT_EQ(plantImagePath("/data/fern.txt"), "");
    EXPECT_EQ(plantImagePath("PLT"), "");
}

TEST(PlantImageBytes, LayoutAndRoundTrip) {
    Picture p = sample();
    std::vector<std::uint8_t> bytes = plantImageBytes(p);
    // Image size: 5 x 24 x ((6 + 7) / 8) = 120 bytes after the 44 of offset and header.
    ASSERT_EQ(bytes.size(), 44u + 120u);
    // The values are stored low byte first and all lie below 256, so checking one byte per field
    // is enough.
    EXPECT_EQ(bytes[0], 44);
    EXPECT_EQ(bytes[4], 40);
    EXPECT_EQ(bytes[8], 6);
    EXPECT_EQ(bytes[12], 5);
    EXPECT_EQ(bytes[16], 1);
    EXPECT_EQ(bytes[18], 24);
    EXPECT_EQ(bytes[24], 120);
    // Bottom row first: pixel (5, 4) is the last of the first row, blue first.
    EXPECT_EQ(bytes[44 + 15], 252);
    EXPECT_EQ(bytes[44 + 17], 250);
    Picture back;
    ASSERT_TRUE(decodePlantImage(bytes.data(), bytes.size(), back));
    EXPECT_TRUE(samePixels(p, back));
}

TEST(DecodePlantImage, PaletteAndTopDownPictures) {
    // 3 x 2, 4 bits per pixel, palette of two colours, rows top first.
    std::vector<std::uint8_t> f(44 + 8 + 8, 0);
    f[0] = 52;
    f[4] = 40;
    f[8] = 3;
    std::int32_t minusTwo = -2;
    // A negative height marks rows stored top first; the decoded picture still has two rows.
    std::memcpy(&f[12], &minusTwo, 4);
    f[16] = 1;
    f[18] = 4;
    f[36] = 2;                           // colours used
    f[44] = 10, f[45] = 20, f[46] = 30;  // entry 0: blue, green, red
    f[48] = 40, f[49] = 50, f[50] = 60;  // entry 1
    f[52] = 0x10, f[53] = 0x20;          // top row: 1, 0, 2 (2 lies beyond the palette)
    f[56] = 0x01;                        // bottom row: 0, 1, 0
    Picture p;
    ASSERT_TRUE(decodePlantImage(f.data(), f.size(), p));
    EXPECT_EQ(p.pixel(0, 0), (Rgb{60, 50, 40}));
    EXPECT_EQ(p.pixel(1, 0), (Rgb{30, 20, 10}));
    EXPECT_EQ(p.pixel(2, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(p.pixel(1, 1), (Rgb{60, 50, 40}));
}

TEST(DecodePlantImage, RefusesMalformedFiles) {
    const std::vector<std::uint8_t> good = plantImageBytes(sample());
    struct Damage {
        const char* what;
        std::size_t at;
        std::uint32_t value;
    };
    // Four bytes are overwritten per case, so a value at 16 sets both the planes (low half) and
    // the bit count (high half): 0x00180002 means 2 planes, 24 bits.
    const Damage cases[] = {
        {"pixels beyond the end", 0, 0xFFFFFF00u},
        {"offset inside the header", 0, 10},
        {"no width", 8, 0},
        {"huge width", 8, 0x7FFFFFFF},
        {"huge height", 12, 0x40000000},
        {"no height", 12, 0},
        {"two planes", 16, 0x00180002},
        {"odd bit count", 16, 0x00070001},
        {"compressed", 20, 1},
        {"palette larger than its bits", 16, 0x00010001},
    };
    for (const Damage& d : cases) {
        std::vector<std::uint8_t> f = good;
        // One bit per pixel can address two colours, so a count of three must be refused.
        if (std::strcmp(d.what, "palette larger than its bits") == 0) f[36] = 3;
        std::memcpy(&f[d.at], &d.value, 4);
        Picture p;
        EXPECT_FALSE(decodePlantImage(f.data(), f.size(), p)) << d.what;
    }
    Picture p;
    EXPECT_FALSE(decodePlantImage(good.data(), 43, p));
    // 164 - 101 leaves 63 bytes, of which 19 are pixels: less than one 24-byte row.
    EXPECT_FALSE(decodePlantImage(good.data(), good.size() - 101, p));  // rows cut short
}

TEST(PlantImageFile, SavedPictureComesBackStretchedWithItsMask) {
    testing_support::TempFolder folder;
    plant_test::TestSpecies species;
    Plant plant;
    ASSERT_TRUE(plant_test::adopt(plant, species, {plant_test::rootNode()}));
    plant.fileName = folder.file("fern.plt");
    Picture p = sample();
    ASSERT_EQ(savePlantImage(plant, p), PIM_OK);

    PlantPictures shown;
    ASSERT_TRUE(initPictures(shown, {0, 0, 12, 10}, plant));  // flag clear: stays black
    EXPECT_EQ(shown.picture.pixel(0, 0), (Rgb{0, 0, 0}));
    // Saving the file is not enough for it to be shown; the flag must be set as well.
    plant.header().flags |= PF_HAS_IMAGE;
    ASSERT_TRUE(initPictures(shown, {0, 0, 12, 10}, plant));
    // The rectangle doubles the 6 x 5 picture, so (1, 1) samples source (0, 0) and (11, 9) samples
    // (5, 4).
    EXPECT_EQ(shown.picture.pixel(1, 1), (Rgb{1, 2, 3}));
    EXPECT_EQ(shown.picture.pixel(11, 9), (Rgb{250, 251, 252}));
    EXPECT_FALSE(shown.mask.white(1, 1));
    // Source pixel (1, 1) was never set and is black, which the mask shows as white.
    EXPECT_TRUE(shown.mask.white(3, 3));

    // A damaged file leaves the black start picture.
    folder.write("fern.PIM", "PIM");
    ASSERT_TRUE(initPictures(shown, {0, 0, 12, 10}, plant));
    EXPECT_EQ(shown.picture.pixel(1, 1), (Rgb{0, 0, 0}));
    plant.fileName = folder.file("fern.dat");
    EXPECT_EQ(savePlantImage(plant, p), PIM_NO_IMAGE_PATH);
}

}  // namespace
