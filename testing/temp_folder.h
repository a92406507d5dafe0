/*
 * Makes a uniquely named directory under the system's temporary path on construction and deletes
 * it on destruction. In between, the accessors turn bare names into full paths and move whole
 * files in and out as raw bytes. The path is the one piece of state per object, and copying is
 * disabled because two owners would both delete the same directory.
 */
#pragma once
// A fresh folder per test, removed with everything in it afterwards.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file.h"

namespace testing_support {

class TempFolder {
public:
    TempFolder() {
        static int counter = 0;
        auto base = std::filesystem::temp_directory_path();
        for (;;) {
            // create_directory returns false for a name that already exists, so the loop goes
            // round again and the raised counter yields a different name.
            path_ = base / ("ocl-test-" + std::to_string(nowTicks()) + "-" + std::to_string(++counter));
            std::error_code error;
            if (std::filesystem::create_directory(path_, error)) break;
        }
    }
    ~TempFolder() {
        std::error_code error;
        // Read-only files would stop remove_all on Windows.
        for (auto& entry : std::filesystem::recursive_directory_iterator(path_, error))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, error);
        std::filesystem::remove_all(path_, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder with a trailing separator, as the programs keep their folders.
    std::string dir() const { return path_.string() + platform::kPathSeparator; }
    std::string file(const std::string& name) const { return dir() + name; }

    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    // Keeps the low 28 bits of the clock, so values can repeat; the counter and the
    // create_directory check settle uniqueness.
    static long long nowTicks() {
        return static_cast<long long>(std::chrono::steady_clock::now().time_since_epoch().count() & 0xFFFFFFF);
    }
    std::filesystem::path path_;
};

}  // namespace testing_support
