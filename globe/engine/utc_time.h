#pragma once
// Calendar arithmetic in UTC, independent of the host's time zone and of the
// C library: both targets must break a second count down identically, and the
// Windows library refuses times before 1970.

#include <cstdint>

#include "globe/engine/view_settings.h"

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
std::int64_t daysFromCivil(std::int64_t year, int month, int day);

// What gmtime() gives for `seconds` since 1970-01-01 00:00:00 UTC: all nine
// fields, daylightFlag 0. Counts beyond about two million years are clamped.
CalendarTime utcCalendarTime(std::int64_t seconds);

// The second count of a broken-down UTC time (fields taken as they are).
std::int64_t utcSeconds(const CalendarTime& time);
