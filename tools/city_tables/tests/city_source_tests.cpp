/*
 * Feeds literal JSON to the city parser and literal text to the encoding helpers, and compares
 * what comes back. The cases cover what is kept, what is left out without an error, and what must
 * be refused. No test needs a data file or the result of another test.
 */
#include "tools/city_tables/city_source.h"

#include <gtest/gtest.h>

#include "tools/city_tables/text_encoding.h"

namespace {

TEST(CitySource, ReadsTheFieldsItNeedsAndSkipsTheRest) {
    const std::string json = R"([
      {"city": "S\u00e3o Paulo", "city_ascii": "Sao Paulo", "lat": -23.55, "lng": -46.62, "pop": 14433147.5,
       "country": "Brazil", "iso2": "BR", "iso3": "BRA", "province": "S\"P\"", "timezone": "America/Sao_Paulo",
       "extra": {"nested": [1, 2, {"deep": null}], "flag": true}},
      {"city": "No Zone", "lat": 1, "lng": 2, "pop": 5},
      {"city": "Emoji \ud83c\udf0d", "lat": 0, "lng": 0, "pop": null, "timezone": "Etc/UTC", "iso2": "XX"},
      {}
    ])";
    std::vector<SourceCity> cities;
    std::string error;
    ASSERT_TRUE(parseCitySource(json, cities, error)) << error;
    // The entry without timezone and iso2 and the empty object are left out, yet the parse as a
    // whole succeeds.
    ASSERT_EQ(cities.size(), 2u);
    EXPECT_EQ(cities[0].name, "S\xC3\xA3o Paulo");
    EXPECT_EQ(cities[0].asciiName, "Sao Paulo");
    EXPECT_EQ(cities[0].iso2, "BR");
    EXPECT_EQ(cities[0].timeZone, "America/Sao_Paulo");
    EXPECT_DOUBLE_EQ(cities[0].latitude, -23.55);
    EXPECT_DOUBLE_EQ(cities[0].longitude, -46.62);
    EXPECT_DOUBLE_EQ(cities[0].population, 14433147.5);
    // The surrogate pair d83c df0d has to be joined into U+1F30D and written as one four-byte
    // sequence.
    EXPECT_EQ(cities[1].name, "Emoji \xF0\x9F\x8C\x8D");
    // A null population counts as 0 and does not drop the city.
    EXPECT_DOUBLE_EQ(cities[1].population, 0);
}

TEST(CitySource, MalformedInputIsRefusedWithoutHarm) {
    const char* bad[] = {
        "",
        "{}",
        "[",
        "[{",
        "[{\"city\"",
        "[{\"city\":",
        "[{\"city\":\"x",
        "[{\"city\":\"x\"",
        "[{\"city\":\"x\",}]",
        "[1]",
        "[{\"lat\": -}]",
        "[{\"city\":\"\\u12\"}]",
        "[{\"a\":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
        "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]}]",
        "[{\"city\":\"x\"} {\"city\":\"y\"}]",
    };
    for (const char* text : bad) {
        // A fresh error string for each text keeps a message left by one case from satisfying the
        // next.
        std::vector<SourceCity> cities;
        std::string error;
        EXPECT_FALSE(parseCitySource(text, cities, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(TextEncoding, NamesBecomeWindows1252OrAreRefused) {
    struct Case {
        // The d of the fourth row is spelled \x64 because a plain d after \xB3 would be read as
        // another digit of that escape.
        const char* utf8;
        bool ok;
        const char* cp1252;
    } cases[] = {
        {"Paris", true, "Paris"},
        {"Krak\xC3\xB3w", true, "Krak\xF3w"},
        {"\xE2\x82\xAC and \xC5\x92", true, "\x80 and \x8C"},
        {"\xC5\x81\xC3\xB3\x64\xC5\xBA", false, ""},  // Polish L with stroke is not in the set
        {"\xE5\x8C\x97\xE4\xBA\xAC", false, ""},
        {"broken \xC3", false, ""},
        {"\xC3\x28", false, ""},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(toWindows1252(c.utf8, out), c.ok) << c.utf8;
        if (c.ok) {
            EXPECT_EQ(out, c.cp1252);
        }
    }
    // The semicolon turns into a comma, the tab and byte 1 vanish, and the outer blanks are
    // trimmed.
    EXPECT_EQ(cleanTableText("  a;b\tc\x01 "), "a,bc");
    EXPECT_EQ(cleanTableText(std::string(150, 'x')).size(), 100u);
    EXPECT_EQ(cleanTableText("   "), "");
}

}  // namespace
