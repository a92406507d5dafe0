#pragma once
// A zone of the system's time-zone database: the transitions of a compiled
// zone file (TZif) and the POSIX rule of its footer for the times after them.

#include <cstdint>
#include <string>
#include <vector>

#include "globe/engine/utc_time.h"

// One day of a POSIX TZ rule: Mm.w.d, Jn (1..365, no leap day) or n (0..365),
// and the local time of the change in seconds (may be negative or past 24 h).
struct PosixRuleDate {
    enum Kind { MONTH_WEEK_DAY, JULIAN_NO_LEAP, JULIAN_ZERO } kind = MONTH_WEEK_DAY;
    int month = 0;  // 1..12
    int week = 0;   // 1..5, 5 = last
    int weekday = 0;
    int day = 0;
    std::int32_t time = 7200;
};

struct PosixZoneRule {
    std::int32_t standardOffset = 0;  // seconds east of UTC
    bool hasDaylight = false;
    std::int32_t daylightOffset = 0;
    PosixRuleDate start;
    PosixRuleDate end;
};

// "CET-1CEST,M3.5.0,M10.5.0/3" and the like. False when malformed.
bool parsePosixZoneRule(const std::string& text, PosixZoneRule& rule);

class TimeZone {
public:
    // The bytes of a TZif file (versions 1 to 4); false when malformed.
    bool loadTzif(const std::string& bytes, std::string& error);
    // A zone described by a POSIX rule alone (used for tests and zones without transitions).
    bool loadPosixRule(const std::string& text);

    // Seconds east of UTC in force at a time.
    std::int32_t offsetAt(std::int64_t time) const;
    // The instants of [from, to) at which the offset changes.
    std::vector<std::int64_t> changesBetween(std::int64_t from, std::int64_t to) const;

private:
    struct Transition {
        std::int64_t time;
        std::int32_t offset;
    };
    std::vector<Transition> transitions_;
    std::int32_t initialOffset_ = 0;
    bool hasFooter_ = false;
    PosixZoneRule footer_;
};

// Calendar helpers shared by the rule code, on the engine's UTC arithmetic
// (daysFromCivil comes from there too).
void civilFromDays(std::int64_t days, int& year, int& month, int& day);
int weekdayOfDays(std::int64_t days);  // 0 = Sunday
int monthLength(int year, int month);
// The date (days since 1970) a POSIX rule day falls on in a year.
std::int64_t posixRuleDay(const PosixRuleDate& date, int year);
