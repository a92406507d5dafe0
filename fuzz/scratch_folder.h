#pragma once
// The program folder of a globe fuzz target: one per process, under the
// system's temporary folder, reused by every input (the engines read maps
// and tables from files, so each input is written there first).

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz_support {

// Removed with everything in it when the process ends normally.
class ScratchFolder {
public:
    explicit ScratchFolder(const char* target)
        : path_(std::filesystem::temp_directory_path() /
                (std::string(target) + "-" + std::to_string(static_cast<long>(getpid())))) {
        std::error_code error;
        std::filesystem::create_directories(path_, error);
    }
    ~ScratchFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string withSeparator() const { return path_.string() + "/"; }

private:
    std::filesystem::path path_;
};

inline const std::string& scratchFolder(const char* target) {
    static const ScratchFolder folder(target);
    static const std::string path = folder.withSeparator();
    return path;
}

inline void writeFile(const std::string& path, const void* bytes, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    writeFile(path, bytes.data(), bytes.size());
}

// Removes every file a run left behind except those named in `keep`.
inline void removeAllBut(const std::string& folder, std::initializer_list<const char*> keep) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        bool kept = false;
        for (const char* name : keep) kept = kept || entry.path().filename() == name;
        if (!kept) std::filesystem::remove(entry.path(), error);
    }
}

}  // namespace fuzz_support
