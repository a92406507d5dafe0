#include "globe/engine/bmp_header.h"

#include <cstring>

namespace {

void put16(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}
void put32(std::uint8_t* at, std::uint32_t value) {
    put16(at, value & 0xFFFF);
    put16(at + 2, value >> 16);
}
std::uint32_t get16(const std::uint8_t* at) { return at[0] | (at[1] << 8); }
std::uint32_t get32(const std::uint8_t* at) { return get16(at) | (get16(at + 2) << 16); }

// Larger pictures would put pixel positions beyond 32 bits.
constexpr std::int64_t kLargestFile = 0x7FFFFFFF;

}  // namespace

void fillBmpHeader(std::uint8_t (&header)[kBmpHeaderSize], std::int32_t width, std::int32_t height) {
    std::memset(header, 0, sizeof header);
    header[0] = 'B';
    header[1] = 'M';
    put32(header + 2, static_cast<std::uint32_t>(kBmpHeaderSize + static_cast<std::int64_t>(height) * bmpRowSize(width)));
    put32(header + 10, kBmpHeaderSize);
    put32(header + 14, 40);
    put32(header + 18, static_cast<std::uint32_t>(width));
    put32(header + 22, static_cast<std::uint32_t>(height));
    put16(header + 26, 1);
    put16(header + 28, 24);
}

int writeBmpHeader(BufferedFile& file, std::int32_t width, std::int32_t height) {
    std::uint8_t header[kBmpHeaderSize];
    fillBmpHeader(header, width, height);
    return file.writeAt(0, header, kBmpHeaderSize) == 0 ? 0 : kBmpHeaderWriteFailed;
}

bool parseBmpHeader(const std::uint8_t (&header)[kBmpHeaderSize], std::int64_t fileSize, std::int32_t& width,
                    std::int32_t& height) {
    if (header[0] != 'B' || header[1] != 'M') return false;
    if (get32(header + 10) != kBmpHeaderSize || get32(header + 14) != 40) return false;
    if (get16(header + 28) != 24 || get32(header + 30) != 0) return false;
    auto w = static_cast<std::int32_t>(get32(header + 18));
    auto h = static_cast<std::int32_t>(get32(header + 22));
    if (w <= 0 || h <= 0 || w > (kLargestFile - kBmpHeaderSize) / 3) return false;
    std::int64_t end = kBmpHeaderSize + static_cast<std::int64_t>(h) * bmpRowSize(w);
    if (end > kLargestFile || end > fileSize) return false;
    width = w;
    height = h;
    return true;
}
