#pragma once
// The one C library time conversion the city clock relies on: the
// daylight-saving changes happen at midnight of the computer's own zone as
// mktime sees it. Everything else is plain UTC arithmetic (engine/utc_time).

#include <cstdint>

#include "globe/engine/view_settings.h"

// mktime with the daylight-saving flag forced to 0: interprets the date in the
// local zone, normalises the fields (weekday and day of year included) and
// returns the calendar time, or -1 when it cannot be represented.
std::int64_t makeLocalTime(CalendarTime& calendar);
