#include "plant/engine/raster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plant/engine/bmp_writer.h"

namespace {

constexpr Rgb kInk{200, 100, 50};

// One character per pixel: '#' ink, '.' black, '?' anything else.
std::vector<std::string> textOf(const Picture& p) {
    std::vector<std::string> rows;
    for (std::int32_t y = 0; y < p.height(); ++y) {
        std::string row;
        for (std::int32_t x = 0; x < p.width(); ++x) {
            Rgb c = p.pixel(x, y);
            row += c == kInk ? '#' : c == Rgb{0, 0, 0} ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

Picture blank(std::int32_t w, std::int32_t h) {
    Picture p;
    EXPECT_TRUE(p.create(w, h));
    return p;
}

TEST(FillPolygon, RectangleCoversItsInteriorAndBothOutlineEdges) {
    Picture p = blank(7, 6);
    const PixelPoint square[] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}};
    fillPolygon(p, square, 4, kInk);
    const std::vector<std::string> expected = {
        ".......", ".#####.", ".#####.", ".#####.", ".#####.", ".......",
    };
    EXPECT_EQ(textOf(p), expected);
}

// A five-pointed star drawn in one stroke crosses itself; the nonzero rule
// fills the pentagon in the middle that the even-odd rule would leave open,
// and no pixel between the fill and the outline of a sloping edge stays black.
TEST(FillPolygon, SelfCrossingStarUsesTheNonzeroRule) {
    Picture p = blank(11, 11);
    const PixelPoint star[] = {{5, 0}, {8, 10}, {0, 3}, {10, 3}, {2, 10}};
    fillPolygon(p, star, 5, kInk);
    const std::vector<std::string> expected = {
        ".....#.....", ".....#.....", "....###....", "###########", ".#########.", "..#######..",
        "...#####...", "...#####...", "...##.##...", "..##...##..", "..#.....#..",
    };
    EXPECT_EQ(textOf(p), expected);
    EXPECT_EQ(p.pixel(5, 5), kInk);
}

TEST(FillPolygon, FewPointsAndPointsOutsideTheCanvas) {
    Picture p = blank(5, 3);
    const PixelPoint two[] = {{0, 1}, {4, 1}};
    fillPolygon(p, two, 2, kInk);
    EXPECT_EQ(textOf(p), (std::vector<std::string>{".....", "#####", "....."}));

    Picture q = blank(5, 3);
    const PixelPoint one[] = {{2, 1}};
    fillPolygon(q, one, 1, kInk);
    fillPolygon(q, one, 0, kInk);
    EXPECT_EQ(textOf(q), (std::vector<std::string>{".....", ".....", "....."}));

    // A triangle reaching far beyond every side is clipped, not written outside.
    Picture r = blank(4, 4);
    const PixelPoint huge[] = {{-2000000000, -2000000000}, {2000000000, -5}, {-5, 2000000000}};
    fillPolygon(r, huge, 3, kInk);
    EXPECT_EQ(r.pixel(0, 0), kInk);
    EXPECT_EQ(r.pixel(3, 3), kInk);
}

struct LineCase {
    PixelPoint from, to;
    std::vector<std::string> expected;
};

TEST(DrawLine, LeavesOutTheLastPixel) {
    const LineCase cases[] = {
        {{0, 0}, {4, 0}, {"####.", ".....", ".....", ".....", "....."}},
        {{4, 1}, {0, 1}, {".....", ".####", ".....", ".....", "....."}},
        {{0, 0}, {4, 4}, {"#....", ".#...", "..#..", "...#.", "....."}},
        {{0, 0}, {1, 4}, {"#....", "#....", ".#...", ".#...", "....."}},
        {{2, 2}, {2, 2}, {".....", ".....", ".....", ".....", "....."}},
        {{3, 4}, {3, 0}, {".....", "...#.", "...#.", "...#.", "...#."}},
    };
    for (const LineCase& c : cases) {
        Picture p = blank(5, 5);
        drawLine(p, c.from, c.to, kInk);
        EXPECT_EQ(textOf(p), c.expected) << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
    }
}

TEST(DrawLine, ClipsLinesThatLeaveThePicture) {
    Picture p = blank(3, 3);
    drawLine(p, {-100, 1}, {100, 1}, kInk);
    drawLine(p, {1, 1000000000}, {1, -1000000000}, kInk);
    EXPECT_EQ(textOf(p), (std::vector<std::string>{".#.", "###", ".#."}));
}

TEST(StretchPicture, RepeatsAndDropsWholePixels) {
    Picture source = blank(4, 2);
    for (std::int32_t x = 0; x < 4; ++x) {
        source.setPixel(x, 0, {static_cast<std::uint8_t>(10 * x + 1), 0, 0});
        source.setPixel(x, 1, {0, static_cast<std::uint8_t>(10 * x + 1), 0});
    }
    Picture wide = blank(8, 4);
    stretchPicture(source, wide);
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 8; ++x) EXPECT_EQ(wide.pixel(x, y), source.pixel(x / 2, y / 2)) << x << "," << y;
    Picture narrow = blank(2, 1);
    stretchPicture(source, narrow);
    // Centres of the two halves fall on columns 1 and 3; the row centre on row 1.
    EXPECT_EQ(narrow.pixel(0, 0), source.pixel(1, 1));
    EXPECT_EQ(narrow.pixel(1, 0), source.pixel(3, 1));
}

TEST(BuildMask, WhiteExactlyWherePictureIsBlack) {
    // 9 x 3 crosses a byte boundary of the mask rows.
    Picture p = blank(9, 3);
    p.setPixel(0, 0, kInk);
    p.setPixel(8, 0, {1, 0, 0});
    p.setPixel(7, 2, {0, 0, 1});
    p.setPixel(4, 1, {0, 0, 0});
    Mask mask;
    ASSERT_TRUE(mask.create(9, 3));
    buildMask(p, mask);
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 9; ++x)
            EXPECT_EQ(mask.white(x, y), (p.pixel(x, y) == Rgb{0, 0, 0})) << x << "," << y;
    EXPECT_EQ(mask.stride(), 4u);
    // Bottom row first, leftmost pixel in the high bit: (7, 2) is bit 0 of the first byte.
    EXPECT_EQ(mask.bits()[0], 0xFE);
}

TEST(Picture, RefusesImpossibleSizes) {
    Picture p;
    EXPECT_FALSE(p.create(-1, 5));
    EXPECT_FALSE(p.create(kMaxPictureSide + 1, 1));
    EXPECT_EQ(p.width(), 0);
    EXPECT_TRUE(p.create(0, 0));
    p.setPixel(0, 0, kInk);  // nothing to write to
    EXPECT_EQ(p.pixel(0, 0), (Rgb{0, 0, 0}));
}

TEST(BmpFile, BottomUpRowsOfBlueGreenRedPaddedToFourBytes) {
    // An asymmetric 6 x 5 picture shows a flipped row order or swapped channels.
    Picture p = blank(6, 5);
    p.setPixel(0, 0, {1, 2, 3});
    p.setPixel(5, 4, {4, 5, 6});
    std::vector<std::uint8_t> file = bmpFileBytes(p);
    const std::uint32_t stride = 20;  // 18 bytes padded
    ASSERT_EQ(file.size(), 54u + 5 * stride);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(file[10], 54);
    EXPECT_EQ(file[14], 40);
    EXPECT_EQ(file[18], 6);
    EXPECT_EQ(file[22], 5);
    EXPECT_EQ(file[28], 24);
    // The last picture row is the first in the file.
    EXPECT_EQ(file[54 + 15], 6);
    EXPECT_EQ(file[54 + 16], 5);
    EXPECT_EQ(file[54 + 17], 4);
    const std::size_t top = 54 + 4 * stride;
    EXPECT_EQ(file[top], 3);
    EXPECT_EQ(file[top + 1], 2);
    EXPECT_EQ(file[top + 2], 1);
}

TEST(ScreenRectUnion, EmptyRectanglesAddNothing) {
    EXPECT_EQ(unionRect({0, 0, 0, 0}, {5, 6, 7, 8}), (ScreenRect{5, 6, 7, 8}));
    EXPECT_EQ(unionRect({1, 2, 3, 4}, {5, 6, 7, 8}), (ScreenRect{1, 2, 7, 8}));
}

}  // namespace
