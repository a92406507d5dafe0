/*
 * Draws on small bitmaps in memory and reads single pixels back. Boxes and polygons are checked at
 * exact pixels, while text is checked by ranges and comparisons, since its size and shape depend
 * on the font. A canvas has to be made with create() before it can be drawn on or read.
 */
#include "platform/text_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using platform::CanvasPoint;
using platform::Colour;
using platform::TextCanvas;

// Red sits in the lowest byte and blue in the third, as in a Windows COLORREF.
constexpr Colour kRed = 0x0000FF;
constexpr Colour kGreen = 0x00FF00;
constexpr Colour kBlue = 0xFF0000;
constexpr Colour kWhite = 0xFFFFFF;

// The start value equals none of the colours compared here, so a failed read can't pass for a
// match. EXPECT is used because ASSERT can't return from a function with a result.
Colour at(const TextCanvas& canvas, int x, int y) {
    Colour c = 0x12345678;
    EXPECT_TRUE(canvas.pixel(x, y, c)) << x << "," << y;
    return c;
}

TEST(TextCanvas, MeasuresLinesLikeDrawTextCalcRect) {
    TextCanvas canvas;
    ASSERT_TRUE(canvas.create(200, 100, 16, 400));
    int w1, h1, w2, h2, wi, ww;
    canvas.measureText("Paris", w1, h1);
    canvas.measureText("Paris\n12:05", w2, h2);
    canvas.measureText("i", wi, h1);
    // h1 is overwritten by each call, so the height checks below rely on a line being equally high
    // whatever its letters.
    canvas.measureText("WWWW", ww, h1);
    EXPECT_GE(h1, 16);
    EXPECT_LE(h1, 24);
    EXPECT_EQ(h2, 2 * h1);
    EXPECT_GT(w1, 20);
    EXPECT_LT(w1, 60);
    EXPECT_GE(w2, w1);  // the widest line counts
    // In a fixed-pitch font the two sides would be equal.
    EXPECT_GT(ww, 4 * wi);

    TextCanvas bold;
    ASSERT_TRUE(bold.create(200, 100, 16, 600));
    int wb, hb;
    bold.measureText("Paris", wb, hb);
    EXPECT_GT(wb, w1);
    int we, he;
    canvas.measureText("", we, he);
    EXPECT_EQ(we, 0);
}

TEST(TextCanvas, BoxHasABlackFrameAroundItsFill) {
    TextCanvas canvas;
    ASSERT_TRUE(canvas.create(40, 30, 12, 400));
    canvas.drawBox(0, 0, 40, 30, kGreen);
    // Covers x 2 to 11 and y 3 to 9; inside the one-pixel frame the fill runs from (3, 4) to (10,
    // 8).
    canvas.drawBox(2, 3, 12, 10, kBlue);
    EXPECT_EQ(at(canvas, 2, 3), 0u);
    EXPECT_EQ(at(canvas, 11, 9), 0u);
    EXPECT_EQ(at(canvas, 11, 5), 0u);
    EXPECT_EQ(at(canvas, 5, 5), kBlue);
    EXPECT_EQ(at(canvas, 10, 8), kBlue);
    EXPECT_EQ(at(canvas, 12, 5), kGreen);  // right and bottom edges excluded
    EXPECT_EQ(at(canvas, 5, 10), kGreen);
    EXPECT_EQ(at(canvas, 1, 5), kGreen);
}

TEST(TextCanvas, TextIsCentredInTheRectangleBelowItsTop) {
    TextCanvas canvas;
    ASSERT_TRUE(canvas.create(120, 40, 14, 400));
    canvas.drawBox(0, 0, 120, 40, kBlue);
    canvas.drawText("I", 0, 10, 120, 40, kWhite);
    int minX = 1000, maxX = -1, minY = 1000;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) {
            Colour c;
            ASSERT_TRUE(canvas.pixel(x, y, c));
            // Black is left out because the background box has a frame on the canvas rim: counted
            // in, it would give a centre of 59.5 whatever the text did, and a minY of 0.
            if (c != kBlue && c != 0) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
            }
        }
    ASSERT_LE(minX, maxX) << "no text drawn";
    EXPECT_NEAR((minX + maxX) / 2.0, 60, 3);
    EXPECT_GE(minY, 10);
}

TEST(TextCanvas, TriangleMarkerIsRedWithABlackOutline) {
    TextCanvas canvas;
    ASSERT_TRUE(canvas.create(20, 20, 12, 400));
    canvas.drawBox(0, 0, 20, 20, kBlue);
    // The slanted side runs along x + y = 7: (1, 4) lies inside, (6, 6) outside.
    const CanvasPoint corner[] = {{0, 0}, {0, 7}, {7, 0}};
    canvas.drawPolygon(corner, 3, kRed);
    EXPECT_EQ(at(canvas, 0, 0), 0u);
    EXPECT_EQ(at(canvas, 0, 5), 0u);
    EXPECT_EQ(at(canvas, 5, 0), 0u);
    EXPECT_EQ(at(canvas, 2, 2), kRed);
    EXPECT_EQ(at(canvas, 1, 4), kRed);
    EXPECT_EQ(at(canvas, 6, 6), kBlue);
    EXPECT_EQ(at(canvas, 9, 1), kBlue);
}

TEST(TextCanvas, DrawingIsClippedToTheBitmap) {
    TextCanvas canvas;
    ASSERT_TRUE(canvas.create(8, 6, 20, 600));
    canvas.drawBox(-5, -5, 50, 50, kGreen);
    canvas.drawText("A very long label\nthat cannot fit", -20, 2, 100, 60, kWhite);
    // The slanted side, x + y = 20, passes beyond the farthest pixel (7, 5), so the triangle
    // covers the whole canvas with all its corners outside.
    const CanvasPoint far[] = {{-10, -10}, {-10, 30}, {30, -10}};
    canvas.drawPolygon(far, 3, kRed);
    Colour c;
    EXPECT_FALSE(canvas.pixel(8, 0, c));
    EXPECT_FALSE(canvas.pixel(0, 6, c));
    EXPECT_FALSE(canvas.pixel(-1, 0, c));
    EXPECT_TRUE(canvas.pixel(7, 5, c));
    EXPECT_FALSE(TextCanvas().pixel(0, 0, c));
    TextCanvas empty;
    EXPECT_FALSE(empty.create(0, 5, 12, 400));
    EXPECT_FALSE(empty.isReady());
}

}  // namespace
