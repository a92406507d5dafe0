#include "platform/mapped_file.h"

#include <windows.h>

#include <cstdint>

namespace platform {

bool MappedFile::open(const char* path) {
    close();
    // Delete sharing too: a map made anew is renamed over the old one while
    // a render may still read it (a mapped file cannot be overwritten).
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER length{};
    bool usable =
        GetFileSizeEx(file, &length) && length.QuadPart > 0 && static_cast<std::uint64_t>(length.QuadPart) <= SIZE_MAX;
    HANDLE mapping = usable ? CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr) : nullptr;
    void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
    // The view keeps the file and the mapping object alive on its own.
    if (mapping) CloseHandle(mapping);
    CloseHandle(file);
    if (!view) return false;
    data_ = static_cast<const std::uint8_t*>(view);
    size_ = length.QuadPart;
    return true;
}

void MappedFile::close() {
    if (data_) UnmapViewOfFile(data_);
    data_ = nullptr;
    size_ = 0;
}

}  // namespace platform
