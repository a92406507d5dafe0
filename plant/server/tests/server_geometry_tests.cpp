/*
 * Checks the arithmetic between a plant's stored fractions of the screen and pixel rectangles, in
 * both directions, and the rules for input that cannot be used. Tables of cases hold the input
 * beside the expected result, and header() supplies the stored values that a case does not
 * replace. Pixel results are compared exactly, so a change from cutting off to rounding shows up
 * here.
 */
#include "plant/server/server_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

// Lets GoogleTest print the rectangles of a failed comparison as numbers. It stands outside the
// unnamed namespace so that the lookup by argument type can find it.
inline std::ostream& operator<<(std::ostream& out, const ScreenRect& r) {
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The memset makes each field not set below zero. The stored rectangle is valid and the anchor
// lies inside it, so a test needs to change only the fields it is about.
std::unique_ptr<PlantHeader> header() {
    auto h = std::make_unique<PlantHeader>();
    std::memset(h.get(), 0, sizeof *h);
    h->plantScale = 1.0;
    h->anchorX = 0.5;
    h->anchorY = 0.75;
    h->relLeft = 0.45;
    h->relTop = 0.55;
    h->relRight = 0.55;
    h->relBottom = 0.8;
    h->minWidth = 0.05;
    h->maxWidth = 0.5;
    h->minHeight = 0.08;
    h->maxHeight = 0.6;
    return h;
}

}  // namespace

// With false as the first argument, colour depth and size must both equal the start mode's; with
// true the current mode does not matter.
TEST(ServerGeometry, DrawnInEveryModeOrOnlyInTheStartMode) {
    const DisplayMode start{32, 1280, 1024}, smaller{32, 800, 600}, fewerColours{16, 1280, 1024};
    EXPECT_TRUE(drawingAllowed(false, start, start));
    EXPECT_FALSE(drawingAllowed(false, start, smaller));
    EXPECT_FALSE(drawingAllowed(false, start, fewerColours));
    EXPECT_TRUE(drawingAllowed(true, start, smaller));
    EXPECT_TRUE(drawingAllowed(true, start, fewerColours));
}

// Each field is judged by itself. The scale must be finite and above 0, else it becomes 1; an
// anchor need only be finite, else it becomes 0.5. One bad field leaves the good ones as stored.
TEST(ServerGeometry, APlacementNoDrawingCouldUseIsReplaced) {
    struct Case {
        PlantPlacement stored, usable;
    } cases[] = {
        {{1.5, 0.25, 0.6}, {1.5, 0.25, 0.6}},       {{kNaN, 0.25, 0.6}, {1.0, 0.25, 0.6}},
        {{0.0, 0.25, 0.6}, {1.0, 0.25, 0.6}},       {{-2.0, 0.25, 0.6}, {1.0, 0.25, 0.6}},
        {{kInfinity, 0.25, 0.6}, {1.0, 0.25, 0.6}}, {{1.5, kNaN, -kInfinity}, {1.5, 0.5, 0.5}},
        {{1.5, -0.2, 1.3}, {1.5, -0.2, 1.3}},  // off the screen, but a place
    };
    for (const Case& c : cases) {
        const PlantPlacement p = usablePlacement(c.stored);
        EXPECT_EQ(p.scale, c.usable.scale);
        EXPECT_EQ(p.anchorX, c.usable.anchorX);
        EXPECT_EQ(p.anchorY, c.usable.anchorY);
    }
}

// Fractions are multiplied by the screen size and cut to whole pixels: 0.55 * 1024 = 563.2 gives
// 563, and 0.9 * 1024 = 921.6 gives 921. A refused rectangle becomes an empty one at the anchor,
// here 0.5 * 1280 = 640 and 0.75 * 1024 = 768.
TEST(ServerGeometry, TheStartRectangleIsTheStoredOneUnlessItIsNoRectangle) {
    struct Case {
        const char* what;
        double left, top, right, bottom;
        ScreenRect expected;
    } cases[] = {
        {"the stored one", 0.45, 0.55, 0.55, 0.8, {576, 563, 704, 819}},
        {"partly off the screen", -0.05, 0.9, 0.05, 1.1, {-64, 921, 64, 1126}},
        {"no width", 0.5, 0.55, 0.5, 0.8, {640, 768, 640, 768}},
        {"upside down", 0.45, 0.8, 0.55, 0.55, {640, 768, 640, 768}},
        {"not numbers", kNaN, 0.55, 0.55, 0.8, {640, 768, 640, 768}},
        {"five screens wide", -2.0, 0.55, 3.0, 0.8, {640, 768, 640, 768}},
        {"beyond any screen", 1e12, 0.55, 2e12, 0.8, {640, 768, 640, 768}},
        {"from far left to far right", -1e12, 0.55, 1e12, 0.8, {640, 768, 640, 768}},
    };
    for (const Case& c : cases) {
        auto h = header();
        h->relLeft = c.left;
        h->relTop = c.top;
        h->relRight = c.right;
        h->relBottom = c.bottom;
        EXPECT_EQ(startRect(*h, 1280, 1024), c.expected) << c.what;
    }
    // The two anchors fail differently: the NaN gives the middle, 640, while 7.0 is a number
    // beyond the screen and is held at the bottom edge, 1024.
    auto h = header();
    h->relRight = h->relLeft;
    h->anchorX = kNaN;
    h->anchorY = 7.0;
    EXPECT_EQ(startRect(*h, 1280, 1024), (ScreenRect{640, 1024, 640, 1024})) << "an anchor of no use: the middle, "
                                                                                "on the screen";
}

// The scale follows the ratio of the heights, and the origin's distance from the top left corner
// grows with it. For "twice as high" the ratio is 400 / 200 = 2, so the distance (50, 100) becomes
// (100, 200) and the origin (400 + 100, 300 + 200) = (500, 500), or 0.5 and 0.625 of the screen.
TEST(ServerGeometry, TheModelOriginKeepsItsPlaceInsideAMovedOrResizedRectangle) {
    const PlantPlacement before{1.0, 0.5, 0.75};  // origin at (500, 600) on 1000 x 800
    const ScreenRect old{450, 500, 550, 700};
    struct Case {
        const char* what;
        ScreenRect edit;
        PlantPlacement after;
    } cases[] = {
        {"moved", {550, 450, 650, 650}, {1.0, 0.6, 0.6875}},
        {"twice as high", {400, 300, 600, 700}, {2.0, 0.5, 0.625}},
        {"half as high, moved", {0, 0, 50, 100}, {0.5, 0.025, 0.0625}},
    };
    for (const Case& c : cases) {
        const PlantPlacement p = placementAfterRectChange(before, old, c.edit, 1000, 800);
        EXPECT_DOUBLE_EQ(p.scale, c.after.scale) << c.what;
        EXPECT_DOUBLE_EQ(p.anchorX, c.after.anchorX) << c.what;
        EXPECT_DOUBLE_EQ(p.anchorY, c.after.anchorY) << c.what;
    }
    // An old rectangle without height gives no ratio: the scale stays.
    const PlantPlacement flat =
        placementAfterRectChange(before, ScreenRect{450, 500, 550, 500}, ScreenRect{460, 500, 560, 700}, 1000, 800);
    // The origin still moves with the left edge: 460 + 50 = 510 of 1000.
    EXPECT_EQ(flat.scale, 1.0);
    EXPECT_DOUBLE_EQ(flat.anchorX, 0.51);
    // No screen size: the anchor stays (nothing to divide by).
    const PlantPlacement noScreen = placementAfterRectChange(before, old, ScreenRect{400, 300, 600, 700}, 0, 0);
    EXPECT_EQ(noScreen.anchorX, 0.5);
    EXPECT_EQ(noScreen.anchorY, 0.75);
}

// The rectangle's size is divided by the scale and then centred: 200 x 400 at scale 2 becomes 100
// x 200, with its left edge at (1000 - 100) / 2 = 450 and its top at (800 - 200) / 2 = 300.
TEST(ServerGeometry, TheDefaultPlacementIsScaleOneInTheMiddle) {
    struct Case {
        ScreenRect rect;
        double scale;
        std::int32_t width, height;
        ScreenRect expected;
    } cases[] = {
        {{100, 100, 300, 500}, 2.0, 1000, 800, {450, 300, 550, 500}},
        {{100, 100, 301, 500}, 1.0, 1001, 800, {400, 200, 601, 600}},
        {{100, 100, 300, 500}, 0.5, 1000, 800, {300, 0, 700, 800}},
        {{100, 100, 300, 500}, 0.0, 1000, 800, {400, 200, 600, 600}},  // a scale of no use counts as 1
        {{100, 100, 300, 500}, kNaN, 1000, 800, {400, 200, 600, 600}},
    };
    for (const Case& c : cases) EXPECT_EQ(defaultPlacementRect(c.rect, c.scale, c.width, c.height), c.expected);

    // Adopting it brings the scale back to 1, but for the pixel the division cut off.
    const ScreenRect rect{100, 100, 300, 401};
    // The height 301 / 1.5 = 200.67 is cut to 200, so the scale comes back as 1.5 * 200 / 301 =
    // 0.9967. One pixel of height is worth scale / height, which is the tolerance below.
    const double scale = 1.5;
    const ScreenRect centred = defaultPlacementRect(rect, scale, 1000, 800);
    const PlantPlacement p = placementAfterRectChange({scale, 0.2, 0.5}, rect, centred, 1000, 800);
    EXPECT_NEAR(p.scale, 1.0, scale / rect.height());
}

// Selectors 1 to 4 are least width, greatest width, least height and greatest height, cut to whole
// pixels: 0.08 * 1024 = 81.92 gives 81. Other selectors give 0. The last one has 1 in its low 32
// bits, so narrowing it before the comparison would wrongly return 64.
TEST(ServerGeometry, SizeLimitsAreFractionsOfTheScreenInPixels) {
    auto h = header();
    struct Case {
        std::int64_t which;
        std::int32_t pixels;
    } cases[] = {{1, 64}, {2, 640}, {3, 81}, {4, 614}, {0, 0}, {5, 0}, {-1, 0}, {0x100000001LL, 0}};
    for (const Case& c : cases) EXPECT_EQ(sizeLimit(sizeLimitsOf(*h), c.which, 1280, 1024), c.pixels) << c.which;
}

// Both sides must be above 0 and at most kMaxPictureSide, and a position may be negative but not
// extreme. From INT32_MIN to INT32_MAX the width does not fit in 32 bits, so a plain 32-bit
// subtraction could not judge that case.
TEST(ServerGeometry, OnlyARectangleAScreenCanHoldIsAdopted) {
    struct Case {
        ScreenRect rect;
        bool usable;
    } cases[] = {
        {{100, 100, 200, 300}, true},
        {{-500, -400, -300, -100}, true},
        {{0, 0, kMaxPictureSide, kMaxPictureSide}, true},
        {{100, 100, 100, 300}, false},
        {{100, 300, 200, 100}, false},
        {{0, 0, kMaxPictureSide + 1, 10}, false},
        {{kMaxScreenCoordinate, 0, kMaxScreenCoordinate + 10, 10}, false},
        {{INT32_MIN, 0, INT32_MIN + 10, 10}, false},
        {{INT32_MIN, 0, INT32_MAX, 10}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(usableEditRect(c.rect), c.usable) << c.rect;
    // The aspect is height over width, 250 / 100; a width of 0 gives 1 instead of a division by
    // zero.
    EXPECT_DOUBLE_EQ(editAspect(ScreenRect{0, 0, 100, 250}), 2.5);
    EXPECT_EQ(editAspect(ScreenRect{0, 0, 0, 250}), 1.0);
}
