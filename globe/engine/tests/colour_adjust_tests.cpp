#include "globe/engine/colour_adjust.h"

#include <gtest/gtest.h>

namespace {

struct AdjustCase {
    const char* name;
    int red, green, blue;
    int colour, contrast, brightness;
    int wantRed, wantGreen, wantBlue;
    int wantLuminance;
};

// Worked by hand from the three steps; each assignment truncates toward zero.
const AdjustCase kCases[] = {
    {"unchanged", 200, 100, 50, 0, 0, 0, 200, 100, 50, 118},
    // L = (400 + 500 + 50)/8 = 118; k = 0.5: v*0.5 + 59.
    {"half saturation", 200, 100, 50, -50, 0, 0, 159, 109, 84, 118},
    // k = 0: every channel becomes the grey value.
    {"no saturation", 200, 100, 50, -100, 0, 0, 118, 118, 118, 118},
    // k = 2: v*2 - 118, then clamped.
    {"double saturation clamps", 200, 100, 50, 50, 0, 0, 255, 82, 0, 118},
    // k = 1.5 around 80: 1.5 v - 40.
    {"contrast up", 100, 80, 40, 0, 50, 0, 110, 80, 20, 80},
    // k = 0.5 around 80: 0.5 v + 40.
    {"contrast down", 100, 80, 40, 0, -50, 0, 90, 80, 60, 80},
    // (v/255)^0.5 * 255.
    {"brighter", 64, 128, 255, 0, 0, 50, 127, 180, 255, 127},
    // v * 0.6, truncated.
    {"darker", 64, 128, 255, 0, 0, -40, 38, 76, 153, 127},
    // After contrast 2 the blue is negative: the gamma branch gives it 0.
    {"negative before gamma", 200, 100, 10, 0, 100, 20, 255, 139, 0, 113},
    {"black stays black", 0, 0, 0, 100, 100, 100, 0, 0, 0, 0},
};

class AdjustColor : public ::testing::TestWithParam<AdjustCase> {};

TEST_P(AdjustColor, AdjustsAndReturnsTheLuminanceOfTheInput) {
    const AdjustCase& c = GetParam();
    int r = c.red, g = c.green, b = c.blue;
    EXPECT_EQ(adjustColor(&r, &g, &b, c.colour, c.contrast, c.brightness), c.wantLuminance);
    EXPECT_EQ(r, c.wantRed);
    EXPECT_EQ(g, c.wantGreen);
    EXPECT_EQ(b, c.wantBlue);
}

TEST_P(AdjustColor, TheFrameWideAdjustmentGivesTheSameIntegers) {
    const AdjustCase& c = GetParam();
    ColourAdjustment adjustment(c.colour, c.contrast, c.brightness);
    int r = c.red, g = c.green, b = c.blue;
    EXPECT_EQ(adjustment.apply(&r, &g, &b), c.wantLuminance);
    EXPECT_EQ(r, c.wantRed);
    EXPECT_EQ(g, c.wantGreen);
    EXPECT_EQ(b, c.wantBlue);
}

INSTANTIATE_TEST_SUITE_P(Cases, AdjustColor, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

// The table holds an entry for every luminance and channel value; every red
// and green value with blues spread over the range reaches every entry, for
// settings at the ends of their range, the defaults and a damaged record's.
TEST(ColourAdjustmentTable, GivesTheIntegersOfTheAdjustmentForEveryColour) {
    const struct {
        int colour, contrast, brightness;
    } settings[] = {{0, 0, 0},        {-20, 0, 0},      {50, 30, 40},      {-100, 100, -100},
                    {100, -100, 100}, {127, -128, 127}, {-128, 127, -128}, {0, 60, 1}};
    for (const auto& setting : settings) {
        ColourAdjustment adjustment(setting.colour, setting.contrast, setting.brightness);
        ColourAdjustmentTable table(adjustment);
        int mismatches = 0;
        for (int red = 0; red < 256; ++red)
            for (int green = 0; green < 256; ++green)
                for (int blue = 0; blue < 256; blue += 17) {
                    int r1 = red, g1 = green, b1 = blue, r2 = red, g2 = green, b2 = blue;
                    const int l1 = adjustment.apply(&r1, &g1, &b1);
                    const int l2 = table.apply(&r2, &g2, &b2);
                    mismatches += l1 != l2 || r1 != r2 || g1 != g2 || b1 != b2;
                }
        EXPECT_EQ(mismatches, 0) << setting.colour << "," << setting.contrast << "," << setting.brightness;
    }
}

// The frame-wide adjustment against adjustColor itself, on a coarser grid of
// colours (adjustColor works the gamma curve out for every value).
TEST(ColourAdjustment, GivesTheIntegersOfAdjustColorAcrossTheColours) {
    const int settings[][3] = {{-20, 0, 0}, {50, 30, 40}, {-100, 100, -100}, {100, -100, 100}, {127, -128, 127}};
    for (const auto& setting : settings) {
        ColourAdjustment adjustment(setting[0], setting[1], setting[2]);
        int mismatches = 0;
        for (int red = 0; red < 256; red += 3)
            for (int green = 0; green < 256; green += 5)
                for (int blue = 0; blue < 256; blue += 7) {
                    int r1 = red, g1 = green, b1 = blue, r2 = red, g2 = green, b2 = blue;
                    const int l1 = adjustColor(&r1, &g1, &b1, setting[0], setting[1], setting[2]);
                    const int l2 = adjustment.apply(&r2, &g2, &b2);
                    mismatches += l1 != l2 || r1 != r2 || g1 != g2 || b1 != b2;
                }
        EXPECT_EQ(mismatches, 0) << setting[0] << "," << setting[1] << "," << setting[2];
    }
}

TEST(NightLightsRamp, PassesThroughItsTellingEntriesAndRises) {
    struct Entry {
        int index, red, green, blue;
    };
    const Entry telling[] = {{0, 0, 0, 0},         {32, 50, 37, 17},    {64, 98, 64, 78},     {96, 151, 92, 52},
                             {128, 167, 125, 91},  {160, 248, 134, 64}, {192, 254, 140, 115}, {224, 255, 196, 131},
                             {248, 255, 255, 232}, {255, 255, 254, 219}};
    for (const Entry& e : telling) {
        EXPECT_EQ(nightLightsRamp[e.index].red, e.red) << e.index;
        EXPECT_EQ(nightLightsRamp[e.index].green, e.green) << e.index;
        EXPECT_EQ(nightLightsRamp[e.index].blue, e.blue) << e.index;
    }
    // Rough, not smooth: somewhere a step goes against the trend of its span.
    int againstTrend = 0;
    for (int i = 1; i < 32; ++i) againstTrend += nightLightsRamp[i].red < nightLightsRamp[i - 1].red;
    for (int i = 129; i < 160; ++i) againstTrend += nightLightsRamp[i].red < nightLightsRamp[i - 1].red;
    EXPECT_GT(againstTrend, 0);
    // But it stays warm: red never falls below blue past the blue-ish start.
    for (int i = 96; i < 256; ++i) EXPECT_GE(nightLightsRamp[i].red, nightLightsRamp[i].blue) << i;
}

// The composer adjusts every pixel with the tabled form: it must agree with
// adjustColor for settings in and out of range (a damaged record) and for
// channel values that saturation and contrast push outside 0..255.
TEST(ColourAdjustment, AgreesWithAdjustColorEverywhere) {
    const int settings[] = {-128, -100, -37, 0, 1, 50, 99, 100, 127};
    const int values[] = {0, 1, 17, 80, 128, 200, 254, 255};
    for (int colour : settings)
        for (int contrast : settings)
            for (int brightness : settings) {
                ColourAdjustment adjustment(colour, contrast, brightness);
                for (int red : values)
                    for (int green : values)
                        for (int blue : {0, 90, 255}) {
                            int r1 = red, g1 = green, b1 = blue, r2 = red, g2 = green, b2 = blue;
                            int l1 = adjustColor(&r1, &g1, &b1, colour, contrast, brightness);
                            int l2 = adjustment.apply(&r2, &g2, &b2);
                            ASSERT_EQ(l1, l2);
                            ASSERT_EQ(r1, r2) << colour << " " << contrast << " " << brightness << " " << red;
                            ASSERT_EQ(g1, g2) << colour << " " << contrast << " " << brightness << " " << green;
                            ASSERT_EQ(b1, b2) << colour << " " << contrast << " " << brightness << " " << blue;
                        }
            }
}

}  // namespace
