/*
 * Keeps an exclusive flock on an open descriptor, so a valid handle means the lock is held and
 * closing it gives the lock up.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {
// O_NOFOLLOW: a link planted in a shared folder must not redirect the lock.
FileHandle lockFile(const char* path, int operation) {
    int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return kInvalidFile;
    int result;
    // Only a wait cut short by a signal is retried; with LOCK_NB, a lock held elsewhere ends the
    // loop.
    while ((result = flock(fd, operation)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        close(fd);
        return kInvalidFile;
    }
    return fd;
}
}  // namespace

bool FileLock::lock(const char* path) {
    // A failed call therefore leaves no earlier lock behind.
    unlock();
    file_ = lockFile(path, LOCK_EX);
    return held();
}

bool FileLock::tryLock(const char* path) {
    unlock();
    file_ = lockFile(path, LOCK_EX | LOCK_NB);
    return held();
}

void FileLock::unlock() {
    if (file_ != kInvalidFile) close(static_cast<int>(file_));
    file_ = kInvalidFile;
}

std::uint32_t currentProcessId() {
    return static_cast<std::uint32_t>(getpid());
}

}  // namespace platform
