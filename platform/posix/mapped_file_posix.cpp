/*
 * Maps a whole regular file read-only into memory and exposes it through data_ and size_. open
 * first drops any earlier mapping, so a failed open leaves the object empty, and close can be
 * called repeatedly.
 */
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

bool MappedFile::open(const char* path) {
    close();
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    // mmap rejects a length of zero, so an empty file counts as a failed open.
    bool usable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
                  static_cast<std::uint64_t>(info.st_size) <= SIZE_MAX;
    void* view = usable ? ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
    // The mapping keeps the file; the descriptor is not needed any more.
    ::close(fd);
    if (view == MAP_FAILED) return false;
    data_ = static_cast<const std::uint8_t*>(view);
    size_ = info.st_size;
    return true;
}

void MappedFile::close() {
    if (data_) ::munmap(const_cast<std::uint8_t*>(data_), static_cast<size_t>(size_));
    data_ = nullptr;
    size_ = 0;
}

}  // namespace platform
