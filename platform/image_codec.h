#pragma once
// Image decoding for the engines: JPEG and PNG held in memory (map tiles),
// palette GIFs (the cloud composite) and 24-bit BMP files (image views).
// Rows are stored top row first; every call returns 0 or one of the codes
// below and never reads outside the bytes it is given.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

enum ImageResult : int {
    kImageOk = 0,
    kImageUnreadable = 1,   // the file cannot be opened or read
    kImageCorrupt = 2,      // not an image of the expected kind, or damaged
    kImageTooLarge = 3,     // dimensions beyond kMaxImagePixels, or no memory
    kImageUnsupported = 4,  // a valid image in a form this call does not handle
};

// Larger pictures than this are refused before anything is allocated.
inline constexpr std::int64_t kMaxImagePixels = std::int64_t{1} << 28;

// The largest picture a caller can use. A decoder compares the size a file
// claims with it before it allocates anything for the pixels, so a few
// bytes claiming a huge picture cost neither memory nor time.
struct ImageLimits {
    std::int32_t maxWidth = INT32_MAX;
    std::int32_t maxHeight = INT32_MAX;
};

enum class PixelFormat {
    Bgr24,   // blue, green, red
    Gray8,   // luminance (the grey level itself for grey images)
    Alpha8,  // the alpha channel; 255 where the image has none
};

// A decoded picture of whole bytes per pixel.
struct Image {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bytesPerPixel = 0;
    std::int32_t stride = 0;  // bytes per row, rows top first without padding
    std::vector<std::uint8_t> pixels;

    std::uint8_t* row(std::int32_t y) { return pixels.data() + static_cast<std::size_t>(y) * stride; }
    const std::uint8_t* row(std::int32_t y) const { return pixels.data() + static_cast<std::size_t>(y) * stride; }
};

struct PaletteColor {
    std::uint8_t red, green, blue;
};

// A palette image: a two-colour picture holds 1 bit per pixel (rows packed,
// the leftmost pixel in the highest bit), any other 8 bits per pixel.
struct IndexedImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bitsPerPixel = 0;
    std::int32_t stride = 0;
    std::vector<std::uint8_t> pixels;
    std::vector<PaletteColor> palette;

    // The palette index at (x, y), or -1 outside the picture.
    int pixel(std::int32_t x, std::int32_t y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return -1;
        const std::uint8_t* line = pixels.data() + static_cast<std::size_t>(y) * stride;
        if (bitsPerPixel == 1) return (line[x >> 3] >> (7 - (x & 7))) & 1;
        return line[x];
    }
};

// JPEG or PNG (told apart by their signatures) held in memory.
int decodeImage(const void* data, std::size_t size, PixelFormat format, Image* image);
int decodeImage(const void* data, std::size_t size, PixelFormat format, Image* image, const ImageLimits& limits);

// The first picture of a GIF: its own size, its palette (the local one when
// it has one) and its palette indices. Every picture and the logical screen
// the file declares must lie within the limits (kImageTooLarge otherwise).
int decodeGif(const void* data, std::size_t size, IndexedImage* image);
int decodeGif(const void* data, std::size_t size, IndexedImage* image, const ImageLimits& limits);
int loadGifFile(const char* path, IndexedImage* image);
int loadGifFile(const char* path, IndexedImage* image, const ImageLimits& limits);

// An uncompressed 24-bit BMP (bottom-up or top-down) into BGR rows.
int decodeBmp(const void* data, std::size_t size, Image* image);
int loadBmpFile(const char* path, Image* image);

}  // namespace platform
