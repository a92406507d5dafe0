/*
 * Checks how six-character daylight saving rules turn into a moment in time, and whether saving is
 * active at a given second. Each test first fixes the C library's zone through TimeZoneGuard,
 * because transitions fall on local midnight, and builds its expected values with utcSeconds,
 * which does not depend on that zone.
 */
#include "globe/cities/dst_rules.h"

#include <gtest/gtest.h>

#include "globe/cities/tests/time_zone_guard.h"

using testing_support::TimeZoneGuard;
using testing_support::utcSeconds;

namespace {

struct TransitionCase {
    const char* rule;
    int month;
    int day;
};

// A rule reads as kind, weekday (0 is Sunday), two digits of day and two of month. Only the year
// of now counts; its 13:45 must not show in the result.
TEST(DstTransition, RulesLandOnTheirDayAtMidnightInUtcZone) {
    TimeZoneGuard zone("UTC0");
    const long long now = utcSeconds(2027, 6, 15, 13, 45);
    const TransitionCase cases[] = {
        {"L00310", 10, 31},  // last Sunday of October, the month's last day itself
        {"L60310", 10, 30},  // last Saturday of October
        {"200103", 3, 14},   // second Sunday on or after 1 March
        {"O00104", 4, 1},    // 1 April itself
        {"F00103", 3, 7},    // first Sunday on or after 1 March
        {"F00108", 8, 1},    // 1 August 2027 is a Sunday: that day
        {"100108", 8, 1},    // "1" behaves like "F"
        {"200108", 8, 8},   {"L00303", 3, 28},
        {"100110", 10, 3},  {"F12303", 3, 29},  // first Monday on or after 23 March
    };
    for (const auto& c : cases) EXPECT_EQ(dstTransitionAt(c.rule, now), utcSeconds(2027, c.month, c.day)) << c.rule;
}

// EST5 lies five hours behind UTC all year, so local midnight is 05:00 UTC in April and October
// alike.
TEST(DstTransition, MidnightIsTakenInTheComputersZone) {
    TimeZoneGuard zone("EST5");
    EXPECT_EQ(dstTransitionAt("O00104", utcSeconds(2027, 1, 2)), utcSeconds(2027, 4, 1, 5));
    EXPECT_EQ(dstTransitionAt("L00310", utcSeconds(2027, 1, 2)), utcSeconds(2027, 10, 31, 5));
}

// The year is that of now even when the transition is already past: the last minute of 2026 still
// gives October 2026.
TEST(DstTransition, YearComesFromNowAsUtc) {
    TimeZoneGuard zone("UTC0");
    EXPECT_EQ(dstTransitionAt("L00310", utcSeconds(2026, 12, 31, 23, 59)), utcSeconds(2026, 10, 25));
    EXPECT_EQ(dstTransitionAt("L00310", utcSeconds(2028, 1, 1)), utcSeconds(2028, 10, 29));
}

// February's length is shared state set by decideFebruaryLength, not worked out from now. With now
// still in 2028, deciding from 2027 moves the last Tuesday from the 29th to the 22nd.
TEST(DstTransition, LastWeekdayOfFebruaryFollowsTheDecidedLength) {
    TimeZoneGuard zone("UTC0");
    const long long now = utcSeconds(2028, 1, 10);
    decideFebruaryLength(now);
    EXPECT_EQ(decidedFebruaryLength(), 29);
    EXPECT_EQ(dstTransitionAt("L20002", now), utcSeconds(2028, 2, 29));
    decideFebruaryLength(utcSeconds(2027, 1, 10));
    EXPECT_EQ(decidedFebruaryLength(), 28);
    EXPECT_EQ(dstTransitionAt("L20002", now), utcSeconds(2028, 2, 22));
}

TEST(DstRule, MalformedRulesAreNeverActive) {
    TimeZoneGuard zone("UTC0");
    // Wrong lengths, unknown kinds, weekday 7, months 13 and 00, and characters that are not
    // digits. One bad rule of a pair is enough to make saving inactive.
    const char* bad[] = {"20103", "10110", "", "X00310", "000310", "L70310", "L00313", "L00300", "L0a310", "L 0310"};
    for (const char* rule : bad) {
        EXPECT_FALSE(isValidDstRule(rule)) << rule;
        EXPECT_EQ(dstTransitionAt(rule, utcSeconds(2027, 5, 1)), -1) << rule;
        EXPECT_FALSE(isDstActiveAt(rule, "L00310", utcSeconds(2027, 7, 1))) << rule;
        EXPECT_FALSE(isDstActiveAt("L00303", rule, utcSeconds(2027, 7, 1))) << rule;
    }
    EXPECT_FALSE(isValidDstRule(nullptr));
}

struct ActiveCase {
    long long now;
    bool active;
};

TEST(IsDstActive, NorthernPatternBetweenTheLastSundaysOfMarchAndOctober) {
    TimeZoneGuard zone("UTC0");
    const ActiveCase cases[] = {
        {utcSeconds(2027, 1, 15), false},  {utcSeconds(2027, 3, 27, 23, 59, 59), false},
        {utcSeconds(2027, 3, 28), true},  // the start itself
        {utcSeconds(2027, 7, 1), true},    {utcSeconds(2027, 10, 30, 23, 59, 59), true},
        {utcSeconds(2027, 10, 31), false},  // the end itself
        {utcSeconds(2027, 12, 31), false},
    };
    for (const auto& c : cases) EXPECT_EQ(isDstActiveAt("L00303", "L00310", c.now), c.active) << c.now;
}

// The start falls later in the year than the end, so saving is active outside the span from 7
// March to 3 October, not inside it.
TEST(IsDstActive, SouthernPatternSpansTheNewYear) {
    TimeZoneGuard zone("UTC0");
    // Start on the first Sunday of October (3 Oct 2027), end on the first Sunday of March (7 Mar 2027).
    const ActiveCase cases[] = {
        {utcSeconds(2027, 1, 1), true},       {utcSeconds(2027, 3, 6, 23, 59, 59), true},
        {utcSeconds(2027, 3, 7), false},      {utcSeconds(2027, 6, 1), false},
        {utcSeconds(2027, 10, 2, 23), false}, {utcSeconds(2027, 10, 3), true},
        {utcSeconds(2027, 12, 31, 23), true},
    };
    for (const auto& c : cases) EXPECT_EQ(isDstActiveAt("100110", "100103", c.now), c.active) << c.now;
}

}  // namespace
