/*
 * Checks the calendar and Sun calculations against known values: Julian day numbers, the parts of
 * the solar theory, the point where the Sun stands overhead, the breakdown of second counts and
 * the shift of the render time. The sub-solar cases build their times through utcCalendarTime, so
 * an error in that conversion shows up in their results as well. Tables of cases print their input
 * on failure, which tells the failing row.
 */
#include "globe/engine/astronomy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "globe/engine/utc_time.h"

namespace {

// Radians to degrees, for solveKepler and sunPosition; the fields of solarCoordinates are compared
// in degrees as they are.
constexpr double kDegrees = 180 / std::numbers::pi;

// Takes the month as 1..12, unlike CalendarTime and julianDay, which count it from 0. Going
// through the second count fills the weekday and day of the year too.
CalendarTime utc(int year, int month, int day, int hour, int minute, int second) {
    return utcCalendarTime(daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second);
}

}  // namespace

TEST(JulianDay, MatchesTheCalendarOnBothSidesOfTheGregorianReform) {
    struct Case {
        int year, monthIndex, day, hour, minute, second;
        double expected;
    } cases[] = {
        {2000, 0, 1, 12, 0, 0, 2451545.0},   {1999, 0, 1, 0, 0, 0, 2451179.5}, {1957, 9, 4, 19, 26, 24, 2436116.31},
        {2000, 1, 29, 0, 0, 0, 2451603.5},  // leap day: January and February count as months 13, 14
        {1582, 9, 15, 0, 0, 0, 2299160.5},  // first Gregorian day
        {1582, 9, 4, 0, 0, 0, 2299159.5},   // last Julian day, no correction
        {333, 0, 27, 12, 0, 0, 1842713.0},  // Julian calendar
        {-1000, 6, 12, 12, 0, 0, 1356001.0},
    };
    // Julian days begin at noon, so midnights end in .5: 1957 October 4 starts at 2436115.5, and
    // 19:26:24 is 0.81 of a day, giving 2436116.31. The tolerance of 1e-6 days is about 0.09
    // seconds.
    for (const Case& c : cases)
        EXPECT_NEAR(julianDay(c.year, c.monthIndex, c.day, c.hour, c.minute, c.second), c.expected, 1e-6)
            << c.year << "-" << c.monthIndex + 1 << "-" << c.day;
}

TEST(SolarTheory, PartsAgreeWithPublishedExamples) {
    // 1987 April 10, 0h UT: 13h10m46.37s; this older expression is within a second.
    EXPECT_NEAR(siderealTime(2446895.5), 13 + 10 / 60.0 + 46.3668 / 3600, 0.5 / 3600);
    // The hours must be wrapped into 0..24, with 24 itself excluded, for dates before the year
    // 2000 as well as after it.
    for (double jd : {2451544.75, 2451545.0, 2299160.5, 2816787.5}) {
        EXPECT_GE(siderealTime(jd), 0) << jd;
        EXPECT_LT(siderealTime(jd), 24) << jd;
    }
    EXPECT_NEAR(obliquity(2451545.0), 23.43929111111111, 1e-12);
    EXPECT_NEAR(obliquity(2446895.5), 23 + 26 / 60.0 + 27.407 / 3600, 1e-5);
    // Beyond Laskar's 10000 years the value at 2000 stands.
    EXPECT_EQ(obliquity(2451545.0 + 3652500 * 1.5), 23.43929111111111);
    EXPECT_EQ(obliquity(2451545.0 - 3652500 * 2), 23.43929111111111);

    struct Kepler {
        double meanDegrees, eccentricity, expectedDegrees;
    } keplerCases[] = {{5, 0.1, 5.554589}, {0, 0.5, 0}, {180, 0.2, 180}, {90, 0.0167, 90.9568}};
    // The mean anomaly goes in as degrees and the result comes out in radians. At 0 and 180
    // degrees the sine term of Kepler's equation vanishes, so the angle must come back unchanged
    // whatever the eccentricity.
    for (const Kepler& k : keplerCases)
        EXPECT_NEAR(solveKepler(k.meanDegrees, k.eccentricity) * kDegrees, k.expectedDegrees, 1e-4) << k.meanDegrees;

    // 1992 October 13.0: geometric longitude 199.907, distance 0.99766 AU,
    // declination -7.785 and right ascension 198.378 degrees.
    SolarCoordinates sun = solarCoordinates(2448908.5);
    EXPECT_NEAR(sun.trueLongitude, 199.907, 0.01);
    EXPECT_NEAR(sun.radiusVector, 0.99766, 1e-4);
    EXPECT_NEAR(sun.declination, -7.785, 0.01);
    EXPECT_NEAR(sun.rightAscension, 198.378, 0.01);
    EXPECT_GE(solarCoordinates(2451545.0 + 180).rightAscension, 0);
    EXPECT_LT(solarCoordinates(2451545.0 + 180).rightAscension, 360);
}

TEST(SunPosition, FindsTheSubSolarPoint) {
    struct Case {
        CalendarTime time;
        double latitude, longitude;  // degrees
        double longitudeTolerance;   // as precisely as the almanac value is known
    } cases[] = {
        {utc(2000, 3, 21, 12, 0, 0), 0.47, 1.78, 0.01},
        {utc(2004, 6, 21, 12, 0, 0), 23.44, 0.47, 0.01},
        {utc(2004, 12, 21, 0, 0, 0), -23.44, 179.5, 0.05},
    };
    // Longitude counts east as positive. At noon UTC on 21 March the Sun is still 1.78 degrees
    // east of Greenwich; at 4 minutes per degree it crosses about 7 minutes late.
    for (const Case& c : cases) {
        SubSolarPoint sun = sunPosition(c.time);
        EXPECT_NEAR(sun.latitude * kDegrees, c.latitude, 0.01) << c.time.yearsSince1900;
        EXPECT_NEAR(sun.longitude * kDegrees, c.longitude, c.longitudeTolerance) << c.time.yearsSince1900;
    }
    // Six hours later the Sun stands 90 degrees further west.
    SubSolarPoint noon = sunPosition(utc(2010, 8, 1, 12, 0, 0));
    SubSolarPoint evening = sunPosition(utc(2010, 8, 1, 18, 0, 0));
    // 6 hours at 15 degrees each. Both longitudes lie well away from the date line, so a plain
    // difference needs no wrapping.
    EXPECT_NEAR((noon.longitude - evening.longitude) * kDegrees, 90, 0.1);
    // Past the date line the longitude jumps from -180 to 180, never beyond.
    for (int hour = 0; hour < 24; ++hour)
        EXPECT_LE(std::fabs(sunPosition(utc(2010, 8, 1, hour, 0, 0)).longitude), std::numbers::pi);
}

// Second -1 must round down to the previous day, 23:59:59, not toward zero. Weekdays count from
// Sunday as 0, and days of the year from 0, so 2000 February 29 is 31 + 28 = 59.
TEST(UtcTime, BreaksSecondsDownLikeGmtime) {
    struct Case {
        std::int64_t seconds;
        int year, month, day, hour, minute, second, weekday, dayOfYear;
    } cases[] = {
        {0, 1970, 1, 1, 0, 0, 0, 4, 0},
        {-1, 1969, 12, 31, 23, 59, 59, 3, 364},
        {951825600, 2000, 2, 29, 12, 0, 0, 2, 59},
        {4102444800, 2100, 1, 1, 0, 0, 0, 5, 0},
        {2147483648, 2038, 1, 19, 3, 14, 8, 2, 18},
        {-2208988800, 1900, 1, 1, 0, 0, 0, 1, 0},
        {253402300799, 9999, 12, 31, 23, 59, 59, 5, 364},
        {-62135596800, 1, 1, 1, 0, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        CalendarTime t = utcCalendarTime(c.seconds);
        EXPECT_EQ(t.yearsSince1900, c.year - 1900) << c.seconds;
        EXPECT_EQ(t.month, c.month - 1) << c.seconds;
        EXPECT_EQ(t.dayOfMonth, c.day) << c.seconds;
        EXPECT_EQ(t.hour, c.hour) << c.seconds;
        EXPECT_EQ(t.minute, c.minute) << c.seconds;
        EXPECT_EQ(t.second, c.second) << c.seconds;
        EXPECT_EQ(t.weekday, c.weekday) << c.seconds;
        EXPECT_EQ(t.dayOfYear, c.dayOfYear) << c.seconds;
        EXPECT_EQ(t.daylightFlag, 0);
        // The way back must restore the exact count, negative ones included.
        EXPECT_EQ(utcSeconds(t), c.seconds);
    }
    // Absurd counts from a damaged setting are clamped, not overflowed.
    EXPECT_GT(utcCalendarTime(INT64_MAX).yearsSince1900, 2000000);
    EXPECT_LT(utcCalendarTime(INT64_MIN).yearsSince1900, -2000000);
}

TEST(SetRenderTime, ShiftsByTimeBiasAndTransitionMove) {
    ViewSettings settings{};
    ProgramOptions options;
    // Both options are minutes and add up: 90 - 30 = 60 moves 12:00 to 13:00.
    options.timeBias = 90;
    options.transMove = -30;
    setRenderTime(settings, 953640000, options);  // 2000-03-21 12:00:00
    EXPECT_EQ(settings.renderTime.hour, 13);
    EXPECT_EQ(settings.renderTime.minute, 0);
    EXPECT_EQ(settings.renderTime.dayOfMonth, 21);

    // A whole day back must carry into the date and the weekday: Monday, March 20.
    options.timeBias = -1440;
    options.transMove = 0;
    setRenderTime(settings, 953640000, options);
    EXPECT_EQ(settings.renderTime.dayOfMonth, 20);
    EXPECT_EQ(settings.renderTime.weekday, 1);
}
