#pragma once
// Runs a test in a chosen zone of the C library (POSIX form, e.g. "UTC0",
// "EST5") and restores the previous one, so results never depend on the
// machine's own zone.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace testing_support {

inline void setTimeZoneVariable(const char* value) {
#ifdef _WIN32
    _putenv_s("TZ", value ? value : "");
    _tzset();
#else
    if (value)
        setenv("TZ", value, 1);
    else
        unsetenv("TZ");
    tzset();
#endif
}

class TimeZoneGuard {
public:
    explicit TimeZoneGuard(const char* zone) {
        if (const char* old = std::getenv("TZ")) previous_ = old;
        setTimeZoneVariable(zone);
    }
    ~TimeZoneGuard() { setTimeZoneVariable(previous_ ? previous_->c_str() : nullptr); }
    TimeZoneGuard(const TimeZoneGuard&) = delete;
    TimeZoneGuard& operator=(const TimeZoneGuard&) = delete;

private:
    std::optional<std::string> previous_;
};

// Seconds since 1970 of a UTC date and time, computed without the C library.
inline long long utcSeconds(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    year -= month <= 2;
    long long era = (year >= 0 ? year : year - 399) / 400;
    long long yoe = year - era * 400;
    long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    long long days = era * 146097 + doe - 719468;
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

}  // namespace testing_support
