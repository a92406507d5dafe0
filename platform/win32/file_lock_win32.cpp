#include "platform/file_lock.h"

#include <windows.h>

namespace platform {

namespace {
// Shared for reading, writing and deleting: the lock is the byte range, not
// the handle, so that holders and waiters can all open the file.
FileHandle lockFile(const char* path, DWORD flags) {
    HANDLE handle =
        CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return kInvalidFile;
    OVERLAPPED at{};
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | flags, 0, 1, 0, &at)) {
        CloseHandle(handle);
        return kInvalidFile;
    }
    return reinterpret_cast<FileHandle>(handle);
}
}  // namespace

bool FileLock::lock(const char* path) {
    unlock();
    file_ = lockFile(path, 0);
    return held();
}

bool FileLock::tryLock(const char* path) {
    unlock();
    file_ = lockFile(path, LOCKFILE_FAIL_IMMEDIATELY);
    return held();
}

void FileLock::unlock() {
    if (file_ != kInvalidFile) CloseHandle(reinterpret_cast<HANDLE>(file_));
    file_ = kInvalidFile;
}

std::uint32_t currentProcessId() {
    return GetCurrentProcessId();
}

}  // namespace platform
