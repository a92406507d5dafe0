/*
 * Converts a calendar date to seconds through mktime and hands the normalised fields back, so one
 * call gives the caller both the time and the weekday.
 */
#include "globe/cities/local_time.h"

#include <ctime>

namespace {

std::tm toTm(const CalendarTime& c) {
    std::tm t{};
    t.tm_sec = c.second;
    t.tm_min = c.minute;
    t.tm_hour = c.hour;
    t.tm_mday = c.dayOfMonth;
    t.tm_mon = c.month;
    t.tm_year = c.yearsSince1900;
    t.tm_wday = c.weekday;
    t.tm_yday = c.dayOfYear;
    t.tm_isdst = c.daylightFlag;
    return t;
}

CalendarTime fromTm(const std::tm& t) {
    // Filled by position, so the order here must match CalendarTime's members.
    return CalendarTime{t.tm_sec,  t.tm_min,  t.tm_hour, t.tm_mday, t.tm_mon,
                        t.tm_year, t.tm_wday, t.tm_yday, t.tm_isdst};
}

}  // namespace

std::int64_t makeLocalTime(CalendarTime& calendar) {
    std::tm t = toTm(calendar);
    t.tm_isdst = 0;
    std::time_t value = std::mktime(&t);
    calendar = fromTm(t);
    return static_cast<std::int64_t>(value);
}
