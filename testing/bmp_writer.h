#pragma once
// 24-bit bottom-up BMP fixtures, written byte by byte so that they do not
// depend on the reader under test.

#include <cstdint>
#include <functional>
#include <string>

namespace testing_support {

struct Bgr {
    std::uint8_t blue, green, red;
};

// colour(x, y) with y = 0 at the top, as the picture is seen.
inline std::string makeBmp(int width, int height, const std::function<Bgr(int, int)>& colour) {
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
    const std::uint32_t pixelBytes = rowBytes * static_cast<std::uint32_t>(height);
    std::string out;
    auto u16 = [&](std::uint32_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    out += "BM";
    u32(54 + pixelBytes);
    u32(0);
    u32(54);
    u32(40);
    u32(static_cast<std::uint32_t>(width));
    u32(static_cast<std::uint32_t>(height));
    u16(1);
    u16(24);
    u32(0);
    u32(pixelBytes);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        int y = height - 1 - fileRow;
        std::string row;
        for (int x = 0; x < width; ++x) {
            Bgr c = colour(x, y);
            row += static_cast<char>(c.blue);
            row += static_cast<char>(c.green);
            row += static_cast<char>(c.red);
        }
        row.resize(rowBytes, '\0');
        out += row;
    }
    return out;
}

inline std::string solidBmp(int width, int height, Bgr colour) {
    return makeBmp(width, height, [&](int, int) { return colour; });
}

}  // namespace testing_support
