// The parts of the image codecs that need no system library: whole-file
// reads and the BMP reader, the same on both targets.
#include "platform/image_codec.h"

#include <cstring>

#include "platform/file.h"
#include "platform/image_pixels.h"

namespace platform {

namespace {
std::uint32_t readU32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t readU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Nothing the engines read comes near this; it keeps a damaged length from
// asking for gigabytes.
constexpr std::size_t kMaxImageFileBytes = std::size_t{1} << 30;
}  // namespace

bool readWholeFile(const char* path, std::size_t maxBytes, std::vector<std::uint8_t>* bytes) {
    FileHandle file = openFile(path, OpenMode::Read);
    if (file == kInvalidFile) return false;
    std::int64_t size = fileSize(file);
    bool ok = size >= 0 && static_cast<std::uint64_t>(size) <= maxBytes && size <= INT32_MAX;
    if (ok) {
        try {
            bytes->assign(static_cast<std::size_t>(size), 0);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (ok && size > 0) ok = readFile(file, bytes->data(), static_cast<std::int32_t>(size)) == size;
    closeFile(file);
    return ok;
}

int decodeBmp(const void* data, std::size_t size, Image* image) {
    auto* b = static_cast<const std::uint8_t*>(data);
    // File header (14 bytes) and at least the 40-byte information header.
    if (size < 54 || b[0] != 'B' || b[1] != 'M') return kImageCorrupt;
    std::uint32_t pixelOffset = readU32(b + 10);
    std::uint32_t headerSize = readU32(b + 14);
    if (headerSize < 40 || headerSize > size - 14) return kImageCorrupt;
    std::int32_t width = static_cast<std::int32_t>(readU32(b + 18));
    std::int32_t height = static_cast<std::int32_t>(readU32(b + 22));
    std::uint16_t bitCount = readU16(b + 28);
    std::uint32_t compression = readU32(b + 30);
    if (bitCount != 24 || compression != 0) return kImageUnsupported;
    bool topDown = height < 0;
    if (height == INT32_MIN) return kImageCorrupt;
    if (topDown) height = -height;
    if (!image_detail::sizeAcceptable(width, height)) return width <= 0 || height <= 0 ? kImageCorrupt : kImageTooLarge;
    std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * 3 + 3) & ~std::uint64_t{3};
    if (pixelOffset > size || rowBytes * static_cast<std::uint64_t>(height) > size - pixelOffset) return kImageCorrupt;
    Image result;
    int code = image_detail::allocate(&result, width, height, 3);
    if (code != kImageOk) return code;
    for (std::int32_t y = 0; y < height; ++y) {
        std::int32_t fileRow = topDown ? y : height - 1 - y;
        std::memcpy(result.row(y), b + pixelOffset + rowBytes * static_cast<std::uint64_t>(fileRow),
                    static_cast<std::size_t>(width) * 3);
    }
    *image = std::move(result);
    return kImageOk;
}

int loadBmpFile(const char* path, Image* image) {
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(path, kMaxImageFileBytes, &bytes)) return kImageUnreadable;
    return decodeBmp(bytes.data(), bytes.size(), image);
}

int loadGifFile(const char* path, IndexedImage* image) {
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(path, kMaxImageFileBytes, &bytes)) return kImageUnreadable;
    return decodeGif(bytes.data(), bytes.size(), image);
}

}  // namespace platform
