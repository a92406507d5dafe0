// Fuzz target: any bytes are read as a 24-bit BMP (the layout of its rows,
// the header this system writes, and the decoded picture) without reading
// outside them; whatever is accepted lies inside the bytes. With libFuzzer
// (clang -fsanitize=fuzzer,address) it is a fuzzer; built without it,
// replay_main.cpp replays the files or folders named.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/bmp_format.h"
#include "platform/image_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto fileSize = static_cast<std::int64_t>(size);
    BmpLayout layout;
    const int result = readBmpLayout(data, size, fileSize, layout);
    if (result == BMP_LAYOUT_OK) {
        if (layout.width <= 0 || layout.height <= 0 || layout.rowSize < 3 * std::int64_t{layout.width} ||
            layout.rowSize % 4 != 0)
            __builtin_trap();
        if (layout.pixelOffset + std::int64_t{layout.rowSize} * layout.height > fileSize) __builtin_trap();
    }

    if (size >= static_cast<std::size_t>(kBmpHeaderSize)) {
        std::uint8_t header[kBmpHeaderSize];
        std::memcpy(header, data, sizeof header);
        std::int32_t width = 0, height = 0;
        if (parseBmpHeader(header, fileSize, width, height)) {
            if (result != BMP_LAYOUT_OK || width != layout.width || height != layout.height || layout.topDown)
                __builtin_trap();
            if (kBmpHeaderSize + std::int64_t{bmpRowSize(width)} * height > fileSize) __builtin_trap();
        }
    }

    platform::Image image;
    if (platform::decodeBmp(data, size, &image) == platform::kImageOk) {
        if (result != BMP_LAYOUT_OK || image.width != layout.width || image.height != layout.height ||
            image.bytesPerPixel != 3 ||
            image.pixels.size() != static_cast<std::size_t>(image.stride) * static_cast<std::size_t>(image.height))
            __builtin_trap();
        // The first pixel of the picture's top row is where the layout says.
        const std::int64_t topRow = layout.topDown ? 0 : layout.height - 1;
        if (std::memcmp(image.row(0), data + layout.pixelOffset + topRow * layout.rowSize, 3) != 0) __builtin_trap();
    }
    return 0;
}
