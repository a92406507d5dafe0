/*
 * Builds the BMP in one buffer, header first and then the pixel bytes copied unchanged, so the
 * picture must already hold its rows in file order and padding.
 */
#include "plant/engine/bmp_writer.h"

#include <cstring>

#include "base/bmp_format.h"
#include "platform/file.h"

std::vector<std::uint8_t> bmpFileBytes(const Picture& picture) {
    const std::uint32_t pixelBytes = picture.byteSize();
    std::vector<std::uint8_t> file(kBmpHeaderSize + std::size_t{pixelBytes}, 0);
    std::uint8_t header[kBmpHeaderSize];
    fillBmpHeader(header, picture.width(), picture.height(), pixelBytes, 2835);  // 72 dpi
    std::memcpy(file.data(), header, kBmpHeaderSize);
    // With no pixels the file is just the header; memcpy must not get a null pointer, even for
    // zero bytes.
    if (pixelBytes) std::memcpy(file.data() + kBmpHeaderSize, picture.bits(), pixelBytes);
    return file;
}

int writeBmpFile(const Picture& picture, const char* path) {
    std::vector<std::uint8_t> bytes = bmpFileBytes(picture);
    switch (platform::writeWholeFile(path, bytes.data(), bytes.size())) {
        case platform::WholeFileWrite::Written:
            return BMP_WRITE_OK;
        case platform::WholeFileWrite::CannotCreate:
            return BMP_WRITE_CANNOT_CREATE;
        default:
            return BMP_WRITE_FAILED;
    }
}
