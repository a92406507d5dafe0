#pragma once
// The two C library time conversions the city clock relies on, kept in one
// place: the daylight-saving changes happen at midnight of the computer's own
// zone as mktime sees it, while everything else is plain UTC arithmetic.

#include <cstdint>

#include "globe/engine/view_settings.h"

// gmtime: seconds since 1970 broken down as UTC. False when out of range.
bool breakDownUtc(std::int64_t time, CalendarTime& out);

// mktime with the daylight-saving flag forced to 0: interprets the date in the
// local zone, normalises the fields (weekday and day of year included) and
// returns the calendar time, or -1 when it cannot be represented.
std::int64_t makeLocalTime(CalendarTime& calendar);

// timegm: a broken-down UTC time as seconds since 1970, or -1.
std::int64_t makeUtcTime(const CalendarTime& calendar);
