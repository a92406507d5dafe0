/*
 * Pins the stored byte layout of ViewSettings together with the values the default builders put in
 * it. Fields are mostly read through at() by numeric offset, so moving or resizing one fails here
 * even though code using the names would still compile. Further tests cover where the three
 * default records differ, where the city list ends, which version numbers are accepted and what
 * the program option table holds.
 */
#include "globe/engine/view_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Reads a field of the stored layout by its offset, as a registry value or a
// preset file would be read on another machine.
template <typename T>
T at(const ViewSettings& s, std::size_t offset) {
    // Copying the bytes into a typed local avoids reading through a cast pointer, which could
    // break alignment or aliasing rules. The caller must pick a T that matches the stored field's
    // width and sign.
    T value;
    std::memcpy(&value, reinterpret_cast<const char*>(&s) + offset, sizeof value);
    return value;
}

}  // namespace

TEST(ViewSettings, DefaultsShareTheCommonValues) {
    const ViewSettings records[] = {defaultOutputSettings(OUTPUT_WALLPAPER), defaultOutputSettings(OUTPUT_SCREENSAVER),
                                    defaultMapPreviewSettings()};
    for (const ViewSettings& s : records) {
        EXPECT_EQ(at<float>(s, 0), 2.0f);
        // The name starts straight after the 4-byte version and is read up to its NUL.
        EXPECT_STREQ(reinterpret_cast<const char*>(&s) + 4, "Photographic (10 km)");
        EXPECT_EQ(at<double>(s, 192), 0.0);
        EXPECT_EQ(at<double>(s, 200), 0.0);
        EXPECT_EQ(at<double>(s, 208), 1.0);
        EXPECT_EQ(at<double>(s, 216), 1.0);
        EXPECT_EQ(at<double>(s, 224), 0.5);
        EXPECT_EQ(at<double>(s, 232), 0.5);
        EXPECT_EQ(at<double>(s, 240), 0.01);
        EXPECT_EQ(at<std::uint8_t>(s, 248), 0);
        EXPECT_EQ(at<std::uint8_t>(s, 249), 0);
        EXPECT_EQ(at<double>(s, 256), 0.0);
        EXPECT_EQ(at<std::uint8_t>(s, 272), 0);
        EXPECT_EQ(at<std::uint8_t>(s, 273), 0);
        EXPECT_EQ(at<std::uint8_t>(s, 920), 1);
        EXPECT_EQ(at<std::int32_t>(s, 924), 10);
        EXPECT_EQ(at<std::uint8_t>(s, 928), 1);
        EXPECT_EQ(at<std::int8_t>(s, 931), 0);
        EXPECT_EQ(at<std::int8_t>(s, 932), 0);
        EXPECT_EQ(at<std::int8_t>(s, 933), 0);
        EXPECT_EQ(at<std::uint8_t>(s, 936), 75);
        // Night colour in COLORREF order: red, green, blue, 0.
        EXPECT_EQ(at<std::uint8_t>(s, 940), 50);
        EXPECT_EQ(at<std::uint8_t>(s, 941), 70);
        EXPECT_EQ(at<std::uint8_t>(s, 942), 120);
        EXPECT_EQ(at<std::uint8_t>(s, 943), 0);
        // These bytes are read as signed: through uint8_t, -40 would come back as 216.
        EXPECT_EQ(at<std::int8_t>(s, 944), -40);
        EXPECT_EQ(at<std::int8_t>(s, 945), -30);
        EXPECT_EQ(at<std::int8_t>(s, 946), -20);
        EXPECT_EQ(at<std::int32_t>(s, 948), 90);
        EXPECT_EQ(at<std::int32_t>(s, 952), 120);
        EXPECT_EQ(at<std::int8_t>(s, 957), 0);
        EXPECT_EQ(at<std::uint8_t>(s, 958), 100);
        EXPECT_EQ(at<std::uint8_t>(s, 959), 0);
        EXPECT_EQ(at<std::uint32_t>(s, 960), 0u);
        // Read as one little-endian number, red is the lowest byte: FF, FF, then E1 = 14 * 16 + 1
        // = 225 for blue.
        EXPECT_EQ(at<std::uint32_t>(s, 964), 0x00E1FFFFu);  // red 255, green 255, blue 225
        EXPECT_EQ(at<std::uint8_t>(s, 968), 12);
        EXPECT_EQ(at<std::uint8_t>(s, 969), 70);
        EXPECT_EQ(at<std::uint8_t>(s, 970), 1);
        EXPECT_EQ(at<std::uint8_t>(s, 971), 0);
        EXPECT_EQ(at<std::uint8_t>(s, 972), 0);
        EXPECT_EQ(at<std::uint32_t>(s, 1232), 0u);
        EXPECT_EQ(at<std::uint8_t>(s, 1236), 50);
        EXPECT_EQ(at<std::int8_t>(s, 1237), 50);
        EXPECT_EQ(at<std::uint8_t>(s, 1238), 0);
        EXPECT_EQ(at<std::int8_t>(s, 1239), 30);
        EXPECT_TRUE(hasKnownLayout(s));
    }
}

TEST(ViewSettings, DefaultsDifferOnlyWhereTheOutputsNeedIt) {
    // One row per record. The screensaver differs from the wallpaper in projection, view mode, Sun
    // longitude and stars; the map preview differs from it by having its effects at 0.
    struct Expected {
        ViewSettings record;
        int projection, viewMode;
        double sunLongitudeOffset;
        int urban, sunlight, night, nightLights, clouds, stars;
    } cases[] = {
        {defaultOutputSettings(OUTPUT_WALLPAPER), 1, 0, 0.0, 50, 50, 1, 50, 1, 0},
        {defaultOutputSettings(OUTPUT_SCREENSAVER), 0, 1, std::numbers::pi / 2, 50, 50, 1, 50, 1, 1},
        {defaultMapPreviewSettings(), 1, 0, 0.0, 0, 0, 0, 0, 0, 0},
    };
    for (const Expected& e : cases) {
        // Labels failures with projection and view mode as digits. Wallpaper and map preview both
        // give 10, the screensaver gives 1.
        SCOPED_TRACE(e.projection * 10 + e.viewMode);
        EXPECT_EQ(at<std::uint8_t>(e.record, 250), e.projection);
        EXPECT_EQ(at<std::uint8_t>(e.record, 251), e.viewMode);
        EXPECT_DOUBLE_EQ(at<double>(e.record, 264), e.sunLongitudeOffset);
        EXPECT_EQ(at<std::uint8_t>(e.record, 929), e.urban);
        EXPECT_EQ(at<std::uint8_t>(e.record, 930), e.sunlight);
        EXPECT_EQ(at<std::uint8_t>(e.record, 934), e.night);
        EXPECT_EQ(at<std::uint8_t>(e.record, 935), e.nightLights);
        EXPECT_EQ(at<std::uint8_t>(e.record, 956), e.clouds);
        EXPECT_EQ(at<std::uint8_t>(e.record, 1230), e.stars);
    }
}

TEST(ViewSettings, AFullCityListEndsWhereTheBackgroundFlagBegins) {
    ViewSettings s = defaultOutputSettings(OUTPUT_WALLPAPER);
    // Sets each bit of the list, so an overlap with the flag behind it would make that flag
    // non-zero.
    for (int i = 0; i < kCityListCapacity; ++i) s.cityList[i] = 0xFFFF;
    s.cityCount = kCityListCapacity;
    EXPECT_EQ(at<std::uint8_t>(s, 1230), 0);
    // The last of 128 entries sits at 974 + 254 = 1228 and takes bytes 1228 and 1229, so the flag
    // can follow at 1230.
    EXPECT_EQ(at<std::uint16_t>(s, 974 + 127 * 2), 0xFFFF);
}

TEST(ViewSettings, OnlyVersionsThatTruncateToTwoAreKnown) {
    // Truncation decides, not rounding: 2.99 becomes 2 and is known, 1.99 becomes 1 and is not.
    // NaN has no integer value and must be turned down as well.
    struct Case {
        float version;
        bool known;
    } cases[] = {{2.0f, true},  {2.1f, true},   {2.99f, true}, {1.99f, false},
                 {3.0f, false}, {-2.0f, false}, {0.0f, false}, {NAN, false}};
    for (const Case& c : cases) {
        ViewSettings s = defaultOutputSettings(OUTPUT_WALLPAPER);
        s.version = c.version;
        EXPECT_EQ(hasKnownLayout(s), c.known) << c.version;
    }
}

TEST(ProgramOptions, DefaultsAndRegistryNames) {
    ProgramOptions options;
    // Rows follow the order of kProgramOptionFields, since the two are compared index by index.
    struct Expected {
        const char* name;
        int value;
    } expected[] = {{"UseIdle", 1},  {"TimeBias", 0}, {"TransMove", 0}, {"ShowOld", 1},
                    {"TrayIcon", 1}, {"MultiMon", 0}, {"CloudsMode", 0}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_STREQ(kProgramOptionFields[i].registryName, expected[i].name);
        // The table holds pointers to members, so a name tied to a field with a different default
        // fails here.
        EXPECT_EQ(options.*kProgramOptionFields[i].field, expected[i].value) << expected[i].name;
    }
}
