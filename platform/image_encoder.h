#pragma once
// Encoders for the native data tools (built natively only: the programs
// themselves never write these formats). Each returns 0 or an ImageResult.

#include <cstdint>
#include <vector>

#include "platform/image_codec.h"

namespace platform {

// An 8-bit palette image (at most 256 colours) as a GIF.
int encodeGif(const IndexedImage& image, std::vector<std::uint8_t>* bytes);
// A Bgr24 or Gray8 image as PNG.
int encodePng(const Image& image, std::vector<std::uint8_t>* bytes);
// A Bgr24 or Gray8 image as baseline JPEG, quality 1..100.
int encodeJpeg(const Image& image, int quality, std::vector<std::uint8_t>* bytes);

}  // namespace platform
