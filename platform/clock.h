#pragma once
// Wall-clock time, a monotonic clock and sleeping.

#include <cstdint>

namespace platform {

// Seconds since 1970-01-01 UTC, as the C library's time() counts them.
std::int64_t currentTime();
// The system time as a Windows file time: 100-nanosecond intervals since
// 1601-01-01 UTC.
std::int64_t currentFileTime();
// Milliseconds from an arbitrary start; never goes backwards.
std::int64_t monotonicMilliseconds();
void sleepMilliseconds(std::int32_t milliseconds);

}  // namespace platform
