#pragma once
// Helpers the image backends share: size checks, allocation without
// exceptions escaping, and the conversion of decoded colour rows into the
// format a caller asked for (so that both backends convert alike).

#include <cstddef>
#include <cstdint>
#include <new>

#include "platform/image_codec.h"

namespace platform::image_detail {

inline bool sizeAcceptable(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width * height <= kMaxImagePixels;
}

inline bool sizeAcceptable(std::int64_t width, std::int64_t height, const ImageLimits& limits) {
    return sizeAcceptable(width, height) && width <= limits.maxWidth && height <= limits.maxHeight;
}

// Walks a GIF's blocks without decoding them and checks the logical screen
// and every picture against the limits: kImageTooLarge for one beyond
// them, else kImageOk (damage is left for the decoder to report). Some
// decoders read all pictures at once, so every one is checked, not only
// the first.
inline int checkGifSizes(const void* data, std::size_t size, const ImageLimits& limits) {
    auto* b = static_cast<const std::uint8_t*>(data);
    auto u16 = [b](std::size_t at) { return b[at] | (b[at + 1] << 8); };
    auto tableBytes = [](int packed) { return (packed & 0x80) ? std::size_t{3} << ((packed & 7) + 1) : 0; };
    if (size < 13) return kImageOk;
    // A zero logical screen is common and means "as large as the picture".
    const int screenWidth = u16(6), screenHeight = u16(8);
    if (screenWidth > limits.maxWidth || screenHeight > limits.maxHeight) return kImageTooLarge;
    std::size_t at = 13 + tableBytes(b[10]);
    auto skipSubBlocks = [&] {
        while (at < size && b[at] != 0) at += std::size_t{1} + b[at];
        ++at;
    };
    while (at < size) {
        const std::uint8_t kind = b[at++];
        if (kind == 0x21) {
            ++at;  // the extension's label
            skipSubBlocks();
        } else if (kind == 0x2C) {
            if (size - at < 9) return kImageOk;
            const int width = u16(at + 4), height = u16(at + 6);
            if (width > limits.maxWidth || height > limits.maxHeight || std::int64_t{width} * height > kMaxImagePixels)
                return kImageTooLarge;
            at += 9 + tableBytes(b[at + 8]);
            ++at;  // the LZW code size
            skipSubBlocks();
        } else {
            return kImageOk;  // the trailer, or damage
        }
    }
    return kImageOk;
}

inline int bytesPerPixelOf(PixelFormat format) {
    return format == PixelFormat::Bgr24 ? 3 : 1;
}

// kImageOk, or kImageTooLarge when the size is refused or memory is short.
inline int allocate(Image* image, std::int32_t width, std::int32_t height, int bytesPerPixel) {
    if (!sizeAcceptable(width, height)) return kImageTooLarge;
    image->width = width;
    image->height = height;
    image->bytesPerPixel = bytesPerPixel;
    image->stride = width * bytesPerPixel;
    try {
        image->pixels.assign(static_cast<std::size_t>(image->stride) * static_cast<std::size_t>(height), 0);
    } catch (const std::bad_alloc&) {
        *image = Image();
        return kImageTooLarge;
    }
    return kImageOk;
}

// Luminance in integer arithmetic; a grey (r = g = b) keeps its level exactly.
inline std::uint8_t luminance(int red, int green, int blue) {
    return static_cast<std::uint8_t>((red * 299 + green * 587 + blue * 114 + 500) / 1000);
}

// One row of four-byte pixels, red at redAt and blue at blueAt (RGBA or BGRA).
inline void convertRow(const std::uint8_t* source, int redAt, int blueAt, std::int32_t width, PixelFormat format,
                       std::uint8_t* out) {
    for (std::int32_t x = 0; x < width; ++x, source += 4) {
        int red = source[redAt], green = source[1], blue = source[blueAt], alpha = source[3];
        switch (format) {
            case PixelFormat::Bgr24:
                out[0] = static_cast<std::uint8_t>(blue);
                out[1] = static_cast<std::uint8_t>(green);
                out[2] = static_cast<std::uint8_t>(red);
                out += 3;
                break;
            case PixelFormat::Gray8:
                *out++ = luminance(red, green, blue);
                break;
            case PixelFormat::Alpha8:
                *out++ = static_cast<std::uint8_t>(alpha);
                break;
        }
    }
}

// Fills an IndexedImage from 8-bit indices (one byte per pixel, rows of
// `sourceStride` bytes) and a palette of `colors` entries. Two colours or
// fewer give a 1-bit image; the palette is padded to 256 entries so that
// any index a damaged file holds still names a colour.
// `rowAt(y)` gives picture row y (top first) of `width` indices.
template <typename RowAt>
int storeIndexedRows(RowAt rowAt, std::int32_t width, std::int32_t height, const PaletteColor* colors, int colorCount,
                     IndexedImage* image) {
    if (!sizeAcceptable(width, height)) return kImageTooLarge;
    if (colorCount <= 0 || colorCount > 256) return kImageCorrupt;
    IndexedImage result;
    result.width = width;
    result.height = height;
    result.bitsPerPixel = colorCount <= 2 ? 1 : 8;
    result.stride = result.bitsPerPixel == 1 ? (width + 7) / 8 : width;
    try {
        result.pixels.assign(static_cast<std::size_t>(result.stride) * static_cast<std::size_t>(height), 0);
        result.palette.assign(256, PaletteColor{0, 0, 0});
    } catch (const std::bad_alloc&) {
        return kImageTooLarge;
    }
    for (int i = 0; i < colorCount; ++i) result.palette[i] = colors[i];
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* in = rowAt(y);
        std::uint8_t* out = result.pixels.data() + static_cast<std::size_t>(y) * result.stride;
        if (result.bitsPerPixel == 8) {
            for (std::int32_t x = 0; x < width; ++x) out[x] = in[x];
        } else {
            for (std::int32_t x = 0; x < width; ++x)
                if (in[x] & 1) out[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
        }
    }
    *image = std::move(result);
    return kImageOk;
}

inline int storeIndexed(const std::uint8_t* indices, std::size_t sourceStride, std::int32_t width, std::int32_t height,
                        const PaletteColor* colors, int colorCount, IndexedImage* image) {
    return storeIndexedRows([&](std::int32_t y) { return indices + static_cast<std::size_t>(y) * sourceStride; }, width,
                            height, colors, colorCount, image);
}

// The size a PNG or JPEG declares in its header, read without decoding;
// false when it cannot be found. For decoders that may allocate for the
// whole picture as soon as they open it.
inline bool declaredSize(const void* data, std::size_t size, std::int64_t* width, std::int64_t* height) {
    auto* b = static_cast<const std::uint8_t*>(data);
    auto be16 = [b](std::size_t at) { return (b[at] << 8) | b[at + 1]; };
    auto be32 = [b](std::size_t at) {
        return (std::int64_t{b[at]} << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
    };
    if (size >= 24 && b[0] == 0x89 && b[1] == 'P' && b[12] == 'I' && b[13] == 'H' && b[14] == 'D' && b[15] == 'R') {
        *width = be32(16);
        *height = be32(20);
        return true;
    }
    if (size < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
    // JPEG: segment by segment up to the frame header (SOF0..SOF15 but
    // the Huffman, arithmetic-coding and extension markers C4, C8, CC).
    std::size_t at = 2;
    while (at + 1 < size) {
        if (b[at] != 0xFF) return false;
        const std::uint8_t marker = b[at + 1];
        at += 2;
        if (marker == 0xFF) {
            --at;  // fill byte
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) continue;  // no length
        if (at + 2 > size) return false;
        const std::size_t length = static_cast<std::size_t>(be16(at));
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (length < 7 || at + 7 > size) return false;
            *height = be16(at + 3);
            *width = be16(at + 5);
            return true;
        }
        if (length < 2) return false;
        at += length;
    }
    return false;
}

enum class Container { Unknown, Jpeg, Png, Gif, Bmp };

inline Container sniff(const void* data, std::size_t size) {
    auto* b = static_cast<const std::uint8_t*>(data);
    if (size >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return Container::Jpeg;
    if (size >= 8 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G' && b[4] == 0x0D && b[5] == 0x0A &&
        b[6] == 0x1A && b[7] == 0x0A)
        return Container::Png;
    if (size >= 6 && b[0] == 'G' && b[1] == 'I' && b[2] == 'F' && b[3] == '8' && (b[4] == '7' || b[4] == '9') &&
        b[5] == 'a')
        return Container::Gif;
    if (size >= 2 && b[0] == 'B' && b[1] == 'M') return Container::Bmp;
    return Container::Unknown;
}

}  // namespace platform::image_detail
