#pragma once
// Runs work where no file can grow beyond a limit, as on a disk that has run
// full: writes past the limit fail, everything else works as usual.
// Natively the work runs in a child process with RLIMIT_FSIZE. A Windows test
// program cannot set a limit for itself: its ctest entry starts it through
// cmake/wine-run-full-disk, which sets the limit for the Wine process and
// names it in FULL_DISK_LIMIT; the work then runs in the program itself.

#include <cstdint>
#include <cstdlib>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace testing_support {

// The limit the program runs under on Windows; none natively.
inline std::optional<std::uint64_t> fullDiskLimit() {
#ifdef _WIN32
    char text[32] = "";
    if (GetEnvironmentVariableA("FULL_DISK_LIMIT", text, sizeof text) == 0) return std::nullopt;
    return std::strtoull(text, nullptr, 10);
#else
    return std::nullopt;
#endif
}

// True when work can run under the limit here: always natively; on Windows
// only where the test program was started under that limit.
inline bool canRunUnderFileSizeLimit([[maybe_unused]] std::uint64_t limit) {
#ifdef _WIN32
    const std::optional<std::uint64_t> given = fullDiskLimit();
    return given && *given == limit;
#else
    return true;
#endif
}

// work() returns what the test checks afterwards; -1 when the work could
// not run (a child that died, no limit on Windows).
template <typename Work>
int underFileSizeLimit([[maybe_unused]] std::uint64_t limit, Work work) {
#ifdef _WIN32
    if (!canRunUnderFileSizeLimit(limit)) return -1;
    return work();
#else
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        // A write past the limit fails with EFBIG instead of ending the process.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limited{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        if (setrlimit(RLIMIT_FSIZE, &limited) != 0) _exit(255);
        _exit(work());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
#endif
}

}  // namespace testing_support
