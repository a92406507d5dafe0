#pragma once
// A lock between processes on a file, for work on shared files that only
// one process may do at a time. The system drops it when its holder ends,
// however it ends, so a killed holder never keeps others waiting.

#include <cstdint>
#include <string>

#include "platform/file.h"

namespace platform {

class FileLock {
public:
    FileLock() = default;
    ~FileLock() { unlock(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock on `path` (created when missing), waiting while another
    // holder has it. False when the file cannot be opened or locked.
    bool lock(const char* path);
    // The same without waiting: false also when another holder has it.
    bool tryLock(const char* path);
    void unlock();
    bool held() const { return file_ != kInvalidFile; }

private:
    FileHandle file_ = kInvalidFile;
};

// This process's id, which no process running at the same time shares.
std::uint32_t currentProcessId();

}  // namespace platform
