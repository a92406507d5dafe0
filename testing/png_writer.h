/*
 * Builds the whole image in memory, and since the helpers only append to the vector they are
 * given, the order of calls is the byte order of the file. Each row gets a filter byte, the rows
 * are wrapped in a zlib stream, and chunk() frames that stream between the header and end chunks.
 * Nothing is compressed, so the result is slightly larger than the pixels.
 */
#pragma once
// A minimal PNG writer for test fixtures (stored, uncompressed deflate), so
// that tests on every target can make image files without an encoder library.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

namespace png_detail {
// Passing an earlier result as `crc` continues the sum over more data, because the inversion on
// return is undone on entry.
inline std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}
inline void putBig32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
// The CRC covers the type and the data but not the length; `type` needs at least four characters.
inline void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    putBig32(out, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    putBig32(out, crc32(typed.data(), typed.size()));
}
}  // namespace png_detail

// rows: top row first, `channels` bytes per pixel in R,G,B order (3) or grey (1).
inline std::vector<std::uint8_t> makePng(int width, int height, int channels, const std::vector<std::uint8_t>& rows) {
    using namespace png_detail;
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    putBig32(header, static_cast<std::uint32_t>(width));
    putBig32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, static_cast<std::uint8_t>(channels == 3 ? 2 : 0), 0, 0, 0});
    chunk(out, "IHDR", header);

    std::vector<std::uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        // `rows` must hold width * height * channels bytes; the cast comes first so that the
        // offset is not computed in int.
        raw.insert(raw.end(), rows.begin() + static_cast<std::ptrdiff_t>(y) * width * channels,
                   rows.begin() + static_cast<std::ptrdiff_t>(y + 1) * width * channels);
    }
    std::vector<std::uint8_t> z = {0x78, 0x01};
    std::size_t at = 0;
    // A stored block's length has 16 bits, so longer data is split: 200 x 200 RGB gives 200 * 601
    // = 120200 bytes, in blocks of 65535 and 54665. Empty data still gets its one final block.
    do {
        std::size_t block = std::min<std::size_t>(65535, raw.size() - at);
        bool last = at + block == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(block));
        z.push_back(static_cast<std::uint8_t>(block >> 8));
        // The length is repeated inverted, low byte first like the length itself.
        z.push_back(static_cast<std::uint8_t>(~block));
        z.push_back(static_cast<std::uint8_t>(~block >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + block));
        at += block;
    } while (at < raw.size());
    // Adler-32 of the unwrapped rows, without block headers; unlike the block lengths it is stored
    // high byte first.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBig32(z, (b << 16) | a);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}

}  // namespace testing_support
