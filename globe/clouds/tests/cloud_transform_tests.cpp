#include "globe/clouds/cloud_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "globe/clouds/status_line.h"
#include "globe/clouds/tests/composite_fixture.h"
#include "globe/engine/map_file.h"
#include "testing/image_writers.h"
#include "testing/temp_folder.h"

namespace {
using namespace cloud_testing;

TEST(AnalyseComposite, SixGreyBlocksSpreadFrom64To255) {
    CompositeLayout layout;
    ASSERT_EQ(analyseComposite(standardComposite().decoded(), &layout), TRANSFORM_OK);
    EXPECT_EQ(layout.legendRow, 56);
    EXPECT_EQ(layout.legendEntries, 6);
    // n = 6, base = 42: the darkest block is raised to 64.
    const int expected[6] = {64, 84, 127, 169, 212, 255};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(layout.densityTable[kGrey + i], expected[i]) << "block " << i;
    for (int index : {kBg, kClear, kRed, kStray, 200}) EXPECT_EQ(layout.densityTable[index], 0) << index;
    EXPECT_EQ(layout.top, 20);
    EXPECT_EQ(layout.bottom, 38);
    EXPECT_EQ(layout.left, 2);
    EXPECT_EQ(layout.right, 37);
    EXPECT_EQ(layout.W, 34);  // 35 is odd
    EXPECT_EQ(layout.H, 17);
    EXPECT_EQ(layout.cx, 19);
    EXPECT_EQ(layout.cy, 29);
    EXPECT_DOUBLE_EQ(layout.R, 19 * 0.501002004008016 / std::sqrt(2.0));
}

TEST(AnalyseComposite, LegendEndsAtAColouredBlock) {
    Composite c = standardComposite();
    c.fill(12, 42, 17, 56, kRed);  // replaces block 2: blocks 0 and 1 lie beyond it
    CompositeLayout layout;
    ASSERT_EQ(analyseComposite(c.decoded(), &layout), TRANSFORM_OK);
    EXPECT_EQ(layout.legendEntries, 3);
    EXPECT_EQ(layout.densityTable[kGrey + 0], 0);
    EXPECT_EQ(layout.densityTable[kGrey + 1], 0);
    EXPECT_EQ(layout.densityTable[kGrey + 2], 0);
    // n = 3, base = 85, brightness 160..240.
    EXPECT_EQ(layout.densityTable[kGrey + 3], 85);
    EXPECT_EQ(layout.densityTable[kGrey + 4], 170);
    EXPECT_EQ(layout.densityTable[kGrey + 5], 255);
}

TEST(AnalyseComposite, UnreadableCompositesFail) {
    struct Case {
        const char* name;
        std::function<Composite()> make;
        int result;
    } cases[] = {
        {"legend bar only 10 rows tall",
         [] {
             Composite c = standardComposite();
             c.fill(0, 42, 39, 46, kBg);  // rows 47..56 remain
             return c;
         },
         TRANSFORM_NO_LEGEND},
        {"all legend colours of one brightness",
         [] {
             Composite c = standardComposite();
             for (int i = 0; i < 6; ++i) c.palette[kGrey + i] = {99, 99, 99};
             return c;
         },
         TRANSFORM_NO_LEGEND},
        {"a single legend block",
         [] {
             Composite c = standardComposite();
             c.fill(0, 42, 29, 56, kRed);
             return c;
         },
         TRANSFORM_NO_LEGEND},
        {"more legend runs than the list holds",
         [] {
             Composite c(700, 60);
             c.fill(2, 20, 690, 38, [](int x, int y) { return y % 3 == 0 ? kClear : kGrey + (x + y) % 6; });
             c.fill(0, 42, 699, 56, [](int x, int) { return kGrey + (x / 2) % 2 * 5; });
             return c;
         },
         TRANSFORM_NO_LEGEND},
        {"ellipse reaching the left edge",
         [] {
             Composite c = standardComposite();
             c.fill(0, 20, 1, 38, kClear);
             return c;
         },
         TRANSFORM_BAD_IMAGE},
        {"ellipse reaching the top edge",
         [] {
             Composite c = standardComposite();
             c.fill(19, 0, 19, 19, kClear);
             return c;
         },
         TRANSFORM_BAD_IMAGE},
        {"fewer than 11 rows",
         [] {
             Composite c(40, 10);
             c.fill(0, 0, 39, 9, kGrey);
             return c;
         },
         TRANSFORM_NO_LEGEND},
    };
    for (const Case& c : cases) {
        CompositeLayout layout;
        EXPECT_EQ(analyseComposite(c.make().decoded(), &layout), c.result) << c.name;
    }
}

// The standard composite's parts at any size: the ellipse area from row 20
// to 22 rows above the bottom, the legend in the 15 rows below it, six grey
// blocks across the whole width (so that the middle column meets them).
// Built as decoded indices: a GIF this size would only slow the test.
platform::IndexedImage compositeOfSize(std::int32_t width, std::int32_t height) {
    Composite c(width, 1);
    platform::IndexedImage image;
    image.width = width;
    image.height = height;
    image.bitsPerPixel = 8;
    image.stride = width;
    image.pixels.assign(static_cast<std::size_t>(width) * height, kBg);
    for (const Rgb& rgb : c.palette) image.palette.push_back({rgb.r, rgb.g, rgb.b});
    auto at = [&](std::int32_t x, std::int32_t y) -> std::uint8_t& {
        return image.pixels[static_cast<std::size_t>(y) * width + x];
    };
    for (std::int32_t y = 20; y <= height - 22; ++y)
        for (std::int32_t x = 2; x <= width - 3; ++x)
            at(x, y) = static_cast<std::uint8_t>(y % 3 == 0 ? kClear : kGrey + (x + y) % 6);
    for (std::int32_t y = height - 18; y <= height - 4; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            at(x, y) = static_cast<std::uint8_t>(kGrey + std::int64_t{x} * 6 / width);
    return image;
}

// A few bytes of GIF can describe a picture 65535 pixels wide, whose map
// would be 65535 x 32767 bytes: nothing beyond 8192 in either direction is
// transformed.
TEST(AnalyseComposite, CompositesBeyond8192PixelsAreRefused) {
    struct Case {
        std::int32_t width, height;
        int result;
        std::int32_t mapWidth;
    } cases[] = {
        {40, 60, TRANSFORM_OK, 34},
        {kMaxCompositeSide, 60, TRANSFORM_OK, 8186},
        {kMaxCompositeSide + 1, 60, TRANSFORM_BAD_IMAGE, 0},
        {65535, 60, TRANSFORM_BAD_IMAGE, 0},
        {40, kMaxCompositeSide, TRANSFORM_OK, 34},
        {40, kMaxCompositeSide + 1, TRANSFORM_BAD_IMAGE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        CompositeLayout layout;
        EXPECT_EQ(analyseComposite(compositeOfSize(c.width, c.height), &layout), c.result);
        if (c.result != TRANSFORM_OK) continue;
        EXPECT_EQ(layout.W, c.mapWidth);
        EXPECT_EQ(layout.H, c.mapWidth / 2);
    }
}

TEST(ProjectMollweide, PolesEquatorAndBetween) {
    MollweideParams p{0, 100, 0, 0};
    double x, y;
    projectMollweide(30, 90, p, &x, &y);
    EXPECT_EQ(p.magic, kMollweideReady);
    EXPECT_DOUBLE_EQ(p.k1, 100 * 1.4142135623730951);
    EXPECT_DOUBLE_EQ(p.k2, p.k1 * 0.011111111111111112);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, p.k1);
    projectMollweide(-170, -90, p, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, -p.k1);
    projectMollweide(-180, 0, p, &x, &y);
    EXPECT_EQ(x, -180 * p.k2);
    EXPECT_EQ(y, 0);
    // Between: 2 theta + sin 2 theta = pi sin(lat), x shrinks with cos theta.
    for (double lat : {-60.0, -10.0, 0.5, 45.0, 89.0}) {
        projectMollweide(120, lat, p, &x, &y);
        double theta = std::asin(y / p.k1);
        EXPECT_NEAR(2 * theta + std::sin(2 * theta), 3.141592653589793 * std::sin(lat * 3.141592653589793 / 180), 1e-9);
        EXPECT_NEAR(x, std::cos(theta) * p.k2 * 120, 1e-9);
        EXPECT_EQ(lat > 0, y > 0);
    }
    MollweideParams unset{0, 0, 0, 0};
    projectMollweide(0, 90, unset, &x, &y);
    EXPECT_DOUBLE_EQ(unset.R, 57.29577951308232);
}

class TransformTest : public ::testing::Test {
protected:
    testing_support::TempFolder folder;
};

TEST_F(TransformTest, QuadrantsLandInTheirPlacesAndPreviewRepeatsTheFirstByte) {
    // Four quadrants of four densities: a flipped or mirrored map shows.
    Composite c = standardComposite();
    c.fill(2, 20, 37, 38, [](int x, int y) {
        int q = (y < 29 ? 0 : 2) + (x < 19 ? 0 : 1);
        return kGrey + 2 + q;
    });
    // Rows of one colour would repeat ten rows down: vary each row's ends.
    for (int y = 20; y <= 38; ++y) c.fill(2, y, 2, y, y % 2 ? kClear : kStray);
    folder.write("Clouds.dat", c.gif());
    EXPECT_EQ(transformCloudImage(folder.dir()), TRANSFORM_OK);
    EXPECT_EQ(latestStatusText(), "Transformation complete");
    EXPECT_EQ(latestStatusProgress(), -1);

    std::string map = folder.read("Clouds (0 km).map");
    ASSERT_EQ(map.size(), 34u * 17 + 12);
    MapTrailer t;
    ASSERT_TRUE(readMapTrailer(folder.file("Clouds (0 km).map").c_str(), &t));
    EXPECT_EQ(t.mapType, 3);
    EXPECT_EQ(t.width, 34);
    EXPECT_EQ(t.height, 17);
    auto at = [&](int i, int j) { return static_cast<std::uint8_t>(map[static_cast<size_t>(j) * 34 + i]); };
    // 120, 160, 200, 240 of a 40..240 legend.
    EXPECT_EQ(at(10, 4), 127);   // north-west
    EXPECT_EQ(at(23, 4), 169);   // north-east
    EXPECT_EQ(at(10, 12), 212);  // south-west
    EXPECT_EQ(at(23, 12), 255);  // south-east

    std::string preview = folder.read("Clouds (144 km).map");
    ASSERT_EQ(preview.size(), 300u * 150 + 12);
    MapTrailer pt;
    ASSERT_TRUE(readMapTrailer(folder.file("Clouds (144 km).map").c_str(), &pt));
    EXPECT_EQ(pt.mapType, 3);
    EXPECT_EQ(pt.width, 300);
    EXPECT_EQ(pt.height, 150);
    // Narrower than 300: K = 0, every preview byte is the map's first.
    for (size_t i = 0; i < 300u * 150; ++i) ASSERT_EQ(preview[i], map[0]) << i;
}

TEST_F(TransformTest, Width1001BecomesA1000By500MapWithAThirdSizedPreview) {
    // Ellipse columns 2..1003 (right - left = 1001), rows 40..540 around the
    // middle (502, 290) of a 1006 x 600 picture.
    Composite c(1006, 600);
    c.fill(2, 40, 1003, 540, [](int x, int y) { return y % 3 == 0 ? kClear : kGrey + (x / 7 + y / 5) % 6; });
    for (int i = 0; i < 6; ++i) c.fill(i * 100, 560, i * 100 + 99, 580, kGrey + i);
    folder.write("Clouds.dat", c.gif());
    // An older, longer map must not leave a tail.
    folder.write("Clouds (0 km).map", std::string(2000000, '\x7F'));
    ASSERT_EQ(transformCloudImage(folder.dir()), TRANSFORM_OK);
    std::string map = folder.read("Clouds (0 km).map");
    ASSERT_EQ(map.size(), 1000u * 500 + 12);
    MapTrailer t;
    ASSERT_TRUE(readMapTrailer(folder.file("Clouds (0 km).map").c_str(), &t));
    EXPECT_EQ(t.width, 1000);
    EXPECT_EQ(t.height, 500);
    std::string preview = folder.read("Clouds (144 km).map");
    ASSERT_EQ(preview.size(), 300u * 150 + 12);
    for (int m = 0; m < 150; ++m)
        for (int n = 0; n < 300; ++n)
            ASSERT_EQ(preview[static_cast<size_t>(m) * 300 + n], map[(static_cast<size_t>(m) * 1000 + n) * 3])
                << m << "," << n;
    bool cloudy = false;
    for (size_t i = 0; i < 1000u * 500; ++i) cloudy |= map[i] != 0;
    EXPECT_TRUE(cloudy);
}

TEST_F(TransformTest, FailuresReportAndKeepTheirCodes) {
    EXPECT_EQ(transformCloudImage(folder.dir()), TRANSFORM_BAD_IMAGE);  // no Clouds.dat
    EXPECT_EQ(latestStatusText(), "Transformation failed");
    EXPECT_EQ(latestStatusProgress(), -1);
    folder.write("Clouds.dat", "GIF89a not really");
    EXPECT_EQ(transformCloudImage(folder.dir()), TRANSFORM_BAD_IMAGE);
    Composite c = standardComposite();
    c.fill(0, 42, 39, 46, kBg);
    folder.write("Clouds.dat", c.gif());
    EXPECT_EQ(transformCloudImage(folder.dir()), TRANSFORM_NO_LEGEND);
    EXPECT_FALSE(platform::fileExists(folder.file("Clouds (0 km).map").c_str()));
    // The temporary map's name taken by a folder: it cannot be opened.
    folder.write("Clouds.dat", standardComposite().gif());
    const std::string temporaryMap = temporaryMapPath(folder.file("Clouds (0 km).map"));
    const std::string temporaryPreview = temporaryMapPath(folder.file("Clouds (144 km).map"));
    std::filesystem::create_directory(temporaryMap);
    EXPECT_EQ(transformCloudImage(folder.dir()), TRANSFORM_MAP_OPEN);
    std::filesystem::remove(temporaryMap);
    std::filesystem::create_directory(temporaryPreview);
    EXPECT_EQ(transformCloudImage(folder.dir()), TRANSFORM_PREVIEW_OPEN);
    // The two maps are renamed only together: no map that looks finished.
    EXPECT_FALSE(platform::fileExists(folder.file("Clouds (0 km).map").c_str()));
    EXPECT_FALSE(platform::fileExists(temporaryMap.c_str()));
    std::filesystem::remove(temporaryPreview);
    // The final name taken by a folder: the whole map cannot be put there.
    std::filesystem::create_directory(folder.file("Clouds (0 km).map"));
    EXPECT_EQ(transformCloudImage(folder.dir()), TRANSFORM_MAP_WRITE);
    std::filesystem::remove(folder.file("Clouds (0 km).map"));
    EXPECT_EQ(transformCloudImage(folder.dir()), TRANSFORM_OK);
    EXPECT_EQ(folder.read("Clouds (0 km).map").size(), 34u * 17 + 12);
}

TEST_F(TransformTest, DateLineSeamRepair) {
    struct Case {
        std::uint8_t before[4], after[4];
    } cases[] = {
        {{200, 0, 100, 7}, {200, 150, 100, 7}},    // from the right neighbour
        {{200, 0, 0, 100}, {200, 150, 125, 100}},  // from the one after, then the second pixel too
        {{0, 90, 0, 110}, {0, 90, 100, 110}},      // only the second pixel
        {{50, 90, 0, 110}, {50, 90, 100, 110}},   {{0, 0, 0, 9}, {0, 0, 4, 9}}, {{9, 8, 7, 6}, {9, 8, 7, 6}},
    };
    for (const Case& c : cases) {
        // A 4 x 3 map whose row 1 starts right after the given last byte of row 0.
        std::string bytes(12, '\x33');
        bytes[3] = static_cast<char>(c.before[0]);
        for (int i = 1; i < 4; ++i) bytes[3 + i] = static_cast<char>(c.before[i]);
        bytes[7] = 0;  // row 2 starts with a zero after a zero: untouched
        bytes[8] = 0;
        folder.write("seam.map", bytes);
        BufferedFile file;
        ASSERT_EQ(file.openFile(folder.file("seam.map").c_str(), true, 1024), 0);
        ASSERT_EQ(repairDateLineSeam(file, 4, 3), TRANSFORM_OK);
        file.closeFile();
        std::string out = folder.read("seam.map");
        for (int i = 0; i < 4; ++i) EXPECT_EQ(static_cast<std::uint8_t>(out[3 + i]), c.after[i]) << i;
        EXPECT_EQ(out[0], '\x33');
        EXPECT_EQ(out[8], 0);
    }
    folder.write("short.map", std::string(5, '\1'));
    BufferedFile file;
    ASSERT_EQ(file.openFile(folder.file("short.map").c_str(), false, 1024), 0);
    EXPECT_EQ(repairDateLineSeam(file, 4, 3), TRANSFORM_MAP_READ);
}

}  // namespace
