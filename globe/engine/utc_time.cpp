/*
 * Converts between second counts and calendar fields with integer arithmetic alone.
 * utcCalendarTime splits a count into days and seconds, finds the date by undoing the steps of
 * daysFromCivil, and calls that function for the day of the year; utcSeconds goes the opposite
 * way.
 */
#include "globe/engine/utc_time.h"

#include <algorithm>

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// Keeps the year inside 32 bits and every product below inside 64 bits.
constexpr std::int64_t kSecondsLimit = std::int64_t{1} << 46;

// Rounds towards minus infinity where / truncates towards zero: second -1 falls on day -1, not 0,
// which leaves secondOfDay at 86399.
std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

// Counts in 400-year eras that start on 1 March, so that the leap day is the
// last day of each era-year and needs no special case.
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
    year -= month <= 2;
    std::int64_t era = floorDivide(year, 400);
    std::int64_t yearOfEra = year - era * 400;                                               // 0..399
    // From March on, five months span 153 days in a repeating pattern: April gives (153 + 2) / 5 =
    // 31 days before it.
    std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;  // 0..365
    std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;   // 0..146096
    // 719468 days lie between 0000-03-01 and 1970-01-01.
    return era * 146097 + dayOfEra - 719468;
}

CalendarTime utcCalendarTime(std::int64_t seconds) {
    seconds = std::clamp(seconds, -kSecondsLimit, kSecondsLimit);
    std::int64_t days = floorDivide(seconds, kSecondsPerDay);
    std::int64_t secondOfDay = seconds - days * kSecondsPerDay;

    std::int64_t shifted = days + 719468;
    std::int64_t era = floorDivide(shifted, 146097);
    std::int64_t dayOfEra = shifted - era * 146097;
    // Takes out the leap days so that dividing by 365 works. On the era's last day, 146096 - 100 +
    // 4 - 1 = 145999 gives year 399, not 400.
    std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    std::int64_t dayOfMarchYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    std::int64_t monthFromMarch = (5 * dayOfMarchYear + 2) / 153;
    int day = static_cast<int>(dayOfMarchYear - (153 * monthFromMarch + 2) / 5 + 1);
    int month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    std::int64_t year = yearOfEra + era * 400 + (month <= 2);

    CalendarTime time{};
    time.second = static_cast<std::int32_t>(secondOfDay % 60);
    time.minute = static_cast<std::int32_t>(secondOfDay / 60 % 60);
    time.hour = static_cast<std::int32_t>(secondOfDay / 3600);
    time.dayOfMonth = day;
    time.month = month - 1;
    time.yearsSince1900 = static_cast<std::int32_t>(year - 1900);
    // Sunday is 0. Day -5 gives 7 - 5 + 4 = 6, a Saturday.
    time.weekday = static_cast<std::int32_t>(floorDivide(days + 4, 7) * -7 + days + 4);  // 1970-01-01 was a Thursday
    time.dayOfYear = static_cast<std::int32_t>(days - daysFromCivil(year, 1, 1));
    time.daylightFlag = 0;
    return time;
}

std::int64_t utcSeconds(const CalendarTime& time) {
    std::int64_t days = daysFromCivil(std::int64_t{time.yearsSince1900} + 1900, time.month + 1, time.dayOfMonth);
    return days * kSecondsPerDay + std::int64_t{time.hour} * 3600 + std::int64_t{time.minute} * 60 + time.second;
}
