#pragma once
// A whole file seen as read-only memory (a file mapping on Windows, mmap
// elsewhere), so that scattered reads of large maps cost a memory access
// instead of a system call. The pages belong to the system's file cache and
// are shared with every other reader; nothing is copied into the heap.

#include <cstddef>
#include <cstdint>

namespace platform {

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile() { close(); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // False when the file is missing, empty, larger than the address space
    // can take, or cannot be mapped; the object then stays closed.
    bool open(const char* path);
    void close();

    bool isOpen() const { return data_ != nullptr; }
    const std::uint8_t* data() const { return data_; }
    std::int64_t size() const { return size_; }

private:
    const std::uint8_t* data_ = nullptr;
    std::int64_t size_ = 0;
};

}  // namespace platform
