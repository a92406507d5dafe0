/*
 * Reads the wall and monotonic clocks, scaling them to fixed units, and sleeps through
 * interruptions.
 */
#include "platform/clock.h"

#include <time.h>

namespace platform {

std::int64_t currentTime() {
    return static_cast<std::int64_t>(::time(nullptr));
}

std::int64_t currentFileTime() {
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    // 1970-01-01 as a Windows file time.
    constexpr std::int64_t kUnixEpochAsFileTime = 116444736000000000LL;
    // File times count steps of 100 nanoseconds, 10000000 to the second.
    return kUnixEpochAsFileTime + static_cast<std::int64_t>(now.tv_sec) * 10000000 + now.tv_nsec / 100;
}

std::int64_t monotonicMilliseconds() {
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void sleepMilliseconds(std::int32_t milliseconds) {
    if (milliseconds <= 0) return;
    timespec wait{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    // nanosleep writes the time left back into wait, so an interrupted sleep continues with the
    // remainder.
    while (::nanosleep(&wait, &wait) != 0) {
    }
}

}  // namespace platform
