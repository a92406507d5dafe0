#pragma once
// Worker threads. Jobs talk through single-word atomic flags (std::atomic),
// never through locks, so this only starts threads and waits for them.

#include <cstdint>

namespace platform {

enum class ThreadPriority { Idle, Normal };

// Processors the system offers this program, at least 1.
int processorCount();

using ThreadEntry = void (*)(void* argument);

class Thread {
public:
    Thread() = default;
    ~Thread();  // detaches a thread that is still running
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // False when the system could not start the thread.
    bool start(ThreadEntry entry, void* argument, ThreadPriority priority);
    // Waits until the thread has ended; no effect when none was started.
    void join();
    // A running thread's priority from now on (an ending worker is hurried).
    void setPriority(ThreadPriority priority);
    bool started() const { return native_ != 0; }

private:
    std::uintptr_t native_ = 0;
};

}  // namespace platform
