#include "tools/city_tables/zone_rule.h"

#include <cstdio>
#include <vector>

namespace {

constexpr long long kDay = 86400;
// A weekday rule must name the change day of this many following years too
// (enough for every weekday to fall on every month end at least once).
constexpr int kYearsChecked = 11;

struct Change {
    long long day;  // local date of the change, in days since 1970
    bool forward;   // towards the higher offset
};

long long floorDiv(long long a, long long b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// The changes of a year between the two offsets low and high.
std::vector<Change> changesOfYear(const TimeZone& zone, int year, int low, int high) {
    std::vector<Change> out;
    const long long from = daysFromCivil(year, 1, 1) * kDay, to = daysFromCivil(year + 1, 1, 1) * kDay;
    for (std::int64_t t : zone.changesBetween(from, to)) {
        int before = zone.offsetAt(t - 1), after = zone.offsetAt(t);
        if ((before == low && after == high) || (before == high && after == low))
            // The day as the zone's clocks read it just before the change.
            out.push_back(Change{floorDiv(t + before, kDay), after == high});
    }
    return out;
}

bool changeOfYear(const TimeZone& zone, int year, int low, int high, bool forward, long long& day) {
    for (const Change& c : changesOfYear(zone, year, low, high))
        if (c.forward == forward) {
            day = c.day;
            return true;
        }
    return false;
}

std::string ruleText(char kind, int weekday, int day, int month) {
    char text[8];
    std::snprintf(text, sizeof text, "%c%d%02d%02d", kind, weekday, day, month);
    return text;
}

// A weekday rule that names the change day of this year and of the next few
// years the zone has the same change in; "O" with this year's date otherwise.
std::string ruleForChange(const TimeZone& zone, int year, int low, int high, bool forward, long long day, bool& exact) {
    int y, m, d;
    civilFromDays(day, y, m, d);
    const int weekday = static_cast<int>(((day % 7) + 11) % 7);
    std::vector<std::string> candidates;
    if (d + 7 > monthLength(y, m)) candidates.push_back(ruleText('L', weekday, 0, m));
    if ((d - 1) / 7 + 1 <= 9) candidates.push_back(ruleText(static_cast<char>('1' + (d - 1) / 7), weekday, 1, m));
    for (int first = d - 6; first <= d; ++first)
        if (first >= 1) candidates.push_back(ruleText('F', weekday, first, m));
    for (const std::string& rule : candidates) {
        bool holds = kwddmmDay(rule, year) == day;
        for (int later = year + 1; holds && later <= year + kYearsChecked; ++later) {
            long long actual;
            if (changeOfYear(zone, later, low, high, forward, actual)) holds = kwddmmDay(rule, later) == actual;
        }
        if (holds) {
            exact = true;
            return rule;
        }
    }
    exact = false;
    return ruleText('O', 0, d, m);
}

}  // namespace

long long kwddmmDay(const std::string& rule, int year) {
    if (rule.size() != 6) return -1;
    for (int i = 1; i < 6; ++i)
        if (rule[i] < '0' || rule[i] > '9') return -1;
    const char kind = rule[0];
    const int weekday = rule[1] - '0';
    const int day = (rule[2] - '0') * 10 + (rule[3] - '0');
    const int month = (rule[4] - '0') * 10 + (rule[5] - '0');
    if (month < 1 || month > 12 || weekday > 6) return -1;
    if (kind == 'O') return daysFromCivil(year, month, 1) + day - 1;
    if (kind == 'L') {
        long long last = daysFromCivil(year, month, monthLength(year, month));
        return last - ((weekdayOfDays(last) - weekday + 7) % 7);
    }
    int weeks = kind == 'F' ? 0 : kind - '1';
    if (kind != 'F' && (kind < '1' || kind > '9')) return -1;
    long long base = daysFromCivil(year, month, 1) + day - 1;
    return base + (weekday - weekdayOfDays(base) + 7) % 7 + 7 * weeks;
}

ZoneRule deriveZoneRule(const TimeZone& zone, int year) {
    ZoneRule rule;
    const long long from = daysFromCivil(year, 1, 1) * kDay, to = daysFromCivil(year + 1, 1, 1) * kDay;
    std::vector<std::int64_t> changes = zone.changesBetween(from, to);
    int low = zone.offsetAt(to - 1), high = low;
    for (long long t : changes)
        for (int offset : {zone.offsetAt(t - 1), zone.offsetAt(t)}) {
            if (offset < low) low = offset;
            if (offset > high) high = offset;
        }
    rule.offsetHours = low / 3600.0;
    if (changes.empty()) return rule;

    long long startDay = 0, endDay = 0;
    bool hasStart = changeOfYear(zone, year, low, high, true, startDay);
    bool hasEnd = changeOfYear(zone, year, low, high, false, endDay);
    if (!hasStart || !hasEnd) {
        // A lasting change of the offset: this year ends on the new one.
        rule.offsetHours = zone.offsetAt(to - 1) / 3600.0;
        rule.approximation = "the offset changes for good during the year";
        return rule;
    }
    bool startExact = false, endExact = false;
    rule.daylight = true;
    rule.startRule = ruleForChange(zone, year, low, high, true, startDay, startExact);
    rule.endRule = ruleForChange(zone, year, low, high, false, endDay, endExact);
    std::vector<std::string> why;
    if (high - low != 3600) why.push_back("clocks move by " + std::to_string((high - low) / 60) + " minutes");
    if (changes.size() != 2) why.push_back(std::to_string(changes.size()) + " changes in the year");
    if (!startExact || !endExact) why.push_back("change days follow no weekday rule (this year's dates)");
    for (std::size_t i = 0; i < why.size(); ++i) rule.approximation += (i ? "; " : "") + why[i];
    return rule;
}
