#pragma once
// Where a render reports how far it is: the Windows program connects its tray
// icon, the native command a bar on the terminal. Several renders may report
// at once; the sink then shows whichever spoke last.

#include <atomic>

struct ProgressSink {
    void (*report)(void* context, int percent);  // percent 0..100
    void* context;
};

// nullptr: progress goes nowhere.
extern std::atomic<const ProgressSink*> progressSink;

void reportRenderProgress(int percent);
