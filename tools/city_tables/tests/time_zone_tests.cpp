/*
 * Exercises the time-zone code from the parsing of POSIX rules, through the day a rule names in a
 * year, to the offsets and changes of a loaded zone. Zones come from a rule alone, from bytes put
 * together by buildTzif, or from the system database where there is one. Expected instants are
 * written as UTC dates and turned into seconds since 1970.
 */
#include "tools/city_tables/time_zone.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tools/city_tables/tests/tzif_builder.h"

namespace {

long long utc(int y, int m, int d, int h = 0, int min = 0, int s = 0) {
    return daysFromCivil(y, m, d) * 86400 + h * 3600 + min * 60 + s;
}

TEST(PosixZoneRule, ParsesTheFormsOfTheDatabaseFooters) {
    PosixZoneRule r;
    // POSIX offsets count westwards, so CET-1 is +3600. CEST has no offset of its own and gets one
    // hour more, and a date without a time means 02:00.
    ASSERT_TRUE(parsePosixZoneRule("CET-1CEST,M3.5.0,M10.5.0/3", r));
    EXPECT_EQ(r.standardOffset, 3600);
    EXPECT_TRUE(r.hasDaylight);
    EXPECT_EQ(r.daylightOffset, 7200);
    EXPECT_EQ(r.start.month, 3);
    EXPECT_EQ(r.start.week, 5);
    EXPECT_EQ(r.start.time, 7200);
    EXPECT_EQ(r.end.time, 10800);

    ASSERT_TRUE(parsePosixZoneRule("<+0545>-5:45", r));
    EXPECT_EQ(r.standardOffset, 5 * 3600 + 45 * 60);
    // The same r held daylight saving from the parse before, so this also shows that parsing
    // starts from a blank rule.
    EXPECT_FALSE(r.hasDaylight);

    ASSERT_TRUE(parsePosixZoneRule("IST-2IDT,M3.4.4/26,M10.5.0", r));
    // Hour 26 is 02:00 on the day after the Thursday; the -1 in the next rule is 23:00 on the day
    // before the Sunday.
    EXPECT_EQ(r.start.time, 26 * 3600);
    ASSERT_TRUE(parsePosixZoneRule("<-02>2<-01>,M3.5.0/-1,M10.5.0/0", r));
    EXPECT_EQ(r.standardOffset, -7200);
    EXPECT_EQ(r.daylightOffset, -3600);
    EXPECT_EQ(r.start.time, -3600);
    ASSERT_TRUE(parsePosixZoneRule("<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", r));
    EXPECT_EQ(r.daylightOffset - r.standardOffset, 1800);
    ASSERT_TRUE(parsePosixZoneRule("XXX3YYY,J60/1,300", r));
    EXPECT_EQ(r.start.kind, PosixRuleDate::JULIAN_NO_LEAP);
    EXPECT_EQ(r.end.kind, PosixRuleDate::JULIAN_ZERO);

    // Among these are a zone without an offset, a one-letter name, a missing second date and
    // numbers just out of range, such as month 13 or weekday 7.
    for (const char* bad : {"", "CET", "C-1", "CET-1CEST", "CET-1CEST,M13.1.0,M10.5.0", "CET-1CEST,M3.5.0",
                            "CET-1CEST,M3.6.0,M10.5.0", "CET-1CEST,M3.5.7,M10.5.0", "<+01-1", "CET-1CEST,J0,J400"})
        EXPECT_FALSE(parsePosixZoneRule(bad, r)) << bad;
}

TEST(PosixRuleDay, WeeksCountFromTheFirstAndFiveMeansLast) {
    PosixZoneRule r;
    ASSERT_TRUE(parsePosixZoneRule("EST5EDT,M3.2.0,M11.1.0", r));
    EXPECT_EQ(posixRuleDay(r.start, 2027), daysFromCivil(2027, 3, 14));
    EXPECT_EQ(posixRuleDay(r.end, 2027), daysFromCivil(2027, 11, 7));
    ASSERT_TRUE(parsePosixZoneRule("AAA0BBB,M2.5.2,J60", r));
    EXPECT_EQ(posixRuleDay(r.start, 2028), daysFromCivil(2028, 2, 29));  // the last Tuesday
    EXPECT_EQ(posixRuleDay(r.end, 2028), daysFromCivil(2028, 3, 1));     // J60 skips the leap day
}

TEST(TimeZone, FooterRulesGiveTheOffsetAroundEachChange) {
    TimeZone berlin;
    ASSERT_TRUE(berlin.loadPosixRule("CET-1CEST,M3.5.0,M10.5.0/3"));
    // The start is 02:00 on the standard clock and the end 03:00 on the daylight clock, so both
    // fall at 01:00 UTC.
    EXPECT_EQ(berlin.offsetAt(utc(2027, 3, 28, 0, 59, 59)), 3600);
    EXPECT_EQ(berlin.offsetAt(utc(2027, 3, 28, 1)), 7200);
    EXPECT_EQ(berlin.offsetAt(utc(2027, 10, 31, 0, 59, 59)), 7200);
    EXPECT_EQ(berlin.offsetAt(utc(2027, 10, 31, 1)), 3600);
    // In local time this is already 00:30 on 1 January 2028, so the change that decides it belongs
    // to the year before.
    EXPECT_EQ(berlin.offsetAt(utc(2027, 12, 31, 23, 30)), 3600);
    auto changes = berlin.changesBetween(utc(2027, 1, 1), utc(2028, 1, 1));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0], utc(2027, 3, 28, 1));
    EXPECT_EQ(changes[1], utc(2027, 10, 31, 1));

    // Daylight saving spans the new year here: within one calendar year the April end comes before
    // the October start.
    TimeZone sydney;
    ASSERT_TRUE(sydney.loadPosixRule("AEST-10AEDT,M10.1.0,M4.1.0/3"));
    EXPECT_EQ(sydney.offsetAt(utc(2027, 1, 1)), 11 * 3600);
    EXPECT_EQ(sydney.offsetAt(utc(2027, 6, 1)), 10 * 3600);
    EXPECT_EQ(sydney.offsetAt(utc(2027, 12, 31, 20)), 11 * 3600);
}

TEST(TimeZone, TzifTransitionsThenTheFooter) {
    using testing_support::buildTzif;
    // Type 0 is +01 and type 1 is UTC, so the zone drops to 0 in February and returns in March.
    const std::string bytes =
        buildTzif({utc(2027, 2, 7, 2), utc(2027, 3, 14, 2)}, {1, 0}, {{3600, false}, {0, true}}, "<+01>-1");
    TimeZone zone;
    std::string error;
    ASSERT_TRUE(zone.loadTzif(bytes, error)) << error;
    EXPECT_EQ(zone.offsetAt(utc(2027, 1, 1)), 3600);
    EXPECT_EQ(zone.offsetAt(utc(2027, 2, 7, 2)), 0);
    EXPECT_EQ(zone.offsetAt(utc(2027, 3, 14, 1, 59)), 0);
    EXPECT_EQ(zone.offsetAt(utc(2027, 3, 14, 2)), 3600);
    EXPECT_EQ(zone.offsetAt(utc(2040, 1, 1)), 3600);
    EXPECT_EQ(zone.changesBetween(utc(2027, 1, 1), utc(2028, 1, 1)).size(), 2u);

    // A prefix that only loses part of the footer still loads, so a message is required just where
    // loading fails.
    for (std::size_t cut = 0; cut + 1 < bytes.size(); ++cut) {
        TimeZone broken;
        std::string brokenError;
        if (!broken.loadTzif(bytes.substr(0, cut), brokenError)) {
            EXPECT_FALSE(brokenError.empty());
        }
    }
    std::string badIndex = bytes;
    // Header 44, version 1 data 7, second header 44 and two 8-byte times lead to byte 111. The
    // file has two types, so index 9 names none.
    badIndex[44 + 7 + 44 + 2 * 8] = 9;  // the first transition's type index
    EXPECT_FALSE(zone.loadTzif(badIndex, error));
}

TEST(TimeZone, SystemDatabaseAgreesWithKnownOffsets) {
    std::ifstream in("/usr/share/zoneinfo/Australia/Adelaide", std::ios::binary);
    if (!in) GTEST_SKIP() << "no system time-zone database";
    std::stringstream bytes;
    bytes << in.rdbuf();
    TimeZone adelaide;
    std::string error;
    ASSERT_TRUE(adelaide.loadTzif(bytes.str(), error)) << error;
    EXPECT_EQ(adelaide.offsetAt(utc(2027, 1, 15)), 10 * 3600 + 1800);
    EXPECT_EQ(adelaide.offsetAt(utc(2027, 7, 15)), 9 * 3600 + 1800);
    EXPECT_EQ(adelaide.offsetAt(utc(2045, 7, 15)), 9 * 3600 + 1800);  // past the transitions: the footer
    EXPECT_EQ(adelaide.offsetAt(utc(2045, 1, 15)), 10 * 3600 + 1800);
}

}  // namespace
