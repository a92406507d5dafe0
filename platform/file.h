#pragma once
// Files as the engines need them. Paths are narrow strings in the system's
// own form ("C:\\dir\\name" on Windows, "/dir/name" elsewhere). On Windows
// every handle shares read and write access, so a file one thread writes can
// be read by another.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

using FileHandle = std::intptr_t;
inline constexpr FileHandle kInvalidFile = -1;

enum class OpenMode {
    Read,            // existing file, read access
    ReadWriteKeep,   // read and write, created when missing, contents kept
    CreateTruncate,  // read and write, created or emptied
};

FileHandle openFile(const char* path, OpenMode mode);
void closeFile(FileHandle file);

// Owns an open file, so that it is closed on every path out of a scope.
class File {
public:
    File() = default;
    explicit File(FileHandle handle) : handle_(handle) {}
    File(const char* path, OpenMode mode) : handle_(openFile(path, mode)) {}
    ~File() { close(); }
    File(File&& other) noexcept : handle_(other.release()) {}
    File& operator=(File&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = other.release();
        }
        return *this;
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    FileHandle get() const { return handle_; }
    explicit operator bool() const { return handle_ != kInvalidFile; }
    FileHandle release() {
        FileHandle handle = handle_;
        handle_ = kInvalidFile;
        return handle;
    }
    void close() {
        if (handle_ != kInvalidFile) closeFile(handle_);
        handle_ = kInvalidFile;
    }

private:
    FileHandle handle_ = kInvalidFile;
};

// False when the position cannot be reached (negative, or the seek failed).
bool seekFile(FileHandle file, std::int64_t position);
// Bytes transferred, or -1 on failure.
std::int32_t readFile(FileHandle file, void* destination, std::int32_t count);
// Reads at a position in one call (no separate seek); bytes transferred, 0
// at or past the end, -1 on failure. Where the file pointer ends up is not
// defined.
std::int32_t readFileAt(FileHandle file, std::int64_t position, void* destination, std::int32_t count);
std::int32_t writeFile(FileHandle file, const void* source, std::int32_t count);
// Ends the file at the current position.
bool setEndOfFile(FileHandle file);
// -1 when unknown.
std::int64_t fileSize(FileHandle file);

// Reads a whole file; false when it cannot be opened or read or is larger
// than maxBytes.
bool readWholeFile(const char* path, std::size_t maxBytes, std::vector<std::uint8_t>* bytes);
// Creates or replaces a file with these bytes; a failed write leaves no file.
enum class WholeFileWrite { Written, CannotCreate, WriteFailed };
WholeFileWrite writeWholeFile(const char* path, const void* bytes, std::size_t size);

bool fileExists(const char* path);
bool deleteFile(const char* path);
// Replaces an existing destination.
bool copyFile(const char* source, const char* destination);
// Renames source to destination in one step, replacing an existing
// destination; both lie in the same folder. A reader sees the old or the new
// file, never a mixture. False (and nothing changed) when it cannot be done.
bool replaceFile(const char* source, const char* destination);
// Seconds since 1970-01-01 UTC of the last write, or -1 when the file is missing.
std::int64_t lastWriteTime(const char* path);
// The last write of an open file as a Windows file time (100-nanosecond
// intervals since 1601-01-01 UTC), or -1 when it cannot be read.
std::int64_t lastWriteFileTime(FileHandle file);
// Sets the last write time of an existing file to now, its content as it was.
bool touchFile(const char* path);
// Clears read-only and similar attributes so that the file can be rewritten.
bool setNormalAttributes(const char* path);

// Names (not paths) of the files in a folder matching a pattern with '*' and
// '?' (case-insensitive, as on Windows), in the order the folder yields them.
std::vector<std::string> listFolder(const char* folder, const char* pattern);

// True for '\\' everywhere and for '/' where it separates folders too.
bool isPathSeparator(char c);
inline constexpr char kPathSeparator =
#ifdef _WIN32
    '\\';
#else
    '/';
#endif

// Folder of the running executable, ending in the path separator.
std::string executableFolder();

// The user's folder for temporary files, ending in the path separator.
std::string temporaryFolder();

}  // namespace platform
