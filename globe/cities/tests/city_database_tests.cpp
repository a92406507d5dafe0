/*
 * Checks the city tables from the bottom up: splitting lines into fields, reading numbers within a
 * range, finding a city and its country, and building label texts and dialog lists from them. Most
 * tests write small table files through CityTables and pass their paths to the function under
 * test. Results are codes: 0 for success, -1 for no such record or no further line, 1 for a file
 * that cannot be read, and 2 for a line that is too long. Tests that format local times fix the
 * time zone first, since daylight-saving changes depend on the computer's zone.
 */
#include "globe/cities/city_database.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "globe/cities/tests/city_fixture.h"
#include "globe/cities/tests/time_zone_guard.h"
#include "globe/engine/view_settings.h"
#include "platform/crt_random.h"

using testing_support::CityTables;
using testing_support::TempFolder;
using testing_support::TimeZoneGuard;
using testing_support::utcSeconds;

namespace {

// Mixes both line ends, blank lines, a comment and a row without an offset. Russia has four rows,
// one in lower case, to test folding by name. Chile's start rule means the first Sunday from 1
// September and its end rule the first Sunday from 1 April, so its period runs across New Year.
const char* const kCountries =
    "# number;name;offset;dst;start;end\r\n"
    "7;India;5.5;0\r\n"
    "8;Canada;-3.5;0\r\n"
    "9;Germany;1;1;L00303;L00310\r\n"
    "10;Nowhere\r\n"
    "11;Chile;-4;1;100109;100104\r\n"
    "12;Rules but flag off;2;0;L00303;L00310\r\n"
    "\r\n\r\n"
    "100;Russia;3;0\n101;Russia;5;0\n102;russia;7;0\n103;Russia;12;0\n"
    "20;Nigeria;1;0\n21;Niger;1;0\n";

// Holds the awkward rows: 65535 appears only in a comment, 17 has an empty name that hides the
// fields behind it, and 4 belongs to the country without an offset.
const char* const kCities =
    "1;Mumbai;7;72.85;19.01\n"
    "2;St. John's;8;-52.7;47.56\n"
    "3;Berlin;9;13.4;52.52\n"
    "#65535;Comment;9;0;0\n"
    "4;Nowhere City;10;0;0\n"
    "17;;3;2.35;48.86\n"
    "5;Santiago;11;-70.6;-33.4\n"
    "6;Athens;12;23.7;37.9\n";

// Repeats number 3 from the other table and the name Moscow in lower case, and ends without a line
// end, so the last record must be accepted without one.
const char* const kCityData =
    "40;Moscow;100;37.6;55.75\n"
    "41;Novosibirsk;102;82.9;55.0\n"
    "42;moscow;101;0;0\n"
    "43;Vladivostok;103;131.9;43.1\n"
    "3;Berlin Twin;9;0;0\n"
    "65535;Last;9;1;2";

// Formats one label as a string that the tables of cases can compare directly; a failure becomes
// its code in angle brackets, such as "<-1>".
std::string label(const CityTables& tables, std::uint16_t number, unsigned flags, long long now, int* code = nullptr) {
    char out[kCityLabelCapacity];
    // Filling the buffer first keeps a missing terminator from going unnoticed behind leftover
    // zeros.
    std::memset(out, 'x', sizeof out);
    int result = formatCityLabelAt(tables.files(), number, out, flags, now);
    if (code) *code = result;
    return result == 0 ? std::string(out) : std::string("<") + std::to_string(result) + ">";
}

TEST(TextFields, PresenceFollowsTheFirstEmptyField) {
    TempFolder folder;
    folder.write("t.txt", "a;12;-3.5;;9\n#5;6\n;7;8\n 42x;  2.5e1\n");
    TextTable table;
    char line[kLineCapacity];
    ASSERT_EQ(loadTextTable(table, folder.file("t.txt").c_str(), nullptr, line), 0);
    EXPECT_STREQ(fieldText(line, 0), "a");
    EXPECT_EQ(fieldInt(line, 1), 12u);
    EXPECT_DOUBLE_EQ(fieldReal(line, 2), -3.5);
    EXPECT_EQ(fieldText(line, 3), nullptr);       // empty field
    EXPECT_EQ(fieldInt(line, 4), kFieldMissing);  // hidden behind it
    EXPECT_EQ(fieldText(line, -1), nullptr);
    ASSERT_EQ(nextRecordLine(table, line), 0);
    EXPECT_EQ(fieldInt(line, 0), kFieldMissing);  // comment
    EXPECT_EQ(fieldInt(line, 1), kFieldMissing);
    ASSERT_EQ(nextRecordLine(table, line), 0);
    EXPECT_EQ(fieldInt(line, 1), kFieldMissing);  // empty field 0
    ASSERT_EQ(nextRecordLine(table, line), 0);
    EXPECT_EQ(fieldInt(line, 0), 42u);  // strtoul stops at the first stranger
    EXPECT_DOUBLE_EQ(fieldReal(line, 1), 25.0);
    EXPECT_EQ(fieldText(line, 2), nullptr);  // nothing left over from the longer lines before
    EXPECT_EQ(nextRecordLine(table, line), -1);
}

TEST(TextTableLines, LongLineEndsTheTable) {
    TempFolder folder;
    // Two characters for the number and separator plus 257 make 259, the longest line accepted
    // here; one more gives code 2.
    std::string fits = "1;" + std::string(257, 'a');     // 259 characters
    std::string tooLong = "2;" + std::string(258, 'b');  // 260 characters
    folder.write("t.txt", fits + "\n" + tooLong + "\n3;after\n");
    TextTable table;
    char line[kLineCapacity];
    ASSERT_EQ(loadTextTable(table, folder.file("t.txt").c_str(), nullptr, line), 0);
    EXPECT_EQ(std::strlen(fieldText(line, 1)), 257u);
    EXPECT_EQ(nextRecordLine(table, line), 2);
    EXPECT_EQ(nextRecordLine(table, line), -1);  // nothing after it is used

    folder.write("first.txt", tooLong);
    // An overlong first line already fails the load, before any record is available.
    EXPECT_EQ(loadTextTable(table, folder.file("first.txt").c_str(), nullptr, line), 2);
    folder.write("empty.txt", "");
    EXPECT_EQ(loadTextTable(table, folder.file("empty.txt").c_str(), nullptr, line), -1);
    EXPECT_EQ(loadTextTable(table, folder.file("missing.txt").c_str(), nullptr, line), 1);
    // The second file is required once it is named: its absence gives 1 even though the first can
    // be opened.
    EXPECT_EQ(loadTextTable(table, folder.file("empty.txt").c_str(), folder.file("missing.txt").c_str(), line), 1);
}

// Tables of random bytes rich in separators, line ends and long lines: every
// line read stays inside the buffer and every field lies within the line.
TEST(TextTableLines, RandomTablesStayInsideTheLineBuffer) {
    TempFolder folder;
    // A fixed seed repeats the same tables on every run, so a failure can be reproduced.
    platform::CrtRandom random(8);
    const char alphabet[] = ";;;;\n\n\r#0123456789.- abcXYZ\xE9\x80";
    for (int round = 0; round < 200; ++round) {
        std::string bytes;
        const int length = random.next() % 1500;
        for (int i = 0; i < length; ++i) {
            // Now and then a run of 200 to 399 letters goes in, so some lines pass the
            // 259-character limit and others come close to it.
            if (random.next() % 97 == 0) bytes += std::string(200 + random.next() % 200, 'a');
            bytes += alphabet[random.next() % (sizeof alphabet - 1)];
        }
        folder.write("t.txt", bytes);
        folder.write("d.dat", bytes);
        TextTable table;
        // The 16 extra bytes keep their 0x5A pattern unless something writes beyond kLineCapacity.
        char line[kLineCapacity + 16];
        std::memset(line, 0x5A, sizeof line);
        int result = loadTextTable(table, folder.file("t.txt").c_str(), folder.file("d.dat").c_str(), line);
        // The cap ends the loop if a faulty reader keeps returning lines; it is well above the
        // number of lines such a table can hold.
        for (int lines = 0; result == 0 && lines < 5000; ++lines) {
            // Fields end at the first empty one, so 259 characters hold at most 130 of them: 130
            // letters and 129 separators. Asking for 140 goes past the last.
            for (int k = 0; k < 140; ++k) {
                const char* field = fieldText(line, k);
                if (!field) break;
                ASSERT_GE(field, line);
                ASSERT_LT(field + std::strlen(field), line + kLineCapacity);
                // The values do not matter here; the calls let the number parsers run over
                // arbitrary bytes.
                fieldInt(line, k);
                fieldReal(line, k);
            }
            result = nextRecordLine(table, line);
        }
        // Both files exist, so a table may end only by running out of lines or at a line that is
        // too long.
        ASSERT_TRUE(result == -1 || result == 2) << result;
        for (int i = kLineCapacity; i < kLineCapacity + 16; ++i) ASSERT_EQ(line[i], 0x5A) << "written past the buffer";
    }
}

TEST(CityData, ScramblingRoundTripsAndHidesTheText) {
    // The tail brings the text to more than 300 bytes, so i * (n - i) goes far beyond what one
    // byte holds.
    std::string plain = std::string(kCityData) + std::string(300, 'z');
    std::string once = testing_support::scrambled(plain);
    EXPECT_EQ(once.size(), plain.size());
    EXPECT_EQ(once.find("Moscow"), std::string::npos);
    // The XOR value depends only on position and length, so a second pass with the same length
    // restores the text.
    EXPECT_EQ(testing_support::scrambled(once), plain);
    // Byte i of n is XORed with i * (n - i) + K.
    std::string two = testing_support::scrambled("AB");
    EXPECT_EQ(static_cast<std::uint8_t>(two[0]), 'A' ^ kCityDataKey);
    // For the second of two bytes the product is 1 * (2 - 1) = 1, hence 1 plus the key; for the
    // first it is 0.
    EXPECT_EQ(static_cast<std::uint8_t>(two[1]), 'B' ^ static_cast<std::uint8_t>(1 + kCityDataKey));
}

TEST(FindCity, ReadsBothCityFilesAndTheCountry) {
    CityTables tables(kCountries, kCities, kCityData);
    char city[kLineCapacity], country[kLineCapacity];
    ASSERT_EQ(findCity(tables.files(), 41, city, country), 0);  // from the scrambled file
    EXPECT_STREQ(fieldText(city, 1), "Novosibirsk");
    // City 41 points to country 102, the row spelled in lower case, which shows that the lookup
    // goes by number and not by the folded name.
    EXPECT_STREQ(fieldText(country, 1), "russia");
    ASSERT_EQ(findCity(tables.files(), 3, city), 0);
    EXPECT_STREQ(fieldText(city, 1), "Berlin");           // "Cities.txt" first
    ASSERT_EQ(findCity(tables.files(), 65535, city), 0);  // never the comment line
    EXPECT_STREQ(fieldText(city, 1), "Last");
    EXPECT_EQ(findCity(tables.files(), 999, city, country), -1);
    // The record is found by its number alone; the missing name shows only when its fields are
    // read.
    EXPECT_EQ(findCity(tables.files(), 17, city), 0);
    EXPECT_EQ(fieldText(city, 1), nullptr);  // an empty name hides the rest
    EXPECT_EQ(fieldInt(city, 2), kFieldMissing);
    EXPECT_DOUBLE_EQ(fieldReal(city, 3), -1.0);
    EXPECT_DOUBLE_EQ(fieldReal(city, 4), -1.0);
    EXPECT_EQ(findCity(tables.files(), 17, city, country), -1);  // so it has no country
}

TEST(FindCity, MissingFilesMakeLookupsFail) {
    {
        CityTables tables(kCountries, kCities, "");
        char city[kLineCapacity];
        EXPECT_EQ(findCity(tables.files(), 1, city), 1);  // no "Cities.dat": no city table at all
    }
    {
        CityTables tables("", kCities, kCityData);
        char city[kLineCapacity], country[kLineCapacity];
        // The country table is opened only when the caller passes a buffer for the country, so the
        // city alone is still found.
        EXPECT_EQ(findCity(tables.files(), 1, city), 0);
        EXPECT_EQ(findCity(tables.files(), 1, city, country), 1);
    }
    {
        CityTables tables(kCountries, std::string("1;a\n2;") + std::string(300, 'x') + "\n3;c;7\n", "4;d;7\n");
        char city[kLineCapacity];
        EXPECT_EQ(findCity(tables.files(), 1, city), 0);
        EXPECT_EQ(findCity(tables.files(), 3, city), 2);  // the long line ends the whole city table
        EXPECT_EQ(findCity(tables.files(), 4, city), 2);
    }
}

TEST(FormatCityLabel, LocalTimeFromOffsetAndDaylightSaving) {
    // The daylight-saving rules are evaluated at midnight of the computer's zone, so the zone is
    // fixed to give the same changes on every machine.
    TimeZoneGuard zone("UTC0");
    CityTables tables(kCountries, kCities, kCityData);
    // In 2027 Berlin's rules give 28 March and 31 October, so January lies outside the period and
    // July inside it.
    const long long winter = utcSeconds(2027, 1, 15, 10, 7);
    const long long summer = utcSeconds(2027, 7, 15, 10, 7);
    struct Case {
        std::uint16_t city;
        unsigned flags;
        long long now;
        const char* text;
    } cases[] = {
        {1, 3, winter, "Mumbai\n15:37"},  // UTC + 5:30
        {1, 1, winter, "Mumbai"},
        {1, 2, winter, "15:37"},
        {1, 0, winter, ""},
        {2, 2, winter, "06:37"},  // UTC - 3:30, truncated toward zero
        {3, 2, winter, "11:07"},
        {3, 2, summer, "12:07"},
        {5, 2, winter, "07:07"},  // southern summer
        {5, 2, summer, "06:07"},
        {6, 2, summer, "12:07"},                        // rules without the flag do nothing
        {4, 3, winter, "Nowhere City\n09:07"},          // no offset field: -1 hour
        {2, 2, utcSeconds(2027, 1, 1, 2, 0), "22:30"},  // the day before
    };
    for (const auto& c : cases) EXPECT_EQ(label(tables, c.city, c.flags, c.now), c.text) << c.city << " " << c.flags;
    int code = 0;
    label(tables, 999, 3, winter, &code);
    EXPECT_EQ(code, -1);
}

// The caller adds "TimeBias" to the clock (cityClock, render_context.h); the
// label tells the time it is given.
TEST(FormatCityLabel, ABiasedClockShowsTheBiasedTime) {
    TimeZoneGuard zone("UTC0");
    CityTables tables(kCountries, kCities, kCityData);
    // Mumbai shows 15:37 for the plain time, so the added 3600 seconds must appear as exactly one
    // hour more.
    EXPECT_EQ(label(tables, 1, 2, utcSeconds(2027, 1, 15, 10, 7) + 60 * 60), "16:37");
}

TEST(CityLists, CountriesFoldTheirZonesIntoOneRange) {
    CityTables tables(kCountries, kCities, kCityData);
    CityList list;
    list.sorted = true;
    fillCountryList(tables.files(), list);
    std::string names;
    for (const auto& e : list.entries) names += e.text + "|";
    // Russia keeps the spelling of its first row, and Niger stays separate from Nigeria although
    // one name begins with the other.
    EXPECT_EQ(names, "Canada|Chile|Germany|India|Niger|Nigeria|Nowhere|Rules but flag off|Russia|");
    int russia = list.findExact("RUSSIA");
    ASSERT_GE(russia, 0);
    // The low 16 bits hold the first country number and the high 16 bits the last, so one list
    // entry covers zones 100 to 103.
    EXPECT_EQ(list.entries[russia].itemData, 100u | (103u << 16));
    EXPECT_EQ(list.entries[list.findExact("Niger")].itemData, 21u | (21u << 16));
    EXPECT_EQ(list.entries[list.findExact("India")].itemData, 7u | (7u << 16));
}

TEST(CityLists, CitiesOfARangeOncePerName) {
    CityTables tables(kCountries, kCities, kCityData);
    CityList list;
    fillCityList(tables.files(), list, 100, 103);
    // City 42, "moscow" in zone 101, is dropped because names are compared without regard to case;
    // number 40 came first and stays.
    ASSERT_EQ(list.entries.size(), 3u);
    EXPECT_EQ(list.entries[0].text, "Moscow");
    EXPECT_EQ(list.entries[0].itemData, 40u);
    EXPECT_EQ(list.entries[1].text, "Novosibirsk");
    EXPECT_EQ(list.entries[2].text, "Vladivostok");

    // Refilling replaces the earlier entries instead of adding to them.
    fillCityList(tables.files(), list, 7, 9);
    std::string names;
    for (const auto& e : list.entries) names += e.text + "|";
    // The unsorted list keeps file order, with the second table after the first. Berlin Twin is
    // listed despite sharing number 3, since only names count as duplicates.
    EXPECT_EQ(names, "Mumbai|St. John's|Berlin|Berlin Twin|Last|");
}

TEST(CityLists, SelectedCitiesNameTheirCountry) {
    CityTables tables(kCountries, kCities, kCityData);
    const std::uint16_t numbers[] = {3, 999, 41, 17};
    CityList list;
    fillSelectedCities(tables.files(), list, numbers, 4);
    // Number 999 does not exist and 17 has no readable country, so both are left out; the other
    // two keep the order in which they were given.
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].text, "Berlin, Germany");
    EXPECT_EQ(list.entries[0].itemData, 3u);
    EXPECT_EQ(list.entries[1].text, "Novosibirsk, russia");
}

// A city that cannot be looked up because a table cannot be read stays the
// user's choice; one that a readable table lacks (999) is gone for good.
TEST(CityLists, OnlyCitiesOfUnreadableTablesAreKeptUnresolved) {
    const std::uint16_t numbers[] = {3, 999, 41};
    const struct Case {
        const char* name;
        const char* countries;
        const char* cities;
        const char* cityData;
        std::vector<std::uint16_t> kept;
    } cases[] = {
        {"readable tables", kCountries, kCities, kCityData, {}},
        {"no city tables", kCountries, "", "", {3, 999, 41}},
        {"no country table", "", kCities, kCityData, {3, 41}},
    };
    for (const Case& c : cases) {
        CityTables tables(c.countries, c.cities, c.cityData);
        EXPECT_EQ(unreadableCities(tables.files(), numbers, 3), c.kept) << c.name;
    }
}

}  // namespace

// Every number of a table line is read with its range; a line with a number
// out of range, not finite or beyond any integer type is skipped as if it
// were not there, never cut or wrapped into something that looks valid.
TEST(TextFields, NumbersAreReadWithTheirRanges) {
    struct Case {
        const char* text;
        bool integerInRange;  // 0..65535
        bool realInRange;     // -24..24
    } cases[] = {
        {"7", true, true},
        {" 12abc", true, true},
        {"-3.5", false, true},
        {"65535", true, false},
        {"65536", false, false},
        {"-1", false, true},
        {"99999999999999999999", false, false},
        {"-99999999999999999999", false, false},
        {"1e308", true, false},
        {"NaN", false, false},
        {"inf", false, false},
        {"-infinity", false, false},
        {"abc", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        char line[kLineCapacity] = {};
        // Puts a terminator between the two fields, as in a loaded line where separators have been
        // replaced, so the text under test is field 1.
        std::snprintf(line, sizeof line, "x%c%s", '\0', c.text);
        // 42 marks the outputs: a refused number must leave them untouched.
        std::int64_t integer = 42;
        double real = 42;
        EXPECT_EQ(fieldIntInRange(line, 1, 0, 65535, integer), c.integerInRange) << c.text;
        // The two readers differ on the same text: "1e308" is 1 as an integer, because reading
        // stops at the letter, but far beyond 24 as a real. "-3.5" is the opposite case.
        EXPECT_EQ(fieldRealInRange(line, 1, -24, 24, real), c.realInRange) << c.text;
        if (!c.integerInRange) {
            EXPECT_EQ(integer, 42) << c.text;
        }
        if (!c.realInRange) {
            EXPECT_EQ(real, 42) << c.text;
        }
    }
}

TEST(FindCity, LinesWithNumbersOutOfRangeAreSkipped) {
    TimeZoneGuard zone("UTC0");
    // The numbers 65573 and -65499 both become 37 when cut to 16 bits, and their offset of 9 would
    // give 19:07 where the good row gives 12:07.
    const char* const countries =
        "30;Not a number;NaN;0\n"
        "31;Infinite;inf;0\n"
        "32;Far;1e308;0\n"
        "33;Huge;99999999999999999999;0\n"
        "34;A day ahead;25;0\n"
        "35;Flag beyond 32 bits;1;99999999999999999999;L00303;L00310\n"
        "65573;Wraps to 37;9;0\n"
        "37;Good;2;0\n"
        "-65499;Wraps to 37 too;9;0\n";
    // Cities 50 to 55 are sound rows that point to bad countries, while 60 to 63 are bad
    // themselves. 65537 and -1 would turn into 1 and 65535 if cut to 16 bits.
    const char* const cities =
        "50;C30;30;0;0\n51;C31;31;0;0\n52;C32;32;0;0\n53;C33;33;0;0\n54;C34;34;0;0\n55;C35;35;0;0\n"
        "57;Good city;37;10;20\n"
        "60;Bad longitude;37;1e308;0\n"
        "61;Bad latitude;37;0;nan\n"
        "62;Bad country;99999999999999999999;0;0\n"
        "63;Country wraps;65573;0;0\n"
        "65537;Wraps to 1;37;0;0\n"
        "-1;Wraps to 65535;37;0;0\n";
    CityTables tables(countries, cities, "70;Data city;37;0;0\n");
    const long long winter = utcSeconds(2027, 1, 15, 10, 7);
    struct Case {
        std::uint16_t city;
        const char* label;
    } cases[] = {
        {50, "<-1>"}, {51, "<-1>"}, {52, "<-1>"}, {53, "<-1>"}, {54, "<-1>"}, {55, "<-1>"},    {57, "12:07"},
        {60, "<-1>"}, {61, "<-1>"}, {62, "<-1>"}, {63, "<-1>"}, {1, "<-1>"},  {65535, "<-1>"}, {70, "12:07"},
    };
    // The expected "<-1>" means that a skipped row looks like a missing one; it is not reported as
    // a file error.
    for (const Case& c : cases) EXPECT_EQ(label(tables, c.city, 2, winter), c.label) << c.city;

    CityList list;
    list.sorted = true;
    fillCountryList(tables.files(), list);
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_EQ(list.entries[0].text, "Good");
    fillCityList(tables.files(), list, 0, 65535);
    std::string names;
    for (const auto& e : list.entries) names += e.text + "|";
    // The cities of skipped countries still appear, since this list checks only the city's own row
    // and the number range. The names are sorted because the flag set above stays on.
    EXPECT_EQ(names, "C30|C31|C32|C33|C34|C35|Data city|Good city|");
}
