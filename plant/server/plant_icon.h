#pragma once
// The plant's icon: the header's first 2240 bytes hold a Windows icon file.
// Its directory comes from the plant file, so every image it names is
// checked to lie inside those bytes before the system is handed one.

#include <cstddef>
#include <cstdint>

struct IconImageSpan {
    std::uint32_t offset;
    std::uint32_t size;
};

// The image that best fits `wanted` pixels: the deepest one of that width,
// else the widest. False when the bytes are no icon directory or an image of
// it lies outside them.
bool findIconImage(const std::uint8_t* bytes, std::size_t size, std::int32_t wanted, IconImageSpan* span);
