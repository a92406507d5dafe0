/*
 * Checks the dialogs' arithmetic without opening a window. Most tests run a table of inputs and
 * expected results, with SCOPED_TRACE naming the failing row. Exact comparison is used for whole
 * numbers, texts and values clamped to a limit, a small tolerance for computed fractions and
 * angles. Two helpers turn viewpoint fractions back into degrees, so the expected values can be
 * read as latitude and longitude.
 */
#include "globe/controls/dialog_arithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Fraction 0 is 90 degrees north, 0.5 the equator, and 0.75 gives -45, with south negative.
double latitudeOf(double viewpointY) {
    return (kPi / 2 - viewpointY * kPi) * 180 / kPi;
}
// Fraction 0.5 is longitude 0, and 0.25 gives -90, with west negative.
double longitudeOf(double viewpointX) {
    return (viewpointX * 2 * kPi - kPi) * 180 / kPi;
}

}  // namespace

TEST(DialogArithmetic, ZoomSliderMapsOnePercentHundredAndTwoHundred) {
    struct Case {
        int position;
        double zoom;
        int percent;
    };
    // The slider has two straight halves that meet at 500: 1 to 100 percent below, 100 to 200
    // above. Position 250 is 0.01 + 0.99 / 2 = 0.505, which the edit shows as 50.
    const Case cases[] = {{0, 0.01, 1}, {500, 1.0, 100}, {1000, 2.0, 200}, {250, 0.505, 50}, {750, 1.5, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_NEAR(sliderToZoom(c.position), c.zoom, 1e-12);
        EXPECT_EQ(zoomToPercent(sliderToZoom(c.position)), c.percent);
        EXPECT_EQ(zoomToSlider(c.zoom), c.position);
    }
    // Out-of-range zooms from an edited registry stay on the slider.
    EXPECT_EQ(zoomToSlider(0.0), 0);
    EXPECT_EQ(zoomToSlider(7.5), 1000);
}

TEST(DialogArithmetic, ViewpointTextReadsCommasLettersAndMissingNumbers) {
    struct Case {
        const char* text;
        double latitude;
        double longitude;
    };
    // A comma belongs to the number, so "48,5" is one latitude and the missing longitude becomes
    // 0. Minus signs are ignored, and 95 and 200 stop at 90 and 180. "latitude 7" holds neither S
    // nor W and stays positive.
    const Case cases[] = {
        {"48,5", 48.5, 0},       {"48.5", 48.5, 0},         {"10 S 20 W", -10, -20},
        {"S10 W20", -10, -20},   {"-30 -40", 30, 40},       {"12.25\xB0 N   33.50\xB0 E", 12.25, 33.5},
        {"95 N 200 E", 90, 180}, {"95 S 200 W", -90, -180}, {"latitude 7", 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The start value -1 is no valid fraction, so an output left unwritten would fail the
        // checks below.
        double x = -1, y = -1;
        ASSERT_TRUE(parseViewpoint(c.text, &x, &y));
        EXPECT_NEAR(latitudeOf(y), c.latitude, 1e-9);
        EXPECT_NEAR(longitudeOf(x), c.longitude, 1e-9);
    }
    double x = 0.25, y = 0.75;
    EXPECT_FALSE(parseViewpoint("", &x, &y));
    EXPECT_FALSE(parseViewpoint("N E", &x, &y));
    // Both values must come through a failed read untouched, hence the exact comparison.
    EXPECT_EQ(x, 0.25);
    EXPECT_EQ(y, 0.75);
}

TEST(DialogArithmetic, ViewpointTextRoundTrips) {
    char text[64];
    formatViewpoint(0.5, 0.5, text, sizeof text);
    // Zero itself is shown as north and east.
    EXPECT_STREQ(text, "0.00\xB0 N   0.00\xB0 E");
    // 45 degrees south, 90 degrees west.
    formatViewpoint(0.25, 0.75, text, sizeof text);
    EXPECT_STREQ(text, "45.00\xB0 S   90.00\xB0 W");
    double x = 0, y = 0;
    ASSERT_TRUE(parseViewpoint(text, &x, &y));
    EXPECT_NEAR(x, 0.25, 1e-12);
    EXPECT_NEAR(y, 0.75, 1e-12);
}

TEST(DialogArithmetic, FitImageBoxCentresSmallImagesAndShrinksLargeOnes) {
    struct Case {
        int imageWidth, imageHeight;
        ViewBox expected;
    };
    // A 200 x 150 placement at (10, 20).
    const Case cases[] = {
        {100, 50, {60, 70, 100, 50}},   {400, 100, {10, 70, 200, 50}}, {100, 300, {85, 20, 50, 150}},
        {200, 150, {10, 20, 200, 150}}, {0, 0, {110, 95, 0, 0}},       {-5, 10, {110, 95, 0, 0}},
    };
    // The placement's inclusive edges 10..209 and 20..169 make it 200 x 150. A 400 x 100 image is
    // halved to 200 x 50 and starts at 20 + (150 - 50) / 2 = 70. Sizes of 0 or less give an empty
    // box at the centre, (110, 95).
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.imageWidth) + " x " + std::to_string(c.imageHeight));
        ViewBox box = fitImageBox(10, 20, 209, 169, c.imageWidth, c.imageHeight);
        EXPECT_EQ(box.left, c.expected.left);
        EXPECT_EQ(box.top, c.expected.top);
        EXPECT_EQ(box.width, c.expected.width);
        EXPECT_EQ(box.height, c.expected.height);
    }
}

TEST(DialogArithmetic, ScreenSelectorTakesTheScreensAspect) {
    BoxEdges box = insetPlaceholder({100, 50, 300, 200});
    EXPECT_EQ(box.left, 103);
    EXPECT_EQ(box.top, 53);
    EXPECT_EQ(box.right, 295);
    EXPECT_EQ(box.bottom, 195);
    // 192 x 142 box: a 4:3 screen is narrower than the box, a 16:9 one wider.
    BoxEdges fourThree = fitScreenAspect(box, 1024, 768);
    EXPECT_EQ(fourThree.bottom - fourThree.top, 142);
    // 142 * 1024 / 768 is 189.33, cut to 189; the 3 spare pixels put the left edge 1 further in.
    EXPECT_EQ(fourThree.right - fourThree.left, 189);
    EXPECT_EQ(fourThree.left, 103 + (192 - 189) / 2);
    BoxEdges wide = fitScreenAspect(box, 1920, 1080);
    EXPECT_EQ(wide.right - wide.left, 192);
    // Here the width is the limit: 192 * 1080 / 1920 = 108.
    EXPECT_EQ(wide.bottom - wide.top, 108);
    EXPECT_EQ(wide.top, 53 + (142 - 108) / 2);
    // No screen size: the box stays as it is rather than dividing by zero.
    BoxEdges none = fitScreenAspect(box, 0, 0);
    EXPECT_EQ(none.right, 295);
}

TEST(DialogArithmetic, HitTestFindsEdgesCornersInsideAndOutside) {
    SelectorArea area{0.25, 0.25, 0.75, 0.75};  // 50..150 on a 200 x 200 view
    struct Case {
        int x, y, drag;
    };
    // The box reaches 4 pixels outward, but an edge is grabbed only from less than 4 away: x = 46
    // is a move, while 45, 5 away, is outside. Corners combine the bits of both edges.
    const Case cases[] = {
        {100, 100, DRAG_MOVE},
        {51, 100, DRAG_LEFT},
        {149, 100, DRAG_RIGHT},
        {100, 48, DRAG_TOP},
        {100, 152, DRAG_BOTTOM},
        {50, 50, DRAG_LEFT | DRAG_TOP},
        {150, 150, DRAG_RIGHT | DRAG_BOTTOM},
        {150, 50, DRAG_RIGHT | DRAG_TOP},
        {45, 100, DRAG_NONE},
        {155, 100, DRAG_NONE},
        {100, 160, DRAG_NONE},
        {46, 100, DRAG_MOVE},  // 4 away: within reach of the box, yet not on the edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(hitTestArea(area, 200, 200, c.x, c.y, 4), c.drag);
    }
}

TEST(DialogArithmetic, DraggedEdgesStopATenthBeforeTheirOpposites) {
    SelectorArea area{0.2, 0.2, 0.6, 0.6};
    // These drags build on one another. The left edge wants 0.9 but stops at 0.6 - 0.1 = 0.5.
    dragRectangle(area, DRAG_LEFT, 0.9, 0.0);
    EXPECT_NEAR(area.x1, 0.5, 1e-12);
    dragRectangle(area, DRAG_TOP | DRAG_RIGHT, 0.1, -0.3);
    EXPECT_EQ(area.y1, 0.0);
    EXPECT_NEAR(area.x2, 0.6, 1e-12);  // 0.1 after the left edge at 0.5
    dragRectangle(area, DRAG_BOTTOM, 0.4, 3.0);
    EXPECT_EQ(area.y2, 1.0);
    // With nothing grabbed, the left edge stays where the first drag left it.
    dragRectangle(area, DRAG_NONE, 0.0, 0.0);
    EXPECT_NEAR(area.x1, 0.5, 1e-12);
}

TEST(DialogArithmetic, AMovedRectangleKeepsItsSizeAgainstTheBorders) {
    struct Case {
        double fx, fy, x1, y1;
    };
    // The rectangle is 0.3 x 0.2, so centring it on 0.5 puts its corner at 0.35, 0.4. For fy =
    // 0.95 the top would be 0.85 and the bottom 1.05, so the top is held at 0.8.
    const Case cases[] = {{0.5, 0.5, 0.35, 0.4}, {0.0, 0.0, 0.0, 0.0}, {1.0, 1.0, 0.7, 0.8}, {-2.0, 0.95, 0.0, 0.8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fx) + "," + std::to_string(c.fy));
        SelectorArea area{0.1, 0.1, 0.4, 0.3};
        dragRectangle(area, DRAG_MOVE, c.fx, c.fy);
        EXPECT_NEAR(area.x1, c.x1, 1e-12);
        EXPECT_NEAR(area.y1, c.y1, 1e-12);
        EXPECT_NEAR(area.x2 - area.x1, 0.3, 1e-12);
        EXPECT_NEAR(area.y2 - area.y1, 0.2, 1e-12);
    }
    SelectorArea point{0.5, 0.5, 1, 1};
    dragPoint(point, 1.5, -0.5);
    EXPECT_EQ(point.x1, 1.0);
    EXPECT_EQ(point.y1, 0.0);
}

TEST(DialogArithmetic, WholeNumberEditsReportEmptyAndBadTexts) {
    struct Case {
        const char* text;
        int value, error;
    };
    // Error 1 is an empty text and 2 a text that is no whole number. Both return 0, which lies
    // outside 1..1000, so the error has to be checked first. Numbers too long for 64 bits still
    // end at the upper bound.
    const Case cases[] = {{"", 0, 1},  {"12a", 0, 2}, {"abc", 0, 2},   {"5000", 1000, 0},
                          {"0", 1, 0}, {"-7", 1, 0},  {"250", 250, 0}, {"99999999999999999999", 1000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int error = -1;
        EXPECT_EQ(parseIntClamped(c.text, 1, 1000, &error), c.value);
        EXPECT_EQ(error, c.error);
    }
    int error = -1;
    EXPECT_EQ(parseIntClamped("50", 10, 5, &error), 10) << "a reversed range is its lower bound";
}

TEST(DialogArithmetic, AnglesReadCommasDirectionsAndClamp) {
    // The sign comes from the flag, not the text, and is applied before the limits: 400 with the
    // flag set ends at -180 degrees.
    EXPECT_NEAR(parseAngle("12,5", true, -kPi / 2, kPi / 2), -12.5 * kPi / 180, 1e-12);
    EXPECT_NEAR(parseAngle("12.5", false, -kPi / 2, kPi / 2), 12.5 * kPi / 180, 1e-12);
    EXPECT_NEAR(parseAngle("120", false, -kPi / 2, kPi / 2), kPi / 2, 1e-12);
    EXPECT_NEAR(parseAngle("400", true, -kPi, kPi), -kPi, 1e-12);
    EXPECT_EQ(parseAngle("", false, -kPi, kPi), 0.0);
    // Floating-point parsers commonly accept "nan", and comparing such a value with the limits
    // would not bring it into range.
    EXPECT_EQ(parseAngle("nan", false, -kPi, kPi), 0.0);
    char text[32];
    formatAngleDegrees(-kPi / 2, text, sizeof text);
    EXPECT_STREQ(text, "90");
    // 0.3 radians are 17.19 degrees, shown as 17.
    formatAngleDegrees(0.3, text, sizeof text);
    EXPECT_STREQ(text, "17");
}

TEST(DialogArithmetic, IntervalsFromAnEditedRegistryAreClamped) {
    EXPECT_EQ(safeInterval(0), 1);
    EXPECT_EQ(safeInterval(-5), 1);
    EXPECT_EQ(safeInterval(10), 10);
    EXPECT_EQ(safeInterval(5000), 1000);
}

TEST(DialogArithmetic, TrayStepsFollowTwelfthsOfTheProgress) {
    struct Case {
        int value, step;
    };
    // The step is value * 12 / 100 without its remainder: 8 gives 96 / 100 = 0, 9 gives 108 / 100
    // = 1, and 99 still gives 11. Only 100 and values outside the range reach 12.
    const Case cases[] = {{0, 0},   {8, 0},    {9, 1},   {50, 6},  {91, 10},  {92, 11},
                          {99, 11}, {100, 12}, {-1, 12}, {-2, 12}, {101, 12}, {-50, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(trayIconStep(c.value), c.step);
    }
}
