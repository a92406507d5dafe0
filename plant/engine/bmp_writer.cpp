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
    if (pixelBytes) std::memcpy(file.data() + kBmpHeaderSize, picture.bits(), pixelBytes);
    return file;
}

int writeBmpFile(const Picture& picture, const char* path) {
    std::vector<std::uint8_t> bytes = bmpFileBytes(picture);
    platform::FileHandle file = platform::openFile(path, platform::OpenMode::CreateTruncate);
    if (file == platform::kInvalidFile) return BMP_WRITE_CANNOT_CREATE;
    bool ok = platform::writeFile(file, bytes.data(), static_cast<std::int32_t>(bytes.size())) ==
              static_cast<std::int32_t>(bytes.size());
    platform::closeFile(file);
    if (!ok) {
        platform::deleteFile(path);
        return BMP_WRITE_FAILED;
    }
    return BMP_WRITE_OK;
}
