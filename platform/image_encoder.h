#pragma once
// Encoders for the native data tools and the native command line (built
// natively only: the Windows programs never write these formats). Each
// returns 0 or an ImageResult.

#include <cstdint>
#include <vector>

#include "platform/image_codec.h"

namespace platform {

// An 8-bit palette image (at most 256 colours) as a GIF.
int encodeGif(const IndexedImage& image, std::vector<std::uint8_t>* bytes);
// zlib's levels: 1 is the fastest, 9 the smallest.
inline constexpr int kPngFastestCompression = 1;
inline constexpr int kPngDefaultCompression = 6;
// A Bgr24 or Gray8 image as PNG, compressed at level 1..9.
int encodePng(const Image& image, std::vector<std::uint8_t>* bytes, int compressionLevel = kPngDefaultCompression);
// A Bgr24 or Gray8 image as baseline JPEG, quality 1..100.
int encodeJpeg(const Image& image, int quality, std::vector<std::uint8_t>* bytes);

}  // namespace platform
