/*
 * Turns a six-character rule into the moment daylight saving starts or ends in the year of a given
 * time, and compares two such moments with that time. Rules are checked before their digits are
 * used. decideFebruaryLength has to run before "L" rules for February are evaluated, because
 * dstTransitionAt reads the length it stored.
 */
#include "globe/cities/dst_rules.h"

#include <atomic>

#include "globe/cities/local_time.h"
#include "globe/engine/utc_time.h"

namespace {
constexpr std::int64_t kDaySeconds = 86400;
constexpr int kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// One word, written at start-up and read by every render thread.
std::atomic<int> februaryLength{28};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
}  // namespace

void decideFebruaryLength(std::int64_t now) {
    CalendarTime date = utcCalendarTime(now);
    // Asks for 29 February and sees where normalising puts it: the month stays 1 in a leap year
    // and becomes 2 otherwise.
    date.dayOfMonth = 29;
    date.month = 1;
    makeLocalTime(date);
    februaryLength.store(date.month == 1 ? 29 : 28);
}

int decidedFebruaryLength() {
    return februaryLength.load();
}

bool isValidDstRule(const char* rule) {
    if (!rule) return false;
    // Stops at the first terminator, so a short string is not read past its end.
    for (int i = 0; i < 6; ++i)
        if (rule[i] == '\0') return false;
    char kind = rule[0];
    if (kind != 'O' && kind != 'F' && kind != 'L' && !(kind >= '1' && kind <= '9')) return false;
    if (rule[1] < '0' || rule[1] > '6') return false;
    if (!isDigit(rule[2]) || !isDigit(rule[3]) || !isDigit(rule[4]) || !isDigit(rule[5])) return false;
    int month = (rule[4] - '0') * 10 + (rule[5] - '0');
    return month >= 1 && month <= 12;
}

std::int64_t dstTransitionAt(const char* rule, std::int64_t now) {
    if (!isValidDstRule(rule)) return -1;
    CalendarTime date = utcCalendarTime(now);
    int weekday = rule[1] - '0';
    int month = (rule[4] - '0') * 10 + (rule[5] - '0') - 1;
    date.dayOfMonth = (rule[2] - '0') * 10 + (rule[3] - '0');
    date.month = month;
    date.hour = date.minute = date.second = 0;
    date.daylightFlag = 0;

    char kind = rule[0];
    if (kind == 'O') return makeLocalTime(date);
    if (kind == 'L') {
        date.dayOfMonth = month == 1 ? februaryLength.load() : kMonthLengths[month];
        std::int64_t t = makeLocalTime(date);
        int w = date.weekday;
        // Adding 7 keeps the step backward: from Wednesday 31 March 2027 (w 3), Friday (5) makes w
        // 10 and goes back five days to the 26th.
        if (w < weekday) w += 7;
        return t + (weekday - w) * kDaySeconds;
    }
    std::int64_t t = makeLocalTime(date);
    int w = date.weekday;
    int ahead = (weekday < w ? weekday + 7 : weekday) - w;
    int weeks = kind == 'F' ? 0 : kind - '1';
    return t + (7 * weeks + ahead) * kDaySeconds;
}

bool isDstActiveAt(const char* startRule, const char* endRule, std::int64_t now) {
    if (!isValidDstRule(startRule) || !isValidDstRule(endRule)) return false;
    std::int64_t a = dstTransitionAt(startRule, now);
    std::int64_t b = dstTransitionAt(endRule, now);
    // A start later than the end means the period runs across New Year, so it covers both ends of
    // the year.
    if (a < b) return a <= now && now < b;
    return now >= a || now < b;
}
