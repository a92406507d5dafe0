/*
 * Builds complete GIF and PNG files in memory and returns their bytes as a string. Both writers
 * emit header, optional palette and pixel data in file order, and avoid real compression by using
 * only literal LZW codes or stored blocks. GIF numbers are little-endian, while PNG fields go
 * through the big-endian helper in detail. Inputs are not checked: the caller must supply enough
 * indices or samples for the given size, and indices that fit the palette.
 */
#pragma once
// Minimal writers of test fixtures, independent of the codecs under test:
// GIF with uncompressed LZW codes and PNG with stored (uncompressed) deflate
// blocks, so that the same fixture bytes exist on every target.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct Rgb {
    std::uint8_t r, g, b;
};

// indices: width * height palette indices, rows top first.
inline std::string makeGif(int width, int height, const std::vector<Rgb>& palette,
                           const std::vector<std::uint8_t>& indices, bool interlaced = false, bool localTable = false) {
    // Finds the smallest table exponent that holds the palette, at least 1. Five colours give 3
    // bits, hence a table of 8 entries whose last three are filled with black.
    int bits = 1;
    while ((1u << bits) < palette.size()) ++bits;
    std::string out = "GIF89a";
    auto u16 = [&](int v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    };
    auto table = [&] {
        for (int i = 0; i < (1 << bits); ++i) {
            Rgb c = i < static_cast<int>(palette.size()) ? palette[i] : Rgb{0, 0, 0};
            out += static_cast<char>(c.r);
            out += static_cast<char>(c.g);
            out += static_cast<char>(c.b);
        }
    };
    u16(width);
    u16(height);
    // The top bit announces a global table and the low three bits hold its exponent less one: four
    // colours give 0x91.
    out += static_cast<char>(localTable ? 0x00 : 0x80 | ((bits - 1) << 4) | (bits - 1));
    out += '\0';
    out += '\0';
    if (!localTable) table();
    out += ',';
    u16(0);
    u16(0);
    u16(width);
    u16(height);
    out += static_cast<char>((localTable ? 0x80 | (bits - 1) : 0) | (interlaced ? 0x40 : 0));
    if (localTable) table();
    // LZW with a clear code before the table would grow a code wider.
    int minCode = bits < 2 ? 2 : bits;
    // GIF needs a minimum code size of 2 even for two colours. The clear code is then 4, the end
    // code 5, and each code is 3 bits wide.
    int clear = 1 << minCode, end = clear + 1, width0 = minCode + 1;
    out += static_cast<char>(minCode);
    std::vector<std::uint8_t> packed;
    std::uint32_t acc = 0;
    int accBits = 0;
    auto put = [&](int code) {
        // Codes are packed from the lowest bit up, and a code may straddle two bytes.
        acc |= static_cast<std::uint32_t>(code) << accBits;
        accBits += width0;
        while (accBits >= 8) {
            packed.push_back(static_cast<std::uint8_t>(acc & 0xFF));
            acc >>= 8;
            accBits -= 8;
        }
    };
    std::vector<int> order;
    if (interlaced) {
        // The four GIF interlace passes: a height of 10 gives rows 0, 8, then 4, then 2, 6, then
        // 1, 3, 5, 7, 9.
        const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int p = 0; p < 4; ++p)
            for (int y = start[p]; y < height; y += step[p]) order.push_back(y);
    } else {
        for (int y = 0; y < height; ++y) order.push_back(y);
    }
    int sinceClear = 0;
    put(clear);
    for (int y : order)
        for (int x = 0; x < width; ++x) {
            // The decoder adds a table entry for each code after the first, even though none is
            // used here. With minCode 2, two pixels after a clear have added only entry 6; a third
            // would add 7, and the decoder would then expect 4-bit codes while put still writes 3.
            if (sinceClear == (1 << minCode) - 2) {
                put(clear);
                sinceClear = 0;
            }
            put(indices[static_cast<size_t>(y) * width + x]);
            ++sinceClear;
        }
    put(end);
    // The last partial byte is flushed with zeros in its unused high bits.
    if (accBits > 0) packed.push_back(static_cast<std::uint8_t>(acc & 0xFF));
    // A sub-block's length is a single byte, so the data is cut at 255; the zero length written
    // after the loop ends the sequence.
    for (size_t at = 0; at < packed.size(); at += 255) {
        size_t n = std::min<size_t>(255, packed.size() - at);
        out += static_cast<char>(n);
        out.append(reinterpret_cast<const char*>(packed.data() + at), n);
    }
    out += '\0';
    out += ';';
    return out;
}

namespace detail {
inline std::uint32_t crc32(const std::string& data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= c;
        // The subtraction turns the low bit into a mask of all ones or all zeros, applying the
        // polynomial only when that bit is set.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}
inline void be32(std::string& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xFF);
}
inline void chunk(std::string& out, const char* type, const std::string& body) {
    be32(out, static_cast<std::uint32_t>(body.size()));
    // The checksum covers the type and the body, but the length written before them counts the
    // body alone.
    std::string typed = std::string(type, 4) + body;
    out += typed;
    be32(out, crc32(typed));
}
}  // namespace detail

// colorType: 0 grey, 2 RGB, 3 palette, 6 RGBA; rows of raw samples, top first.
inline std::string makePng(int width, int height, int colorType, const std::vector<std::uint8_t>& samples,
                           const std::vector<Rgb>& palette = {}, const std::vector<std::uint8_t>& alphas = {}) {
    // Grey and palette images both have one byte per pixel, since the bit depth is fixed at 8.
    int channels = colorType == 2 ? 3 : colorType == 6 ? 4 : 1;
    std::string out = "\x89PNG\r\n\x1A\n";
    std::string header;
    detail::be32(header, static_cast<std::uint32_t>(width));
    detail::be32(header, static_cast<std::uint32_t>(height));
    header += static_cast<char>(8);
    header += static_cast<char>(colorType);
    header += std::string(3, '\0');
    detail::chunk(out, "IHDR", header);
    if (colorType == 3) {
        std::string plte;
        for (Rgb c : palette) plte += {static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b)};
        detail::chunk(out, "PLTE", plte);
        // Entry i is the alpha of palette colour i; a list shorter than the palette leaves the
        // remaining colours opaque.
        if (!alphas.empty()) detail::chunk(out, "tRNS", std::string(alphas.begin(), alphas.end()));
    }
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // filter: none
        raw.append(reinterpret_cast<const char*>(samples.data()) + static_cast<size_t>(y) * width * channels,
                   static_cast<size_t>(width) * channels);
    }
    std::string z = "\x78\x01";
    // A stored block holds at most 65535 bytes because its length has 16 bits. For 70000 raw bytes
    // this writes 65535 with final flag 0, then 4465 with flag 1. The test for zero gives empty
    // data its one final block.
    for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        size_t n = std::min<size_t>(65535, raw.size() - at);
        z += static_cast<char>(at + n >= raw.size() ? 1 : 0);
        z += static_cast<char>(n & 0xFF);
        z += static_cast<char>(n >> 8);
        // The length is repeated as its ones' complement, which decoders check.
        z += static_cast<char>(~n & 0xFF);
        z += static_cast<char>((~n >> 8) & 0xFF);
        z.append(raw, at, n);
        if (at + n >= raw.size()) break;
    }
    // Adler-32 runs over the raw bytes, filter bytes included but block headers not, and is stored
    // big-endian, unlike the block lengths.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    detail::be32(z, (b << 16) | a);
    detail::chunk(out, "IDAT", z);
    detail::chunk(out, "IEND", "");
    return out;
}

}  // namespace testing_support
