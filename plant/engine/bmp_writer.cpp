#include "plant/engine/bmp_writer.h"

#include <cstring>

#include "platform/file.h"

namespace {

void put16(std::uint8_t* at, std::uint16_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;

}  // namespace

void putInfoHeader24(std::uint8_t* at, const Picture& picture, std::uint32_t imageSize, std::int32_t pixelsPerMeter) {
    std::memset(at, 0, kInfoHeaderBytes);
    put32(at, kInfoHeaderBytes);
    put32(at + 4, static_cast<std::uint32_t>(picture.width()));
    put32(at + 8, static_cast<std::uint32_t>(picture.height()));  // positive: bottom row first
    put16(at + 12, 1);
    put16(at + 14, 24);
    put32(at + 20, imageSize);
    put32(at + 24, static_cast<std::uint32_t>(pixelsPerMeter));
    put32(at + 28, static_cast<std::uint32_t>(pixelsPerMeter));
}

std::vector<std::uint8_t> bmpFileBytes(const Picture& picture) {
    const std::uint32_t pixelBytes = picture.byteSize();
    const std::uint32_t offset = kFileHeaderBytes + kInfoHeaderBytes;
    std::vector<std::uint8_t> file(offset + pixelBytes, 0);
    std::uint8_t* p = file.data();
    p[0] = 'B';
    p[1] = 'M';
    put32(p + 2, offset + pixelBytes);
    put32(p + 10, offset);
    putInfoHeader24(p + kFileHeaderBytes, picture, pixelBytes, 2835);  // 72 dpi
    if (pixelBytes) std::memcpy(p + offset, picture.bits(), pixelBytes);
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
