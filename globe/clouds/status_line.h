#pragma once
// The status line every long cloud step and the map preparation report
// through: the latest text and progress, kept beyond the dialogs so that one
// opened later shows them. Any thread may report. A report only publishes:
// the text under a small lock, the progress as one atomic word, then a word
// to the registered window. Windows never hear from a reporting thread
// directly: the Windows status dialogs post themselves a message and set
// their controls on their own thread (status_window_win32.h).

#include <cstdint>
#include <string>

inline constexpr int kStatusTextCapacity = 256;

// Told of every report on the reporting thread, while the status line is
// locked: it must return at once (print, or post a message) and must not
// report itself. A progress of 0 or more shows the bar at that position, a
// negative one none.
struct StatusWindow {
    void (*show)(void* context, const char* text, std::int32_t progress);
    void* context;
};

// Takes the text (when given, cut to kStatusTextCapacity - 1 characters) and
// the progress, then tells the registered window.
void reportStatus(const char* text, std::int32_t progress);

// The latest text ("Idle" before the first report) and progress.
std::string latestStatusText();
std::int32_t latestStatusProgress();

// Makes `window` the one that is told (nullptr: none). Once this returns,
// the window it replaces is neither being told nor told again, so its owner
// may go away.
void setStatusWindow(const StatusWindow* window);
// The same with nullptr, when `window` is still the registered one.
void clearStatusWindow(const StatusWindow* window);
bool hasStatusWindow();
