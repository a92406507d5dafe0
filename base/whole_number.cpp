/*
 * Parses a whole number from a bounded copy of the text, then clamps it to the range.
 */
#include "base/whole_number.h"

#include <cstdio>
#include <cstdlib>

int parseIntClamped(const char* text, int minimum, int maximum, int* error) {
    char copy[32];
    std::snprintf(copy, sizeof copy, "%s", text);
    if (copy[0] == '\0') {
        *error = 1;
        return 0;
    }
    char* end = nullptr;
    // Digits beyond the range of long come back as LONG_MIN or LONG_MAX, so they still clamp to a
    // bound.
    const long value = std::strtol(copy, &end, 10);
    // Leading spaces are skipped by strtol, but anything after the digits, even a space, gives
    // error 2.
    if (end == copy || *end != '\0') {
        *error = 2;
        return 0;
    }
    *error = 0;
    if (maximum < minimum || value < minimum) return minimum;
    if (value > maximum) return maximum;
    return static_cast<int>(value);
}
