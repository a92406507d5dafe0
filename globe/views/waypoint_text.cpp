/*
 * Turns waypoint records into the tab-separated rows of the list and typed cell text back into
 * numbers. formatWaypointRow lays out the columns that waypointCell takes apart, so a change to
 * the tabs or the padding concerns both. The readers share no state. Start times and whole numbers
 * go through strtol, which accepts leading blanks and a sign, while parseAngle scans the digits
 * itself and takes its sign from letters.
 */
#include "globe/views/waypoint_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr char kDegreeSign = '\xB0';

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// strtol's value kept within int; sets *end past what was read (text when nothing was).
long readLong(const char* text, const char** end) {
    char* stop = nullptr;
    // A number too large for long comes back as the nearest limit of long, so the callers'
    // clamping still ends at the right side of the range.
    long value = std::strtol(text, &stop, 10);
    *end = stop;
    return value;
}

// Where long is wider than int, a plain cast could turn a huge number into a small or negative
// one.
int toInt(long value) {
    return static_cast<int>(std::clamp<long>(value, -2147483647L, 2147483647L));
}

}  // namespace

std::string formatWaypointRow(const CameraPathPoint& point, int index) {
    char position[96];
    // The sign goes into the letter and the number is rounded to whole degrees, so a cell read
    // back gives 52 for a stored 51.5.
    std::snprintf(position, sizeof position, "%.0f%c %s\t%.0f%c %s   ", std::fabs(point.latitude) * kDegreesPerRadian,
                  kDegreeSign, point.latitude < 0 ? "S" : "N", std::fabs(point.longitude) * kDegreesPerRadian,
                  kDegreeSign, point.longitude < 0 ? "W" : "E");
    char minutes[24];
    if (index == 0)
        std::snprintf(minutes, sizeof minutes, "%02d:%02d", (point.minutes / 60) % 24, point.minutes % 60);
    else
        std::snprintf(minutes, sizeof minutes, "%d", point.minutes);
    // The small allowance keeps 0.29 (stored from 29 %) showing 29, not 28.
    const double percent = point.zoom * 100 + 1e-7;
    // Casting a double outside int's range is undefined, hence the clamp first. Infinity and NaN
    // show as 0.
    const int zoom = std::isfinite(percent) ? static_cast<int>(std::clamp(percent, -1e9, 1e9)) : 0;
    char row[160];
    std::snprintf(row, sizeof row, "%s\t%s\t%d", position, minutes, zoom);
    return row;
}

std::string waypointCell(const std::string& row, int column) {
    std::size_t start = 0;
    // Each round moves start just past the next tab; column 0 needs none.
    for (int i = 0; i < column; ++i) {
        start = row.find('\t', start);
        if (start == std::string::npos) return "";
        ++start;
    }
    std::size_t end = row.find('\t', start);
    std::string cell = row.substr(start, end == std::string::npos ? std::string::npos : end - start);
    while (!cell.empty() && cell.back() == ' ') cell.pop_back();
    return cell;
}

double parseAngle(const char* text) {
    // The letter counts wherever it stands, so "W 30" and "30 W" read alike.
    const bool negative = std::strchr(text, 'S') || std::strchr(text, 'W');
    const char* p = text;
    while (*p && !isDigit(*p)) ++p;
    double value = 0;
    for (; isDigit(*p); ++p) value = value * 10 + (*p - '0');
    if (*p == '.') {
        double scale = 0.1;
        // Each decimal weighs a tenth of the one before: "12.5 W" gives 12 + 5 * 0.1, then -12.5
        // degrees.
        for (++p; isDigit(*p); ++p, scale /= 10) value += (*p - '0') * scale;
    }
    return (negative ? -value : value) * kRadiansPerDegree;
}

int parseStartTime(const char* text) {
    const char* end = text;
    long hour = readLong(text, &end);
    long minute = 0;
    // As "%d:%d" reads it: the colon right after the hour, then the minute.
    if (end != text && *end == ':') {
        const char* minuteText = end + 1;
        minute = readLong(minuteText, &end);
        if (end == minuteText) minute = 0;
    }
    // "25:70" becomes 23 * 60 = 1380 here and 1380 + 59 = 1439 below, the last minute of the day.
    int minutes = static_cast<int>(std::clamp<long>(hour, 0, 23)) * 60;
    if (minute >= 0) minutes += static_cast<int>(std::min<long>(minute, 59));
    return minutes;
}

bool parseWholeNumber(const char* text, int low, int high, int* value) {
    const char* end = text;
    const int number = toInt(readLong(text, &end));
    // end still at text means that no digits were read; this must be tested before *value is
    // written, as the 0 from strtol looks like a typed 0.
    if (end == text) return false;
    *value = std::clamp(number, low, high);
    return true;
}
