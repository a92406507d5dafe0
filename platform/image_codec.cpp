// The parts of the image codecs that need no system library: whole-file
// reads and the BMP reader, the same on both targets.
#include "platform/image_codec.h"

#include <algorithm>
#include <cstring>

#include "base/bmp_format.h"
#include "platform/file.h"
#include "platform/image_pixels.h"

namespace platform {

namespace {
// Nothing the engines read comes near this; it keeps a damaged length from
// asking for gigabytes.
constexpr std::size_t kMaxImageFileBytes = std::size_t{1} << 30;
}  // namespace

int decodeBmp(const void* data, std::size_t size, Image* image) {
    auto* b = static_cast<const std::uint8_t*>(data);
    BmpLayout layout;
    switch (readBmpLayout(b, size, static_cast<std::int64_t>(std::min<std::size_t>(size, INT32_MAX)), layout)) {
        case BMP_LAYOUT_OK:
            break;
        case BMP_LAYOUT_UNSUPPORTED:
            return kImageUnsupported;
        default:
            return kImageCorrupt;
    }
    if (!image_detail::sizeAcceptable(layout.width, layout.height)) return kImageTooLarge;
    Image result;
    int code = image_detail::allocate(&result, layout.width, layout.height, 3);
    if (code != kImageOk) return code;
    for (std::int32_t y = 0; y < layout.height; ++y) {
        std::int32_t fileRow = layout.topDown ? y : layout.height - 1 - y;
        std::memcpy(result.row(y), b + layout.pixelOffset + static_cast<std::size_t>(layout.rowSize) * fileRow,
                    static_cast<std::size_t>(layout.width) * 3);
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
    return loadGifFile(path, image, ImageLimits{});
}

int loadGifFile(const char* path, IndexedImage* image, const ImageLimits& limits) {
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(path, kMaxImageFileBytes, &bytes)) return kImageUnreadable;
    return decodeGif(bytes.data(), bytes.size(), image, limits);
}

}  // namespace platform
