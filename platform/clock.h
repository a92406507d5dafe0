#pragma once
// Wall-clock time, a monotonic clock and sleeping.

#include <cstdint>

namespace platform {

// Seconds since 1970-01-01 UTC, as the C library's time() counts them.
std::int64_t currentTime();
// Milliseconds from an arbitrary start; never goes backwards.
std::int64_t monotonicMilliseconds();
void sleepMilliseconds(std::int32_t milliseconds);

}  // namespace platform
