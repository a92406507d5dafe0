// Whole-file reads and writes, the same on every target: the backends give
// the temporary file, the flush and the one-step replacement.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "platform/file.h"

namespace platform {

namespace {

bool writeAll(FileHandle file, const void* source, std::size_t count) {
    auto* in = static_cast<const std::uint8_t*>(source);
    while (count > 0) {
        const auto piece = static_cast<std::int32_t>(std::min<std::size_t>(count, std::size_t{1} << 30));
        if (writeFile(file, in, piece) != piece) return false;
        in += piece;
        count -= static_cast<std::size_t>(piece);
    }
    return true;
}

// Writes into the temporary file and puts it in place; the temporary file
// is gone afterwards whatever happened. It is held from its creation until
// then, so that a second writer of the same file waits rather than writing
// into it or moving it half-written.
template <typename Fill>
WholeFileWrite replaceWhole(const char* path, Fill fill) {
    File file(createReplacement(path));
    if (!file) return WholeFileWrite::CannotCreate;
    if (!fill(file.get()) || !flushFile(file.get())) {
        discardReplacement(file.get(), path);
        return WholeFileWrite::WriteFailed;
    }
    if (!commitReplacement(file.get(), path)) {
        discardReplacement(file.get(), path);
        return WholeFileWrite::CannotReplace;
    }
    return WholeFileWrite::Written;
}

}  // namespace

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

std::string replacementPath(const char* path) {
    return std::string(path) + ".new";
}

WholeFileWrite writeWholeFile(const char* path, const FilePiece* pieces, std::size_t count) {
    return replaceWhole(path, [&](FileHandle file) {
        for (std::size_t i = 0; i < count; ++i)
            if (!writeAll(file, pieces[i].bytes, pieces[i].size)) return false;
        return true;
    });
}

WholeFileWrite writeWholeFile(const char* path, const void* bytes, std::size_t size) {
    const FilePiece piece{bytes, size};
    return writeWholeFile(path, &piece, 1);
}

bool copyFile(const char* source, const char* destination) {
    File in(source, OpenMode::Read);
    if (!in) return false;
    return replaceWhole(destination, [&](FileHandle out) {
               static constexpr std::int32_t kChunk = 1 << 16;
               std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kChunk]);
               if (!buffer) return false;
               for (;;) {
                   const std::int32_t got = readFile(in.get(), buffer.get(), kChunk);
                   if (got < 0) return false;
                   if (got == 0) return true;
                   if (!writeAll(out, buffer.get(), static_cast<std::size_t>(got))) return false;
               }
           }) == WholeFileWrite::Written;
}

}  // namespace platform
