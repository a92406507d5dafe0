#pragma once
// One running instance per user: the main window publishes its handle as the
// registry value "Running"; a later start proves that the window is really a
// running instance by a private query and hands its request over.

#include <windows.h>

#include <cstdint>

inline constexpr UINT MSG_INSTANCE_QUERY = 0x83F9;

struct InstanceGuard {
    const char* keyPath;      // "Software\\Tandemix\\<product>"
    const char* productName;  // class string of a newly created key
    std::uint32_t identity;   // the main dialog's answer to MSG_INSTANCE_QUERY
    bool openKeyReadOnly;     // look up without creating the key
    bool clearByDeleting;     // at exit delete "Running" rather than write 0
};

// The main window of a verified running instance, or nullptr.
HWND findRunningInstance(const InstanceGuard& guard);
void recordRunningInstance(const InstanceGuard& guard, HWND mainWindow);
void clearRunningInstance(const InstanceGuard& guard);

// For the main dialog's procedure: answers the query. True when handled.
bool answerInstanceQuery(const InstanceGuard& guard, HWND dialog, UINT message);
