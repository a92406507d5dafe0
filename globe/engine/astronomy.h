#pragma once
// The Sun's position for the render time: a low-precision solar theory
// (Meeus, Astronomical Algorithms), good to about a hundredth of a degree,
// which is far below one map pixel of the finest map.

#include <cstdint>

#include "globe/engine/view_settings.h"

struct SolarCoordinates {
    double rightAscension;  // degrees 0..360
    double declination;     // degrees
    double radiusVector;    // astronomical units
    double trueLongitude;   // degrees, not reduced
};

// Radians, north and east positive.
struct SubSolarPoint {
    double latitude;
    double longitude;
};

// Julian Day of a Gregorian (or, before 5 October 1582, Julian) calendar date;
// monthIndex 0..11.
double julianDay(int year, int monthIndex, int day, int hour, int minute, int second);
// Greenwich mean sidereal time, hours 0..24.
double siderealTime(double julianDay);
// Mean obliquity of the ecliptic, degrees.
double obliquity(double julianDay);
// Eccentric anomaly (radians) for a mean anomaly in degrees.
double solveKepler(double meanAnomalyDegrees, double eccentricity);
SolarCoordinates solarCoordinates(double julianDay);
SubSolarPoint sunPosition(const CalendarTime& time);

// The record's render time := UTC of `secondsSince1970` moved by the program
// options "TimeBias" and "TransMove" (minutes).
void setRenderTime(ViewSettings& settings, std::int64_t secondsSince1970, const ProgramOptions& options);
