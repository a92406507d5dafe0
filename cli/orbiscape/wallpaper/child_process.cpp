/*
 * Starts a program, waits for it, and ends it early on a stop signal or a time limit. StopSignals
 * turns signals into data on a descriptor, and runChild sleeps on that descriptor between waitpid
 * calls that do not block, so a single poll covers a stop, the child's end and the limit. A stop
 * stays recorded in stopRequested_, so later runChild calls with the same object return at once
 * without starting anything.
 */
#include "cli/orbiscape/wallpaper/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/clock.h"

extern char** environ;

namespace {

// The same set is blocked here, read through the descriptor, and put back to default handling in a
// child; the three uses have to agree.
sigset_t handledSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&set, signal);
    return set;
}

// A child ends on its own, or is ended: asked first, then made to.
constexpr int kGraceMilliseconds = 500;

}  // namespace

StopSignals::StopSignals() {
    sigset_t set = handledSignals();
    auto* saved = new sigset_t;
    pthread_sigmask(SIG_BLOCK, &set, saved);
    savedMask_ = saved;
    // SFD_NONBLOCK lets the read loop in waitForEvent end when nothing is left, and SFD_CLOEXEC
    // keeps the descriptor out of started programs.
    descriptor_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

StopSignals::~StopSignals() {
    if (descriptor_ >= 0) close(descriptor_);
    auto* saved = static_cast<sigset_t*>(savedMask_);
    pthread_sigmask(SIG_SETMASK, saved, nullptr);
    delete saved;
}

bool StopSignals::wait(int milliseconds) {
    if (!stopRequested_) waitForEvent(milliseconds);
    return stopRequested_;
}

void StopSignals::waitForEvent(int milliseconds) {
    // A timeout or an interrupted poll returns just like an event, so callers must check their own
    // condition again afterwards.
    pollfd item{descriptor_, POLLIN, 0};
    if (descriptor_ >= 0 && poll(&item, 1, milliseconds) > 0) {
        signalfd_siginfo info;
        // Reads until the descriptor is empty, since a leftover entry would make the next poll
        // return at once. SIGCHLD only serves to wake the caller.
        while (read(descriptor_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
            if (info.ssi_signo != SIGCHLD) stopRequested_ = true;
    }
}

std::string findExecutable(const std::string& command, const std::string& pathVariable) {
    auto executable = [](const std::string& path) {
        struct stat status;
        // Folders usually carry the execute permission too, hence the test for a regular file.
        return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
    };
    if (command.empty()) return "";
    if (command.find('/') != std::string::npos) return executable(command) ? command : "";
    std::stringstream folders(pathVariable);
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (folder.empty()) continue;  // an empty entry would mean the working folder
        std::string path = folder + "/" + command;
        if (executable(path)) return path;
    }
    return "";
}

int runChild(const std::vector<std::string>& words, StopSignals& signals, std::string* output, int limitMilliseconds) {
    if (words.empty() || signals.stopRequested()) return signals.stopRequested() ? CHILD_STOPPED : CHILD_NOT_STARTED;
    const char* pathVariable = std::getenv("PATH");
    std::string program = findExecutable(words[0], pathVariable ? pathVariable : "/usr/bin:/bin");
    if (program.empty()) return CHILD_NOT_STARTED;

    // A file takes any amount of output while nobody reads it; a pipe could fill up and block the
    // child while this function waits for its end.
    FILE* captured = output ? std::tmpfile() : nullptr;
    if (output && !captured) return CHILD_NOT_STARTED;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (captured) posix_spawn_file_actions_adddup2(&actions, fileno(captured), 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults = handledSignals();
    sigemptyset(&none);
    // A blocked signal mask is inherited by a new program. Without the empty mask the SIGTERM sent
    // by endChild would stay pending and only SIGKILL would work.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    int spawned = posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        if (captured) std::fclose(captured);
        return CHILD_NOT_STARTED;
    }

    // Asked to end first, then made to.
    int status = 0;
    auto endChild = [&] {
        kill(child, SIGTERM);
        // The deadline is fixed once, so signals that wake the loop early do not lengthen the
        // grace period.
        const std::int64_t deadline = platform::monotonicMilliseconds() + kGraceMilliseconds;
        for (std::int64_t left; (left = deadline - platform::monotonicMilliseconds()) > 0;) {
            if (waitpid(child, &status, WNOHANG) == child) return;
            signals.waitForEvent(static_cast<int>(left));
        }
        // Zero means the child is still running and not yet reaped, so its process number cannot
        // have passed to another program when SIGKILL is sent.
        if (waitpid(child, &status, WNOHANG) == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
    };
    const std::int64_t giveUpAt = platform::monotonicMilliseconds() + limitMilliseconds;
    bool stopped = false, timedOut = false;
    for (;;) {
        // Checked before each sleep, so a child that has already ended is found without waiting.
        pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child || (ended < 0 && errno != EINTR)) break;
        int wait = -1;
        if (limitMilliseconds >= 0) {
            const std::int64_t left = giveUpAt - platform::monotonicMilliseconds();
            if (left <= 0) {
                timedOut = true;
                endChild();
                break;
            }
            // Worked out anew each round: with a limit of 1000 and a wake-up after 300, the next
            // sleep lasts at most 700.
            wait = static_cast<int>(left);
        }
        if (signals.wait(wait)) {
            stopped = true;
            endChild();
            break;
        }
    }
    if (captured) {
        output->clear();
        // The child wrote through a copy of this descriptor and so moved the shared file position;
        // without the rewind the read would start at the end. Output of a stopped or timed-out
        // child is returned too.
        std::rewind(captured);
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, captured)) > 0;) output->append(buffer, n);
        std::fclose(captured);
    }
    if (stopped) return CHILD_STOPPED;
    if (timedOut) return CHILD_TIMED_OUT;
    // A child ended by SIGKILL, signal 9, gives 128 + 9 = 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
