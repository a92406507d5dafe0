#pragma once
// A zone's year as one line of "Countries.txt" can say it: a standard offset
// and, when the clocks go forward an hour for part of the year, the two
// KWDDMM rules of the change days.

#include <string>

#include "tools/city_tables/time_zone.h"

struct ZoneRule {
    double offsetHours = 0;
    bool daylight = false;
    std::string startRule;
    std::string endRule;
    // Set when the year could only be approximated; says why.
    std::string approximation;
};

// The rule of a zone for a year. Change days are written as weekday rules
// that hold for the following years too where the zone keeps to one;
// otherwise as this year's dates.
ZoneRule deriveZoneRule(const TimeZone& zone, int year);

// The day (days since 1970) a KWDDMM rule names in a year, with real month
// lengths; -1 for a malformed rule.
long long kwddmmDay(const std::string& rule, int year);
