/*
 * Tests the six-character day rules in both directions: kwddmmDay turns a rule into a date, and
 * deriveZoneRule finds the rules that describe a zone's changes. The zones come from POSIX rules
 * or from a built TZif file whose dates fit no weekday rule.
 */
#include "tools/city_tables/zone_rule.h"

#include <gtest/gtest.h>

#include "tools/city_tables/tests/tzif_builder.h"

namespace {

// A rule is kind, weekday, two-digit day and two-digit month: F52303 is the first Friday on or
// after 23 March, 200103 the second Sunday of March.
TEST(KwddmmDay, EvaluatesEachKind) {
    struct Case {
        const char* rule;
        int year, month, day;
    } cases[] = {
        {"L00310", 2027, 10, 31}, {"L00303", 2027, 3, 28}, {"200103", 2027, 3, 14}, {"O00104", 2027, 4, 1},
        {"F52303", 2027, 3, 26},  {"100111", 2027, 11, 7}, {"L20002", 2028, 2, 29}, {"L20002", 2027, 2, 23},
    };
    for (const auto& c : cases) EXPECT_EQ(kwddmmDay(c.rule, c.year), daysFromCivil(c.year, c.month, c.day)) << c.rule;
    for (const char* bad : {"", "L0031", "L00313", "X00310", "L90310"}) EXPECT_EQ(kwddmmDay(bad, 2027), -1) << bad;
}

struct DerivedCase {
    const char* posix;
    // Hours east of UTC of the lower offset of the year, even where the POSIX rule calls the
    // higher one standard.
    double offset;
    bool daylight;
    const char* start;
    const char* end;
    bool approximate;
};

TEST(DeriveZoneRule, WeekdayRulesFromTheZoneChanges) {
    // The fourth Thursday is the 22nd to 28th, so hour 26 of it is a Friday from the 23rd to 29th,
    // hence F52303. The last row has exact days but moves clocks by 30 minutes, which alone makes
    // it approximate.
    const DerivedCase cases[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1, true, "L00003", "L00010", false},
        {"EST5EDT,M3.2.0,M11.1.0", -5, true, "200103", "100111", false},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", 10, true, "100110", "100104", false},
        {"IST-2IDT,M3.4.4/26,M10.5.0", 2, true, "F52303", "L00010", false},  // the Friday before the last Sunday
        {"IST-1GMT0,M10.5.0,M3.5.0/1", 0, true, "L00003", "L00010", false},  // negative saving: winter is standard
        // The Saturday before the last Sunday, which is not always the last Saturday.
        {"<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", -3, true, "F62403", "F62410", false},
        {"<+0545>-5:45", 5.75, false, "", "", false},
        {"<-0330>3:30", -3.5, false, "", "", false},
        {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", 10.5, true, "100110", "100104", true},
    };
    for (const auto& c : cases) {
        TimeZone zone;
        ASSERT_TRUE(zone.loadPosixRule(c.posix)) << c.posix;
        ZoneRule rule = deriveZoneRule(zone, 2027);
        EXPECT_DOUBLE_EQ(rule.offsetHours, c.offset) << c.posix;
        EXPECT_EQ(rule.daylight, c.daylight) << c.posix;
        EXPECT_EQ(rule.startRule, c.start) << c.posix;
        EXPECT_EQ(rule.endRule, c.end) << c.posix;
        EXPECT_EQ(!rule.approximation.empty(), c.approximate) << c.posix << ": " << rule.approximation;
    }
}

// The 2028 and 2029 transitions matter: a weekday rule is only rejected by a later year that
// contradicts it. The first Sunday of February fits 7 February 2027 but not 23 January 2028.
TEST(DeriveZoneRule, LunarCalendarChangesBecomeThisYearsDates) {
    auto utc = [](int y, int m, int d, int h) { return daysFromCivil(y, m, d) * 86400 + h * 3600; };
    // Clocks go back an hour for a month around Ramadan, on dates no weekday rule reproduces.
    const std::string bytes = testing_support::buildTzif({utc(2027, 2, 7, 2), utc(2027, 3, 14, 2), utc(2028, 1, 23, 2),
                                                          utc(2028, 3, 5, 2), utc(2029, 1, 14, 2), utc(2029, 2, 18, 2)},
                                                         {1, 0, 1, 0, 1, 0}, {{3600, false}, {0, true}}, "<+01>-1");
    TimeZone zone;
    std::string error;
    ASSERT_TRUE(zone.loadTzif(bytes, error)) << error;
    ZoneRule rule = deriveZoneRule(zone, 2027);
    // With the lower offset as standard, the return in March is the start and the drop in February
    // the end, although it comes first.
    EXPECT_DOUBLE_EQ(rule.offsetHours, 0);
    EXPECT_TRUE(rule.daylight);
    EXPECT_EQ(rule.startRule, "O01403");  // back to +01 on 14 March
    EXPECT_EQ(rule.endRule, "O00702");
    EXPECT_NE(rule.approximation.find("no weekday rule"), std::string::npos);

    ZoneRule later = deriveZoneRule(zone, 2031);  // past the transitions: +01 all year
    EXPECT_DOUBLE_EQ(later.offsetHours, 1);
    EXPECT_FALSE(later.daylight);
}

}  // namespace
