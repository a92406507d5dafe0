/*
 * Wraps the system clocks: UTC time as seconds since 1970 and as 100-ns ticks since 1601, and
 * milliseconds since boot, which setting the clock does not move; sleeping zero or less returns at
 * once.
 */
#include "platform/clock.h"

#include <windows.h>

#include <ctime>

namespace platform {

std::int64_t currentTime() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

std::int64_t currentFileTime() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER ticks;
    ticks.LowPart = now.dwLowDateTime;
    ticks.HighPart = now.dwHighDateTime;
    return static_cast<std::int64_t>(ticks.QuadPart);
}

std::int64_t monotonicMilliseconds() {
    return static_cast<std::int64_t>(GetTickCount64());
}

void sleepMilliseconds(std::int32_t milliseconds) {
    if (milliseconds > 0) Sleep(static_cast<DWORD>(milliseconds));
}

}  // namespace platform
