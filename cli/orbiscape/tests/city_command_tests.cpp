/*
 * Runs the city command inside the test process on small tables of countries and cities, and
 * compares its exit code and standard output. Each test builds its tables in a folder, and the
 * helper points the command at that folder with --data. The codes told apart are 0 for success, 1
 * for a search without a match, an unknown city or a picture that is not there, and 2 for a
 * command line that cannot be used.
 */
#include "cli/orbiscape/city_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "globe/cities/tests/city_fixture.h"
#include "globe/cities/tests/time_zone_guard.h"

namespace {

using testing_support::CityTables;

// The third field is hours ahead of UTC: 5.5 turns 10:07 into 15:37 for Mumbai. The German row has
// to give one hour in January and two in July.
const char* const kCountries = "7;India;5.5;0\n9;Germany;1;1;L00003;L00010\n";
// Longitude stands before latitude, and the third field is the number of the country.
const char* const kCities = "1;Mumbai;7;72.85;19.01\n3;Berlin;9;13.4;52.52\n";
const char* const kCityData = "40;Bernau bei Berlin;9;13.6;52.7\n";

struct CommandRun {
    int code;
    std::string out;
};

// Takes the arguments by value because it adds to them. The pointers are collected only after the
// last addition, since a growing vector moves its strings and would leave them dangling.
CommandRun run(const CityTables& tables, std::vector<std::string> args) {
    args.insert(args.begin(), "city");
    args.push_back("--data");
    args.push_back(tables.folder().dir());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int code = runCityCommand(static_cast<int>(argv.size()), argv.data());
    std::string out = testing::internal::GetCapturedStdout();
    // The text is dropped, but the capture must be ended, or the next run could not start its own.
    testing::internal::GetCapturedStderr();
    return {code, out};
}

TEST(CityCommand, FindListsNumberedMatchesFromBothFiles) {
    CityTables tables(kCountries, kCities, kCityData);
    // The search ignores case and finds a name inside a longer one; numbers are padded to five
    // columns.
    CommandRun r = run(tables, {"find", "BERLIN"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "    3  Berlin, Germany\n   40  Bernau bei Berlin, Germany\n");
    EXPECT_EQ(run(tables, {"find", "Paris"}).code, 1);
}

TEST(CityCommand, LabelAtAGivenTimeWithBias) {
    testing_support::TimeZoneGuard zone("UTC0");
    CityTables tables(kCountries, kCities, kCityData);
    // The bias is in minutes: 60 moves 15:37 to 16:37. Seconds are cut off, not rounded, so
    // 10:07:30 in July gives 12:07. A failing command must print nothing to standard output.
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* out;
    } cases[] = {
        {{"label", "1", "--time", "2027-01-15T10:07"}, 0, "Mumbai\n15:37\n"},
        {{"label", "1", "--time", "2027-01-15T10:07", "--bias", "60"}, 0, "Mumbai\n16:37\n"},
        {{"label", "3", "--time", "2027-07-15T10:07:30"}, 0, "Berlin\n12:07\n"},
        {{"label", "3", "--time", "1800000000"}, 0, "Berlin\n09:00\n"},  // 2027-01-15 08:00 UTC
        {{"label", "99", "--time", "0"}, 1, ""},
        {{"label", "70000"}, 2, ""},
        {{"label", "1", "--bias", "2000"}, 2, ""},
        {{"label", "1", "--time", "2027-13-01T00:00"}, 2, ""},
        {{"label", "1", "--time"}, 2, ""},
        {{"label"}, 2, ""},
        {{"find", "x", "--bias", "5"}, 2, ""},
        {{"frobnicate", "x"}, 2, ""},
    };
    for (const auto& c : cases) {
        CommandRun r = run(tables, c.args);
        EXPECT_EQ(r.code, c.code) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "");
        EXPECT_EQ(r.out, c.out);
    }
    // Without --time the clock decides what is printed, so only the length, 13 characters, can be
    // compared.
    CommandRun now = run(tables, {"label", "1"});
    EXPECT_EQ(now.code, 0);
    EXPECT_EQ(now.out.size(), std::string("Mumbai\nhh:mm\n").size());
}

TEST(CityCommand, DrawLabelsAFlatMapPicture) {
    CityTables tables(kCountries, kCities, kCityData);
    // A 100 x 50 grey picture of the whole Earth.
    std::string bmp(54 + 300 * 50, '\x80');
    // Little-endian fields: pixels from byte 54, 100 columns, 50 rows, one plane, 24 bits. The
    // positive height means that the bottom row is stored first. A row takes 300 bytes, a multiple
    // of four, so it needs no padding.
    const unsigned char header[54] = {'B', 'M', 0, 0,   0, 0, 0, 0,  0, 0, 54, 0, 0, 0,  40,
                                      0,   0,   0, 100, 0, 0, 0, 50, 0, 0, 0,  1, 0, 24, 0};
    bmp.replace(0, 54, reinterpret_cast<const char*>(header), 54);
    tables.folder().write("earth.bmp", bmp);
    const std::string picture = tables.folder().file("earth.bmp");
    EXPECT_EQ(run(tables, {"draw", picture, "3", "1"}).code, 0);
    const std::string drawn = tables.folder().read("earth.bmp");
    ASSERT_EQ(drawn.size(), bmp.size());
    // Berlin, 13.4 E 52.52 N: column 53, row 10 from the top; its marker's tip is black.
    const std::size_t tip = 54 + 300 * (49 - 10) + 3 * 53;
    // Row 10 from the top is stored row 39, so the tip lies at 54 + 11700 + 159 = 11913. Three
    // zero bytes are one black pixel.
    EXPECT_EQ(drawn.substr(tip, 3), std::string(3, '\0'));
    EXPECT_EQ(run(tables, {"draw", picture, "3", "99"}).code, 1);  // the last city is unknown
    EXPECT_EQ(run(tables, {"draw", tables.folder().file("none.bmp"), "1"}).code, 1);
    EXPECT_EQ(run(tables, {"draw", picture, "x"}).code, 2);
    EXPECT_EQ(run(tables, {"draw", picture}).code, 2);
}

}  // namespace
