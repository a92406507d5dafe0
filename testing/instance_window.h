#pragma once
// The window a running program names in its instance record: the "Running"
// value under its settings key holds the handle in its 32-bit stored form.

#include <windows.h>

#include <cstdint>

#include "common/registry.h"
#include "common/stored_handle.h"
#include "common/win32_handles.h"
#include "testing/program_runner.h"

namespace testing_support {

// nullptr while the record is missing, zero or names no live window.
inline HWND recordedInstanceWindow(const char* settingsKey) {
    std::uint32_t stored = 0;
    ScopedRegKey key;
    if (!registry::openKeyForReading(settingsKey, key.receive()) ||
        !registry::readExactBinary(key.get(), "Running", &stored, sizeof stored) || stored == 0)
        return nullptr;
    HWND window = windowFromStoredHandle(stored);
    return IsWindow(window) ? window : nullptr;
}

inline HWND waitForInstanceWindow(const char* settingsKey, int milliseconds = 30000) {
    HWND window = nullptr;
    waitUntil([&] { return (window = recordedInstanceWindow(settingsKey)) != nullptr; }, milliseconds);
    return window;
}

}  // namespace testing_support
