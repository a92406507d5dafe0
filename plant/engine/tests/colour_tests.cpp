#include "plant/engine/colour.h"

#include <gtest/gtest.h>

#include "plant/engine/tests/drawable_species.h"

namespace {

using plant_test::DrawableSpecies;

// A three-key gradient over development 0 .. 1 (position = 2 x development),
// the middle key following the user's pot colour.
struct GradientFixture : ::testing::Test {
    DrawableSpecies species;
    Plant plant;
    std::uint32_t gradient = 0, grey = 0, black = 0;

    std::uint32_t addSource(std::vector<ColourKey> keys, CompactCurveRef position) {
        std::vector<std::uint32_t> offsets;
        for (const ColourKey& k : keys) offsets.push_back(species.b.add(k));
        std::vector<std::uint32_t> words = {static_cast<std::uint32_t>(keys.size()), position.offset, position.xDivisor,
                                            position.yMultiplier};
        words.insert(words.end(), offsets.begin(), offsets.end());
        return species.b.addBytes(words.data(), words.size() * 4);
    }

    void SetUp() override {
        CompactCurveRef twice{species.b.addCurve({{0.0, 0.0}, {1.0, 2.0}}), 1, 1};
        CompactCurveRef zero{species.b.addCurve({{0.0, 0.0}}), 1, 1};
        gradient = addSource({{20, 0, 0, 100}, {128, 0, 0, 0}, {60, 200, 100, 0}}, twice);
        grey = addSource({{0, 120, 120, 120}}, zero);
        black = addSource({{0, 0, 0, 0}}, zero);
        species.b.header().potColour = {40, 50, 150, 250};
        ASSERT_TRUE(plant_test::adopt(plant, species, {plant_test::rootNode()}));
    }
};

struct ColourAtCase {
    double development;
    ColourSample expected;
};

TEST_F(GradientFixture, ColourAtBlendsNeighbouringKeysAndFollowsRedirects) {
    const ColourAtCase cases[] = {
        {0.0, {100, 0, 0, 20}},     // first key
        {0.25, {175, 75, 25, 30}},  // halfway to the pot colour (red 250, green 150, blue 50, weight 40)
        {0.5, {250, 150, 50, 40}},  // the user's pot colour itself
        {1.0, {0, 100, 200, 60}},   // position exactly n - 1: the last key unblended
        {3.0, {0, 100, 200, 60}},   // the curve is flat beyond its end
    };
    for (const ColourAtCase& c : cases) {
        ColourSample s = colourAt(plant, gradient, c.development);
        EXPECT_EQ(s.red, c.expected.red) << c.development;
        EXPECT_EQ(s.green, c.expected.green) << c.development;
        EXPECT_EQ(s.blue, c.expected.blue) << c.development;
        EXPECT_EQ(s.weight, c.expected.weight) << c.development;
    }
}

TEST_F(GradientFixture, MixWeightsChooseBetweenTheThreeSources) {
    const std::uint32_t green = species.sources[0], red = species.sources[1];
    // Base weight 100: exactly A. Base 0 with moisture share 100: exactly B
    // (A's own key weight, 100 here, would override a base weight of 0, so
    // the grey source with weight 0 stands as A).
    EXPECT_EQ(mixFaceColour(plant, 0.5, green, 100, red, 0, grey, 0.0), (Rgb{10, 160, 10}));  // green, floored
    EXPECT_EQ(mixFaceColour(plant, 0.5, grey, 0, red, 100, green, 0.0), (Rgb{200, 10, 10}));
    EXPECT_EQ(mixFaceColour(plant, 0.5, grey, 0, red, 0, green, 0.0), (Rgb{10, 160, 10}));
    // 50 % grey, then half of the rest red and half green.
    EXPECT_EQ(mixFaceColour(plant, 0.5, grey, 50, red, 50, green, 0.0), (Rgb{110, 100, 60}));
    // The key weight of A raises a lower base weight.
    EXPECT_EQ(mixFaceColour(plant, 0.0, gradient, 0, grey, 0, grey, 0.0),
              mixFaceColour(plant, 0.0, gradient, 20, grey, 0, grey, 0.0));
}

TEST_F(GradientFixture, BlackIsNeverDrawnAndLightnessShiftsAreLimited) {
    EXPECT_EQ(mixFaceColour(plant, 0.0, black, 100, grey, 0, grey, 0.0), (Rgb{10, 10, 10}));
    EXPECT_EQ(mixFaceColour(plant, 0.0, grey, 100, grey, 0, grey, 5.0), (Rgb{255, 255, 255}));
    EXPECT_EQ(mixFaceColour(plant, 0.0, grey, 100, grey, 0, grey, -5.0), (Rgb{10, 10, 10}));
}

struct HslCase {
    double r, g, b, shift;
    Rgb expected;
};

TEST(ShiftLightness, HslRoundTrip) {
    const HslCase cases[] = {
        {200, 100, 50, 0.0, {200, 100, 50}},  // unshifted colours come back unchanged
        {17, 230, 131, 0.0, {17, 230, 131}},
        {120, 120, 120, 0.1, {145, 145, 145}},  // grey: L 0.4706 + 0.1 -> 0.5706 x 255 = 145.5
        {255, 0, 0, -0.25, {127, 10, 10}},      // pure red at L 0.25: 127.5, the others 0 -> 10
        {255, 0, 0, 0.25, {255, 127, 127}},     // L 0.75: m1 = 0.5
        {0, 0, 255, 0.0, {10, 10, 255}},        // blue: hue 2/3, channels below 10 are lifted
    };
    for (const HslCase& c : cases) {
        Rgb got = shiftLightness(c.r, c.g, c.b, c.shift);
        EXPECT_EQ(got, c.expected) << c.r << " " << c.g << " " << c.b << " " << c.shift << " -> " << int(got.red) << " "
                                   << int(got.green) << " " << int(got.blue);
    }
}

}  // namespace
