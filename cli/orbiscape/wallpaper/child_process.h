#pragma once
// Running other programs from `orbiscape wallpaper` while staying ready to
// stop: SIGTERM, SIGINT and SIGHUP are taken as a request to end, never as a
// sudden death, and a child that runs when one comes is ended with it.

#include <string>
#include <vector>

// Blocks the stop signals and SIGCHLD for the whole process (create it
// before any thread) and receives them through a descriptor, so that waiting
// never spins and no handler runs at an arbitrary moment.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    bool stopRequested() const { return stopRequested_; }
    // Sleeps until a stop signal, a child's end or `milliseconds` (-1: no
    // limit); true once a stop was requested.
    bool wait(int milliseconds);
    // The same, even after a stop: for the end of a child being stopped.
    void waitForEvent(int milliseconds);

private:
    int descriptor_ = -1;
    bool stopRequested_ = false;
    void* savedMask_ = nullptr;
};

// The full path of an executable `command` on the search path `pathVariable`
// (a command with a slash is taken as it is), or "".
std::string findExecutable(const std::string& command, const std::string& pathVariable);

enum ChildResult : int {
    CHILD_NOT_STARTED = -1,
    CHILD_STOPPED = -2,    // a stop signal came; the child was ended
    CHILD_TIMED_OUT = -3,  // the child ran longer than it was given; it was ended
};

// Runs words[0] (looked up on PATH) with the other words as its arguments and
// the signal state of a fresh process, and waits for it, at most
// `limitMilliseconds` when that is not -1. Its standard output goes to
// `output` when given, else to ours. The child's exit code, 128 + a signal
// that ended it, or a ChildResult.
int runChild(const std::vector<std::string>& words, StopSignals& signals, std::string* output = nullptr,
             int limitMilliseconds = -1);
