#pragma once
// The status line every long cloud step and the map preparation report
// through: the latest text and progress, shown by whichever status dialog is
// registered. The engine knows the dialog only as a sink, so it makes no
// window calls itself; the Windows dialogs register one that sets their
// controls IDC_STATUS_TEXT and IDC_STATUS_PROGRESS.

#include <atomic>
#include <cstdint>

inline constexpr int IDC_STATUS_PROGRESS = 1079;
inline constexpr int IDC_STATUS_TEXT = 1120;
inline constexpr int kStatusTextCapacity = 256;

// show is called on the reporting thread with the whole status: a progress
// of 0 or more enables the bar at that position, a negative one disables it.
struct StatusWindow {
    void (*show)(void* context, const char* text, std::int32_t progress);
    void* context;
};

// Latest message ("Idle" at start); it outlives the dialogs so that one
// opened later shows it.
extern char statusText[kStatusTextCapacity];
extern std::atomic<std::int32_t> statusProgress;
// The registered dialog's sink, or null. A dialog sets it on WM_INITDIALOG
// and clears it on WM_DESTROY; the sink must live while registered.
extern std::atomic<const StatusWindow*> statusWindow;

// Copies text (when given, cut to the buffer) into statusText, stores the
// progress and passes both to the registered window.
void reportStatus(const char* text, std::int32_t progress);
