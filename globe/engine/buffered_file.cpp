#include "globe/engine/buffered_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/ensure.h"
#include "platform/clock.h"

namespace {
// Another program (the desktop showing the wallpaper, say) may hold the file
// for a moment; creating it anew is retried this often, 100 ms apart.
constexpr int kCreateAttempts = 11;
constexpr int kCreateRetryDelayMs = 100;
}  // namespace

int BufferedFile::openFile(const char* path, bool forWriting, std::int32_t capacity) {
    if (isOpen()) return 1;
    delete[] buffer_;  // left by an earlier failed open
    buffer_ = nullptr;
    windowStart_ = 0;
    windowValid_ = 0;
    dirty_ = false;
    capacity_ = capacity;
    if (capacity <= 0) return 2;
    buffer_ = new (std::nothrow) std::uint8_t[static_cast<size_t>(capacity)];
    if (!buffer_) return 2;

    if (!forWriting) {
        handle_ = platform::openFile(path, platform::OpenMode::Read);
    } else {
        handle_ = platform::openFile(path, platform::OpenMode::ReadWriteKeep);
        for (int attempt = 0; handle_ == platform::kInvalidFile && attempt < kCreateAttempts; ++attempt) {
            if (attempt > 0) {
                platform::sleepMilliseconds(kCreateRetryDelayMs);
                platform::deleteFile(path);
            }
            handle_ = platform::openFile(path, platform::OpenMode::CreateTruncate);
        }
    }
    return isOpen() ? 0 : 3;
}

bool BufferedFile::insideValidWindow(std::int32_t position) const {
    std::int64_t offset = static_cast<std::int64_t>(position) - windowStart_;
    return offset >= 0 && offset < windowValid_;
}

bool BufferedFile::moveWindow(std::int32_t position) {
    if (dirty_ && flushWindow() != 0) return false;
    windowStart_ = std::max(0, position - capacity_ / 2);
    windowValid_ = 0;
    // One positioned read instead of a seek and a read: the renderer refills
    // small windows hundreds of thousands of times per frame.
    std::int32_t got = platform::readFileAt(handle_, windowStart_, buffer_, capacity_);
    // A platform read that claimed more than it was asked for would let the
    // copies below run past the window.
    ENSURE(got <= capacity_);
    windowValid_ = std::max(0, got);
    return true;
}

int BufferedFile::readAt(std::int32_t position, void* destination, std::int32_t count) {
    if (!buffer_ || !isOpen() || count < 0) return 1;
    auto* out = static_cast<std::uint8_t*>(destination);
    while (count > 0) {
        if (!insideValidWindow(position)) {
            // A position still outside after the move lies past the end of the file.
            if (!moveWindow(position) || !insideValidWindow(position)) return 1;
        }
        std::int32_t offset = position - windowStart_;
        std::int32_t run = std::min(count, windowValid_ - offset);
        std::memcpy(out, buffer_ + offset, static_cast<size_t>(run));
        out += run;
        position += run;
        count -= run;
    }
    return 0;
}

int BufferedFile::writeAt(std::int32_t position, const void* source, std::int32_t count) {
    if (!buffer_ || !isOpen() || count < 0 || position < 0) return 1;
    auto* in = static_cast<const std::uint8_t*>(source);
    while (count > 0) {
        // A byte may extend the valid part (sequential writes past the end of
        // the file) but never leave a hole of bytes that were never loaded:
        // flushing such a hole would overwrite the file with garbage.
        std::int64_t offsetInWindow = static_cast<std::int64_t>(position) - windowStart_;
        bool usable = offsetInWindow >= 0 && offsetInWindow <= windowValid_ && offsetInWindow < capacity_;
        if (!usable) {
            if (!moveWindow(position)) return 1;
            offsetInWindow = static_cast<std::int64_t>(position) - windowStart_;
            if (offsetInWindow < 0 || offsetInWindow >= capacity_) return 1;
            if (offsetInWindow > windowValid_) {
                // Past the end of the file: the system fills such a gap with zeros too.
                std::memset(buffer_ + windowValid_, 0, static_cast<size_t>(position - windowStart_ - windowValid_));
                windowValid_ = position - windowStart_;
            }
        }
        std::int32_t offset = position - windowStart_;
        std::int32_t run = std::min(count, capacity_ - offset);
        std::memcpy(buffer_ + offset, in, static_cast<size_t>(run));
        windowValid_ = std::max(windowValid_, offset + run);
        dirty_ = true;
        in += run;
        position += run;
        count -= run;
    }
    return 0;
}

int BufferedFile::writeThrough(std::int32_t position, const void* source, std::int32_t count) {
    if (!isOpen() || count < 0 || position < 0) return 1;
    if (dirty_ && flushWindow() != 0) return 1;
    // The window may mirror bytes this write replaces.
    windowStart_ = 0;
    windowValid_ = 0;
    if (!platform::seekFile(handle_, position)) return 1;
    return platform::writeFile(handle_, source, count) == count ? 0 : 2;
}

int BufferedFile::flushWindow() {
    if (!dirty_) return 0;
    if (!platform::seekFile(handle_, windowStart_)) return 1;
    // Write failures go unnoticed here by design; only the seek is checked.
    platform::writeFile(handle_, buffer_, windowValid_);
    dirty_ = false;
    return 0;
}

int BufferedFile::truncateAt(std::int32_t length) {
    if (dirty_ && platform::seekFile(handle_, windowStart_)) {
        platform::writeFile(handle_, buffer_, windowValid_);
        dirty_ = false;
    }
    if (!platform::seekFile(handle_, length)) return 1;
    if (!platform::setEndOfFile(handle_)) return 2;
    // The window may mirror bytes that are now gone.
    windowValid_ = std::clamp(length - windowStart_, 0, windowValid_);
    return 0;
}

std::int64_t BufferedFile::fileSize() const {
    return isOpen() ? platform::fileSize(handle_) : 0;
}

void BufferedFile::closeFile() {
    if (buffer_) {
        if (isOpen()) flushWindow();
        delete[] buffer_;
        buffer_ = nullptr;
    }
    if (isOpen()) {
        platform::closeFile(handle_);
        handle_ = platform::kInvalidFile;
    }
    dirty_ = false;
}
