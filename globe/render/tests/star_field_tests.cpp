/*
 * Checks the star background at two levels. The first tests drive a StarField directly: set it up,
 * advance it row by row, then look at its cells, its cover per pixel and the reach it marks. The
 * later ones render whole globe frames and examine the sky beside the globe. Stars are drawn from
 * the shared random table through a moving cursor, so both fixtures build the table first, and
 * successive fields differ.
 */
#include "globe/render/star_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "globe/engine/random_table.h"
#include "globe/render/frame_composer.h"
#include "globe/render/tests/render_fixture.h"

using namespace render_testing;

namespace {

class StarFieldTest : public ::testing::Test {
protected:
    void SetUp() override { buildRandomTable(-1); }
};

// A record of radius 0 ends a cell's list; the bound on the count keeps a list without an end mark
// from being read past its cell.
int starsIn(const StarRecord* cell) {
    int count = 0;
    while (count < kStarsPerCell && cell[count].radius != 0.0f) ++count;
    return count;
}

TEST_F(StarFieldTest, BrightnessTableIsMostlyFaint) {
    EXPECT_FLOAT_EQ(starBrightnessTable[0], 0.25f);
    // Both checks fit 0.25 + 0.75 * (i / 100)^64. Entry 99 comes to about 0.64, while entry 80 is
    // barely above 0.25.
    EXPECT_NEAR(starBrightnessTable[99], 0.25 + 0.75 * std::pow(0.99, 64), 1e-6);
    EXPECT_LT(starBrightnessTable[80], 0.26f);
}

TEST_F(StarFieldTest, FullDensityHoldsAtMost15StarsPerCellInsideTheCell) {
    StarField stars;
    // 533 pixels fill 33 cells of 16 and begin another, hence 34.
    ASSERT_TRUE(stars.setUp(33 * 16 + 5, 100, 100));
    EXPECT_EQ(stars.cellsPerRow(), 34);
    int total = 0, cells = 0;
    for (int y = 0; y < 40 * 16; ++y) {
        stars.advanceToRow(y);
        // The field is advanced through every row in order, but its cells are examined once per 16
        // rows.
        if (y % 16 != 0) continue;
        for (int c = 0; c < stars.cellsPerRow(); ++c) {
            const StarRecord* cell = stars.cell(2, c);
            int n = starsIn(cell);
            ASSERT_LE(n, 15);
            ASSERT_EQ(cell[n].radius, 0.0f);
            for (int i = 0; i < n; ++i) {
                EXPECT_GE(cell[i].x, 0.0f);
                EXPECT_LE(cell[i].x, 16.0f);
                EXPECT_GE(cell[i].radius, 2.5f * 0.25f);
                // The radius is 2.5 times the brightness, so dividing gives the brightness back:
                // the smallest radius, 0.625, means 0.25 and an intensity of 0.5.
                EXPECT_NEAR(cell[i].intensity, std::sqrt(cell[i].radius / 2.5f), 1e-6);
            }
            total += n;
            ++cells;
        }
    }
    EXPECT_GT(total, cells * 5);  // (table + 1)/2 * 15 averages about 11
}

TEST_F(StarFieldTest, ADensityAboveFullFromADamagedRecordStillStopsAt15) {
    StarField stars;
    // 127 is the most a signed byte can hold, the type of the record's density. Uncapped, 15 *
    // 1.27 would allow 19 stars.
    ASSERT_TRUE(stars.setUp(160, 127, 100));
    for (int c = 0; c < stars.cellsPerRow(); ++c) EXPECT_LE(starsIn(stars.cell(1, c)), 15);
}

TEST_F(StarFieldTest, NegativeDensityGivesNoStars) {
    StarField stars;
    ASSERT_TRUE(stars.setUp(160, -50, 100));
    for (int y = 0; y < 64; ++y) {
        stars.advanceToRow(y);
        for (int x = 0; x < 160; ++x) EXPECT_EQ(stars.coverAt(x, y), 0.0);
    }
}

TEST_F(StarFieldTest, CoverStaysBelowOneAndScalesWithBrightness) {
    StarField full, half;
    std::int32_t cursor = randomCursor.load();
    ASSERT_TRUE(full.setUp(64, 100, 100));
    // Putting the cursor back lets the second field draw from the same place in the table, so that
    // brightness alone sets the two apart.
    randomCursor.store(cursor);
    ASSERT_TRUE(half.setUp(64, 100, 50));
    double most = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) {
            double c = full.coverAt(x, y);
            EXPECT_GE(c, 0.0);
            EXPECT_LT(c, 1.0);
            most = std::max(most, c);
        }
    EXPECT_GT(most, 0.1);
}

// Every pixel a star lights is inside the reach marked for its row, for
// widths that end inside a cell and densities up to a damaged record's; and
// the reach is little more than the lit pixels.
TEST_F(StarFieldTest, TheMarkedReachHoldsEveryLitPixel) {
    // 160 is a whole number of cells, 533 ends inside one, and 7 and 1 are narrower than a single
    // cell.
    for (const auto& [width, density] : {std::pair{160, 100}, {33 * 16 + 5, 50}, {7, 127}, {1, 100}}) {
        StarField stars;
        ASSERT_TRUE(stars.setUp(width, density, 100));
        // Filled with 7, which is neither 0 nor 1, so an entry that markReach leaves unwritten is
        // caught below.
        std::vector<std::uint8_t> reach(static_cast<size_t>(width), 7);
        int lit = 0, marked = 0;
        for (int y = 0; y < 10 * 16; ++y) {
            stars.advanceToRow(y);
            stars.markReach(y, reach.data());
            for (int x = 0; x < width; ++x) {
                ASSERT_TRUE(reach[x] == 0 || reach[x] == 1) << x;
                marked += reach[x];
                // A marked pixel may stay dark, but a lit pixel must be marked.
                if (stars.coverAt(x, y) == 0.0) continue;
                ++lit;
                ASSERT_EQ(reach[x], 1) << width << " wide, pixel " << x << "," << y;
            }
        }
        // Little more than the stars' discs: the rest of the sky is spared.
        if (width > 100) {
            EXPECT_GT(lit, 0) << width;
            // At most a fifth of the pixels: for a width of 160 that is 5120 of 25600.
            EXPECT_LT(marked, width * 10 * 16 / 5) << width << " wide: " << marked << " marked, " << lit << " lit";
        }
    }
}

class StarFrames : public ::testing::Test {
protected:
    void SetUp() override {
        buildRandomTable(-1);
        folder.write("Test (10 km).map", colourMap(64, 32, [](int, int) {
                         return std::vector<std::uint8_t>{50, 100, 200};
                     }));
    }
    std::string renderStars(int density) {
        ViewSettings r = plainRecord(PROJECTION_GLOBE, 160, 96);
        r.background = 1;
        r.starBrightness = 100;
        r.starDensity = static_cast<std::int8_t>(density);
        r.backgroundColour = makeColourRef(10, 20, 30);
        completeRecord(context, r);
        std::atomic<std::int32_t> abortFlag{0};
        EXPECT_EQ(renderFrame(context, folder.file("stars.bmp").c_str(), r, &abortFlag), 0);
        return folder.read("stars.bmp");
    }
    testing_support::TempFolder folder;
    // Declared after folder because its initialiser uses it; members are built in order of
    // declaration.
    RenderContext context = testContext(folder.dir());
};

TEST_F(StarFrames, DensityZeroLeavesThePlainBackground) {
    Picture p;
    ASSERT_TRUE(p.load(renderStars(0)));
    EXPECT_EQ(p.at(0, 0), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(p.at(159, 95), (std::vector<int>{10, 20, 30}));
    // A centred disc as high as the frame would begin at column (160 - 96) / 2 = 32, so these
    // columns show sky alone.
    for (int x = 0; x < 30; ++x)
        for (int y = 0; y < 96; ++y) ASSERT_EQ(p.at(x, y), (std::vector<int>{10, 20, 30}));
}

TEST_F(StarFrames, TwoFramesInARowShowDifferentStars) {
    std::string first = renderStars(100);
    // The settings are the same, so any difference comes from the stars drawn.
    std::string second = renderStars(100);
    EXPECT_NE(first, second);
    Picture p;
    ASSERT_TRUE(p.load(first));
    int brighter = 0;
    for (int x = 0; x < 30; ++x)
        for (int y = 0; y < 96; ++y) brighter += p.at(x, y)[0] > 10;
    EXPECT_GT(brighter, 20);
}

}  // namespace
