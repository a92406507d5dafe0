/*
 * Finds the point on the Earth where the Sun stands overhead at a given time, and sets the render
 * time from a clock value and the program options. sunPosition chains the steps: calendar fields
 * become a Julian Day, solarCoordinates turns it into right ascension and declination through
 * Kepler's equation and the obliquity, and sidereal time then fixes the longitude. Angles pass
 * between the steps in degrees, except for the radians that solveKepler and sunPosition return.
 */
#include "globe/engine/astronomy.h"

#include <cmath>
#include <numbers>

#include "globe/engine/utc_time.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRadiansPerDegree = kPi / 180;
constexpr double kDegreesPerRadian = 180 / kPi;
constexpr double kEpoch1900 = 2415020;  // 1900 January 0.5
constexpr double kEpoch2000 = 2451545;  // 2000 January 1.5

double reduceDegrees(double angle) {
    // Rounding down brings negative angles into range as well: -30 becomes 330.
    return angle - 360 * std::floor(angle / 360);
}

}  // namespace

double julianDay(int year, int monthIndex, int day, int hour, int minute, int second) {
    int month = monthIndex + 1;
    int y = year;
    int m = month;
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the counted year.
    if (month <= 2) {
        y = year - 1;
        m = month + 12;
    }
    // The Gregorian reform: 4 October 1582 was followed by 15 October.
    bool julianCalendar = year < 1582 || (year == 1582 && (month < 10 || (month == 10 && day < 5)));
    int b = julianCalendar ? 0 : 2 - y / 100 + y / 400;
    // For noon on 1 January 2000, y is 1999, m is 13 and b is -13: 2452653 + 428 + 1 - 13 - 1524.5
    // + 0.5 = 2451545, which is kEpoch2000.
    return std::trunc(365.25 * (y + 4716)) + std::trunc(30.6001 * (m + 1)) + day + b - 1524.5 +
           (3600.0 * hour + 60.0 * minute + second) / 86400;
}

double siderealTime(double julianDay) {
    // Julian Days begin at noon, so the preceding midnight ends in .5.
    double midnight = std::floor(julianDay + 0.5) - 0.5;
    double t0 = (midnight - kEpoch1900) / 36525;
    double universalHours = (julianDay + 0.5 - std::floor(julianDay + 0.5)) * 24;
    double g = 6.6460656 + 2400.051262 * t0 + 0.00002581 * t0 * t0 + 1.002737908 * universalHours;
    return g - 24 * std::floor(g / 24);
}

double obliquity(double julianDay) {
    constexpr double kObliquity2000 = 23.43929111111111;
    double u = (julianDay - kEpoch2000) / 3652500;
    // Laskar's polynomial only holds within 10000 years of 2000.
    if (std::fabs(u) >= 1) return kObliquity2000;
    static constexpr double kArcSeconds[10] = {-4680.93, -1.55, 1999.25, -51.38, -249.67,
                                               -39.05,   7.12,  27.87,   5.79,   2.45};
    double sum = 0;
    double power = 1;
    // The power is raised before it is used, so the first coefficient belongs to u itself; the
    // constant term is added at the end.
    for (double coefficient : kArcSeconds) {
        power *= u;
        sum += coefficient * power;
    }
    return kObliquity2000 + sum / 3600;
}

double solveKepler(double meanAnomalyDegrees, double eccentricity) {
    double mean = meanAnomalyDegrees * kPi / 180;
    double eccentric = mean;
    // Newton's method converges in a handful of steps for the Earth's orbit;
    // the cap only guards against a non-number sneaking in.
    for (int step = 0; step < 100; ++step) {
        double delta = eccentric - eccentricity * std::sin(eccentric) - mean;
        eccentric -= delta / (1 - eccentricity * std::cos(eccentric));
        // The negated comparison also ends the loop on a NaN.
        if (!(std::fabs(delta) > 1e-6)) break;
    }
    return eccentric;
}

SolarCoordinates solarCoordinates(double julianDay) {
    double t = (julianDay - kEpoch1900) / 36525;
    double meanLongitude = reduceDegrees(279.69668 + 36000.76892 * t + 0.0003025 * t * t);
    double meanAnomaly = reduceDegrees(358.47583 + 35999.04975 * t - 0.00015 * t * t - 0.0000033 * t * t * t);
    double e = 0.01675104 - 0.0000418 * t - 0.000000126 * t * t;

    double eccentric = solveKepler(meanAnomaly, e);
    double trueAnomaly =
        reduceDegrees(2 * std::atan(std::sqrt((1 + e) / (1 - e)) * std::tan(eccentric / 2)) * kDegreesPerRadian);

    SolarCoordinates sun;
    // Adds the difference between true and mean anomaly to the mean longitude.
    sun.trueLongitude = trueAnomaly + meanLongitude - meanAnomaly;
    sun.radiusVector = 1.0000002 * (1 - e * e) / (1 + e * std::cos(trueAnomaly * kRadiansPerDegree));

    double epsilon = obliquity(julianDay) * kRadiansPerDegree;
    double lambda = sun.trueLongitude * kRadiansPerDegree;
    sun.rightAscension =
        reduceDegrees(std::atan2(std::cos(epsilon) * std::sin(lambda), std::cos(lambda)) * kDegreesPerRadian);
    sun.declination = std::asin(std::sin(epsilon) * std::sin(lambda)) * kDegreesPerRadian;
    return sun;
}

SubSolarPoint sunPosition(const CalendarTime& time) {
    double jd = julianDay(time.yearsSince1900 + 1900, time.month, time.dayOfMonth, time.hour, time.minute, time.second);
    SolarCoordinates sun = solarCoordinates(jd);
    // Both terms lie within one turn, so a single correction by 360 is enough.
    double hourAngle = 15 * siderealTime(jd) - sun.rightAscension;
    if (hourAngle > 180)
        hourAngle -= 360;
    else if (hourAngle < -180)
        hourAngle += 360;
    // The hour angle grows westward, hence the minus sign: -25 degrees becomes 25 degrees east.
    return SubSolarPoint{sun.declination * kPi / 180, -hourAngle * kPi / 180};
}

void setRenderTime(ViewSettings& settings, std::int64_t secondsSince1970, const ProgramOptions& options) {
    std::int64_t shiftMinutes = std::int64_t{options.timeBias} + options.transMove;
    settings.renderTime = utcCalendarTime(secondsSince1970 + shiftMinutes * 60);
}
