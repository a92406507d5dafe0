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

// Every file a program writes is replaced whole: the bytes go to a temporary
// file beside it (replacementPath), reach the disk, and then take the file's
// place in one step (replaceFile). A reader, and a restart after a kill or a
// power cut at any moment, finds the old file or the new one, never a
// mixture; a failed write leaves the old file as it was and no temporary
// file behind.
enum class WholeFileWrite {
    Written,
    CannotCreate,   // the temporary file could not be made (no folder, no rights)
    WriteFailed,    // a write or the flush failed (the disk is full)
    CannotReplace,  // the file could not be replaced (a reader kept it locked)
};
struct FilePiece {
    const void* bytes;
    std::size_t size;
};
// The pieces one after the other make the file.
WholeFileWrite writeWholeFile(const char* path, const FilePiece* pieces, std::size_t count);
WholeFileWrite writeWholeFile(const char* path, const void* bytes, std::size_t size);
// The temporary name a whole-file write uses beside path. One per file: a
// kill leaves at most one behind, and the next save takes it over.
std::string replacementPath(const char* path);
// The steps of a whole-file write. createReplacement creates or empties
// replacementPath(path) for writing, held so that no second writer of the
// same file writes into it until it is in place or gone; it takes the
// permissions of the file it replaces, where the system keeps them.
// commitReplacement puts it, written, flushed and still held, in the place
// of path in one step (replaceFile's rules); discardReplacement removes a
// failed one, still held. Either way the caller closes it afterwards.
FileHandle createReplacement(const char* path);
bool commitReplacement(FileHandle replacement, const char* path);
void discardReplacement(FileHandle replacement, const char* path);
// Makes what was written reach the disk before it returns.
bool flushFile(FileHandle file);

bool fileExists(const char* path);
bool deleteFile(const char* path);
// Replaces an existing destination whole, as replaceFile does.
bool copyFile(const char* source, const char* destination);
// Puts the finished file source in the place of destination in one step,
// replacing it; both lie in the same folder. Source's bytes reach the disk
// first. A reader sees the old or the new file, never a mixture. A
// destination a reader holds open without letting it be deleted (Windows) is
// tried again for a while. False (and nothing changed) when it cannot be done.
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
