#pragma once
// A file handle with one in-memory window that re-centres on every miss, so
// that the renderer's scattered single-pixel reads (100-byte windows) and the
// sequential writers (up to 64 KiB) share one simple mechanism. Every access
// names an absolute byte position.

#include <cstdint>

#include "platform/file.h"

class BufferedFile {
public:
    BufferedFile() = default;
    ~BufferedFile() { closeFile(); }
    BufferedFile(const BufferedFile&) = delete;
    BufferedFile& operator=(const BufferedFile&) = delete;

    // 0; 1 already open; 2 no memory for the window; 3 cannot open or create.
    // A file opened for writing keeps its contents: end it with truncateAt.
    int openFile(const char* path, bool forWriting, std::int32_t capacity);
    // 0; 1 a byte cannot be reached (seek failed or past the end of the file).
    int readAt(std::int32_t position, void* destination, std::int32_t count);
    // 0; 1 the window cannot be moved to a byte.
    int writeAt(std::int32_t position, const void* source, std::int32_t count);
    // Writes a long run (rows a writer has assembled) straight to the file
    // in one call; the window is written back first and forgotten. 0; 1 the
    // seek failed; 2 not every byte was written.
    int writeThrough(std::int32_t position, const void* source, std::int32_t count);
    // 0; 1 the seek to the window failed.
    int flushWindow();
    // 0; 1 the seek to the length failed; 2 the end of file cannot be set.
    int truncateAt(std::int32_t length);
    std::int64_t fileSize() const;
    // Flushes and releases everything; harmless when already closed.
    void closeFile();

    bool isOpen() const { return handle_ != platform::kInvalidFile; }

private:
    bool insideValidWindow(std::int32_t position) const;
    bool moveWindow(std::int32_t position);

    std::int32_t capacity_ = 0;
    platform::FileHandle handle_ = platform::kInvalidFile;
    std::int32_t windowStart_ = 0;
    std::int32_t windowValid_ = 0;  // bytes at the window's start that mirror the file
    std::uint8_t* buffer_ = nullptr;
    bool dirty_ = false;
};
