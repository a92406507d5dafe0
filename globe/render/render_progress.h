#pragma once
// Where a render reports how far it is: the Windows program connects its tray
// icon, the native command a bar on the terminal. Several renders may report
// through one sink at once; it then shows whichever spoke last.

struct ProgressSink {
    void (*report)(void* context, int percent);  // percent 0..100, on the rendering thread
    void* context;
};

// Hands percent to the sink; a null sink takes nothing.
void reportRenderProgress(const ProgressSink* sink, int percent);
