/*
 * Lays out a picture as a complete 24-bit BMP file in memory and writes that buffer to disk with
 * one call. The picture's bytes go in unchanged behind the headers, so their rows must already
 * have the order and padding a BMP needs. After a failed or short write the partial file is
 * deleted, and the caller gets a result code.
 */
#include "plant/server/bmp_writer.h"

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

std::vector<std::uint8_t> bmpFileBytes(const Picture& picture) {
    const std::uint32_t pixelBytes = picture.byteSize();
    const std::uint32_t offset = kFileHeaderBytes + kInfoHeaderBytes;
    // The zero fill supplies the header fields not set below, such as the reserved ones and the
    // compression, where 0 means uncompressed.
    std::vector<std::uint8_t> file(offset + pixelBytes, 0);
    std::uint8_t* p = file.data();
    p[0] = 'B';
    p[1] = 'M';
    put32(p + 2, offset + pixelBytes);
    // The pixels start at 14 + 40 = 54, since a 24-bit image has no palette between headers and
    // pixels.
    put32(p + 10, offset);
    std::uint8_t* info = p + kFileHeaderBytes;
    put32(info, kInfoHeaderBytes);
    put32(info + 4, static_cast<std::uint32_t>(picture.width()));
    put32(info + 8, static_cast<std::uint32_t>(picture.height()));  // positive: bottom row first
    put16(info + 12, 1);
    put16(info + 14, 24);
    put32(info + 20, pixelBytes);
    put32(info + 24, 2835);  // 72 dpi
    put32(info + 28, 2835);
    if (pixelBytes) std::memcpy(p + offset, picture.bits(), pixelBytes);
    return file;
}

int writeBmpFile(const Picture& picture, const char* path) {
    std::vector<std::uint8_t> bytes = bmpFileBytes(picture);
    platform::FileHandle file = platform::openFile(path, platform::OpenMode::CreateTruncate);
    if (file == platform::kInvalidFile) return BMP_WRITE_CANNOT_CREATE;
    bool ok = platform::writeFile(file, bytes.data(), static_cast<std::int32_t>(bytes.size())) ==
              static_cast<std::int32_t>(bytes.size());
    // Closed on success and failure alike, and before the delete, so that the handle is released
    // first.
    platform::closeFile(file);
    if (!ok) {
        platform::deleteFile(path);
        return BMP_WRITE_FAILED;
    }
    return BMP_WRITE_OK;
}
