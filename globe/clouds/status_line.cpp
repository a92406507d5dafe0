/*
 * Holds one text, progress value and window pointer for the whole process; a report calls the
 * window with the mutex still held, so replacing or clearing the window waits for a running call
 * to finish.
 */
#include "globe/clouds/status_line.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// Guards the text and the registered window. Held only to copy the text and
// to tell the window, never while waiting for anything.
std::mutex lock;
char text[kStatusTextCapacity] = "Idle";
const StatusWindow* window = nullptr;
std::atomic<std::int32_t> progress{0};

}  // namespace

void reportStatus(const char* newText, std::int32_t newProgress) {
    std::lock_guard<std::mutex> guard(lock);
    if (newText) {
        std::size_t length = std::strlen(newText);
        // A 300-character text keeps its first 255, leaving the last byte for the terminator.
        if (length >= kStatusTextCapacity) length = kStatusTextCapacity - 1;
        std::memmove(text, newText, length);
        text[length] = '\0';
    }
    progress.store(newProgress);
    if (window) window->show(window->context, text, newProgress);
}

std::string latestStatusText() {
    std::lock_guard<std::mutex> guard(lock);
    return text;
}

std::int32_t latestStatusProgress() {
    // Takes no lock, so a text read just before may belong to an earlier report.
    return progress.load();
}

void setStatusWindow(const StatusWindow* newWindow) {
    std::lock_guard<std::mutex> guard(lock);
    window = newWindow;
}

void clearStatusWindow(const StatusWindow* oldWindow) {
    std::lock_guard<std::mutex> guard(lock);
    // A late clear by a replaced window leaves its successor registered.
    if (window == oldWindow) window = nullptr;
}

bool hasStatusWindow() {
    std::lock_guard<std::mutex> guard(lock);
    return window != nullptr;
}
