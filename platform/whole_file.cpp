// Whole-file reads and writes, the same on every target.
#include <cstdint>
#include <new>

#include "platform/file.h"

namespace platform {

bool readWholeFile(const char* path, std::size_t maxBytes, std::vector<std::uint8_t>* bytes) {
    File file(path, OpenMode::Read);
    if (!file) return false;
    std::int64_t size = fileSize(file.get());
    if (size < 0 || static_cast<std::uint64_t>(size) > maxBytes || size > INT32_MAX) return false;
    try {
        bytes->assign(static_cast<std::size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return size == 0 || readFile(file.get(), bytes->data(), static_cast<std::int32_t>(size)) == size;
}

WholeFileWrite writeWholeFile(const char* path, const void* bytes, std::size_t size) {
    bool ok;
    {
        File file(path, OpenMode::CreateTruncate);
        if (!file) return WholeFileWrite::CannotCreate;
        ok = size <= INT32_MAX &&
             writeFile(file.get(), bytes, static_cast<std::int32_t>(size)) == static_cast<std::int32_t>(size);
    }
    if (ok) return WholeFileWrite::Written;
    deleteFile(path);
    return WholeFileWrite::WriteFailed;
}

}  // namespace platform
