/*
 * Reads time zones from POSIX rules or TZif bytes and answers which offset holds at an instant and
 * when it changes. Cursor walks a rule text for parsePosixZoneRule, which also parses the footer
 * of a TZif file. A loaded zone keeps the file's transitions and the footer rule: offsetAt uses
 * the transitions before the last of them and the rule from there on. changesBetween joins the
 * changes of both sources. Load a zone before asking it anything.
 */
#include "tools/city_tables/time_zone.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace {

constexpr std::int64_t kDay = 86400;

bool isLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Reads a rule from left to right. It keeps a reference, so the text must outlive it, and a failed
// read may already have moved the position, so callers give up at the first failure.
class Cursor {
public:
    Cursor(const std::string& text) : text_(text) {}
    bool done() const { return at_ >= text_.size(); }
    // The zero returned at the end is neither digit nor letter, which stops the reading loops
    // there.
    char peek() const { return done() ? '\0' : text_[at_]; }
    bool accept(char c) {
        if (peek() != c) return false;
        ++at_;
        return true;
    }
    // The digit limit keeps the value at 999 or less, so the seconds computed from it cannot
    // overflow. Further digits stay unread for the next step to refuse.
    bool number(int& value, int maxDigits = 3) {
        int digits = 0;
        value = 0;
        while (digits < maxDigits && std::isdigit(static_cast<unsigned char>(peek())))
            value = value * 10 + (text_[at_++] - '0'), ++digits;
        return digits > 0;
    }
    // A name in angle brackets may hold digits and signs, as <+0545> does; a bare one ends at the
    // first non-letter and needs three letters.
    bool name() {
        if (accept('<')) {
            while (!done() && peek() != '>') ++at_;
            return accept('>');
        }
        int letters = 0;
        while (std::isalpha(static_cast<unsigned char>(peek()))) ++at_, ++letters;
        return letters >= 3;
    }
    // [+-]hh[:mm[:ss]] as seconds.
    bool clock(std::int32_t& seconds) {
        int sign = 1;
        if (accept('-'))
            sign = -1;
        else
            accept('+');
        int h = 0, m = 0, s = 0;
        if (!number(h)) return false;
        if (accept(':')) {
            if (!number(m, 2)) return false;
            if (accept(':') && !number(s, 2)) return false;
        }
        // The sign covers the minutes and seconds too: -5:45 is -(18000 + 2700) = -20700.
        seconds = sign * (h * 3600 + m * 60 + s);
        return true;
    }
    bool ruleDate(PosixRuleDate& date) {
        if (accept('M')) {
            date.kind = PosixRuleDate::MONTH_WEEK_DAY;
            if (!number(date.month, 2) || !accept('.') || !number(date.week, 1) || !accept('.') ||
                !number(date.weekday, 1))
                return false;
            if (date.month < 1 || date.month > 12 || date.week < 1 || date.week > 5 || date.weekday > 6) return false;
        } else if (accept('J')) {
            date.kind = PosixRuleDate::JULIAN_NO_LEAP;
            if (!number(date.day) || date.day < 1 || date.day > 365) return false;
        } else {
            date.kind = PosixRuleDate::JULIAN_ZERO;
            if (!number(date.day) || date.day > 365) return false;
        }
        // Set before the optional time is read, so a date without one means 02:00.
        date.time = 7200;
        if (accept('/') && !clock(date.time)) return false;
        return true;
    }

private:
    const std::string& text_;
    std::size_t at_ = 0;
};

std::int64_t readBig(const unsigned char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    // Four-byte values must pass through 32 bits to keep their sign: FF FF F1 F0 is -3600, not
    // 4294963696.
    if (bytes == 4) return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return static_cast<std::int64_t>(v);
}

}  // namespace

void civilFromDays(std::int64_t days, int& year, int& month, int& day) {
    const CalendarTime date = utcCalendarTime(days * 86400);
    year = date.yearsSince1900 + 1900;
    month = date.month + 1;
    day = date.dayOfMonth;
}

int weekdayOfDays(std::int64_t days) {
    // Day 0 was a Thursday, 4. Adding 11, which is 4 + 7, keeps the sum positive for days before
    // 1970: day -1 gives 10 % 7 = 3, a Wednesday.
    return static_cast<int>(((days % 7) + 11) % 7);
}

// The month must be 1 to 12, as it indexes the table.
int monthLength(int year, int month) {
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : lengths[month - 1];
}

std::int64_t posixRuleDay(const PosixRuleDate& date, int year) {
    const std::int64_t jan1 = daysFromCivil(year, 1, 1);
    switch (date.kind) {
        case PosixRuleDate::JULIAN_NO_LEAP:
            // Day 60 is 1 March in every year, so from there on a leap year needs one day more.
            return jan1 + date.day - 1 + (isLeap(year) && date.day >= 60 ? 1 : 0);
        case PosixRuleDate::JULIAN_ZERO:
            // Here 0 is 1 January and 29 February is counted, so 59 is that day in a leap year and
            // 1 March otherwise.
            return jan1 + date.day;
        case PosixRuleDate::MONTH_WEEK_DAY:
        default: {
            const std::int64_t first = daysFromCivil(year, date.month, 1);
            // For M3.2.0 in 2027, 1 March is a Monday: 6 days lead to the first Sunday and 7 more
            // to 14 March.
            std::int64_t day = first + (date.weekday - weekdayOfDays(first) + 7) % 7 + 7 * (date.week - 1);
            // Week 5 can run past the month and then steps back a week: M3.5.0 in 2027 first gives
            // 35 March, then 28 March.
            const std::int64_t last = first + monthLength(year, date.month) - 1;
            while (day > last) day -= 7;
            return day;
        }
    }
}

bool parsePosixZoneRule(const std::string& text, PosixZoneRule& rule) {
    rule = PosixZoneRule{};
    Cursor c(text);
    std::int32_t west = 0;
    if (!c.name() || !c.clock(west)) return false;
    // The text counts hours west of UTC, the rule seconds east, so EST5 becomes -18000.
    rule.standardOffset = -west;
    if (c.done()) return true;
    if (!c.name()) return false;
    rule.hasDaylight = true;
    rule.daylightOffset = rule.standardOffset + 3600;
    if (c.peek() != ',' && !c.done()) {
        if (!c.clock(west)) return false;
        rule.daylightOffset = -west;
    }
    // Without dates POSIX leaves the rule to the implementation; such footers do not occur in the database.
    if (!c.accept(',') || !c.ruleDate(rule.start) || !c.accept(',') || !c.ruleDate(rule.end)) return false;
    // Anything left after the second date makes the rule malformed.
    return c.done();
}

bool TimeZone::loadPosixRule(const std::string& text) {
    transitions_.clear();
    hasFooter_ = parsePosixZoneRule(text, footer_);
    initialOffset_ = footer_.standardOffset;
    return hasFooter_;
}

// Checks the size of each block before reading it. The old contents are dropped first, so after a
// failure the zone has to be loaded again before use.
bool TimeZone::loadTzif(const std::string& bytes, std::string& error) {
    transitions_.clear();
    hasFooter_ = false;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    // Header: magic, version, 15 reserved bytes, six 32-bit counts.
    auto header = [&](std::size_t at, std::uint32_t counts[6]) {
        if (at + 44 > size || bytes.compare(at, 4, "TZif") != 0) return false;
        for (int i = 0; i < 6; ++i) counts[i] = static_cast<std::uint32_t>(readBig(data + at + 20 + 4 * i, 4));
        return true;
    };
    std::uint32_t counts[6];
    if (!header(0, counts)) {
        error = "not a TZif file";
        return false;
    }
    // The counts come from the file, so the sum is taken in 64 bits, where 32 could wrap and pass
    // the size check. One type and one name character, for example, take 6 + 1 = 7 bytes.
    auto blockSize = [](const std::uint32_t n[6], int timeBytes) -> std::uint64_t {
        // isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt
        return std::uint64_t{n[3]} * timeBytes + n[3] + std::uint64_t{n[4]} * 6 + n[5] +
               std::uint64_t{n[2]} * (timeBytes + 4) + n[1] + n[0];
    };
    std::size_t at = 44;
    int timeBytes = 4;
    const char version = bytes[4];
    // From version 2 on the data is repeated with 64-bit times, so the first block is only
    // measured and skipped.
    if (version >= '2') {
        std::uint64_t skip = blockSize(counts, 4);
        if (skip > size - at) {
            error = "truncated version 1 block";
            return false;
        }
        at += static_cast<std::size_t>(skip);
        if (!header(at, counts)) {
            error = "missing version 2 header";
            return false;
        }
        at += 44;
        timeBytes = 8;
    }
    const std::uint64_t need = blockSize(counts, timeBytes);
    const std::uint32_t timeCount = counts[3], typeCount = counts[4];
    // This one check covers the reads of times, indices and types below. A type is required
    // because type 0 supplies the initial offset.
    if (need > size - at || typeCount == 0) {
        error = "truncated data block";
        return false;
    }
    const unsigned char* times = data + at;
    const unsigned char* indices = times + std::size_t{timeCount} * timeBytes;
    const unsigned char* types = indices + timeCount;
    // A type record has six bytes; only the offset in its first four is used.
    auto typeOffset = [&](std::uint32_t index) { return static_cast<std::int32_t>(readBig(types + 6 * index, 4)); };
    for (std::uint32_t i = 0; i < timeCount; ++i) {
        if (indices[i] >= typeCount) {
            error = "transition names a missing type";
            return false;
        }
        transitions_.push_back({readBig(times + std::size_t{i} * timeBytes, timeBytes), typeOffset(indices[i])});
    }
    initialOffset_ = typeOffset(0);
    at += static_cast<std::size_t>(need);
    // The footer stands between two newlines after the 64-bit data. If it is empty or does not
    // parse, loading still succeeds and the last transition's offset stays in force.
    if (timeBytes == 8 && at < size && bytes[at] == '\n') {
        std::size_t end = bytes.find('\n', at + 1);
        if (end != std::string::npos && end > at + 1)
            hasFooter_ = parsePosixZoneRule(bytes.substr(at + 1, end - at - 1), footer_);
    }
    return true;
}

std::int32_t TimeZone::offsetAt(std::int64_t time) const {
    // From the last transition onwards the footer decides, if there is one.
    if (!transitions_.empty() && time < transitions_.back().time) {
        if (time < transitions_.front().time) return initialOffset_;
        // Finds the first transition later than the time; the one before it is in force, so an
        // instant equal to a transition already has the new offset. The search needs ascending
        // times.
        auto it = std::upper_bound(transitions_.begin(), transitions_.end(), time,
                                   [](std::int64_t t, const Transition& x) { return t < x.time; });
        return std::prev(it)->offset;
    }
    if (!hasFooter_) return transitions_.empty() ? initialOffset_ : transitions_.back().offset;
    if (!footer_.hasDaylight) return footer_.standardOffset;
    int year, month, day;
    // Division rounds towards zero, so a negative remainder takes off one more day: second -1
    // belongs to day -1, not day 0.
    civilFromDays((time + footer_.standardOffset) / kDay - ((time + footer_.standardOffset) % kDay < 0), year, month,
                  day);
    // The changes of the local year and its neighbours, so times near the new year are right.
    for (int y : {year + 1, year, year - 1}) {
        // The start is read on the standard clock and the end on the daylight clock. For EST5EDT,
        // 02:00 means 07:00 UTC at the start and 06:00 UTC at the end.
        const std::int64_t start = posixRuleDay(footer_.start, y) * kDay + footer_.start.time - footer_.standardOffset;
        const std::int64_t end = posixRuleDay(footer_.end, y) * kDay + footer_.end.time - footer_.daylightOffset;
        // Years are tried from the latest back, and within a year the later change first, so the
        // first one already passed decides. Where the start is the later, as in southern zones,
        // the order is reversed.
        if (start < end) {
            if (time >= end) return footer_.standardOffset;
            if (time >= start) return footer_.daylightOffset;
        } else {
            if (time >= start) return footer_.daylightOffset;
            if (time >= end) return footer_.standardOffset;
        }
    }
    return footer_.standardOffset;
}

std::vector<std::int64_t> TimeZone::changesBetween(std::int64_t from, std::int64_t to) const {
    std::vector<std::int64_t> changes;
    for (const auto& t : transitions_) {
        if (t.time < from || t.time >= to) continue;
        // A transition may alter only the zone's name or daylight flag; comparing with the second
        // before leaves those out.
        std::int32_t before = offsetAt(t.time - 1);
        if (t.offset != before) changes.push_back(t.time);
    }
    if (hasFooter_ && footer_.hasDaylight) {
        int firstYear, lastYear, m, d;
        // The extra day on each side brings in the neighbouring year when the range begins or ends
        // near a new year; the range test below drops what lies outside.
        civilFromDays(from / kDay - 1, firstYear, m, d);
        civilFromDays(to / kDay + 1, lastYear, m, d);
        // Rule changes up to the last transition are left out, as the transitions already cover
        // that time and would be counted twice.
        const std::int64_t after = transitions_.empty() ? INT64_MIN : transitions_.back().time;
        for (int y = firstYear; y <= lastYear; ++y) {
            const std::int64_t start =
                posixRuleDay(footer_.start, y) * kDay + footer_.start.time - footer_.standardOffset;
            const std::int64_t end = posixRuleDay(footer_.end, y) * kDay + footer_.end.time - footer_.daylightOffset;
            for (std::int64_t t : {start, end})
                if (t >= from && t < to && t > after) changes.push_back(t);
        }
    }
    // Needed because each year adds its start before its end, which is out of order when the start
    // falls in October and the end in April.
    std::sort(changes.begin(), changes.end());
    return changes;
}
