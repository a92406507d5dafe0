// The native encoders, read back by the decoders of the same layer: a small
// asymmetric picture shows flipped rows and swapped channels.

#include "platform/image_encoder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

platform::Image asymmetricPicture(std::int32_t width, std::int32_t height) {
    platform::Image image;
    image.width = width;
    image.height = height;
    image.bytesPerPixel = 3;
    image.stride = width * 3;
    image.pixels.resize(static_cast<std::size_t>(image.stride) * height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* p = image.row(y) + x * 3;
            p[0] = static_cast<std::uint8_t>(40 * x);            // blue grows to the right
            p[1] = static_cast<std::uint8_t>(50 * y);            // green grows downwards
            p[2] = static_cast<std::uint8_t>(x == 0 ? 255 : 0);  // a red left column
        }
    return image;
}

}  // namespace

TEST(ImageEncoder, PngKeepsEveryPixelAtEveryCompressionLevel) {
    const platform::Image picture = asymmetricPicture(6, 5);
    for (int level : {platform::kPngFastestCompression, platform::kPngDefaultCompression, 9}) {
        std::vector<std::uint8_t> bytes;
        ASSERT_EQ(platform::encodePng(picture, &bytes, level), platform::kImageOk) << level;
        platform::Image decoded;
        ASSERT_EQ(platform::decodeImage(bytes.data(), bytes.size(), platform::PixelFormat::Bgr24, &decoded),
                  platform::kImageOk)
            << level;
        EXPECT_EQ(decoded.width, 6);
        EXPECT_EQ(decoded.height, 5);
        EXPECT_EQ(decoded.pixels, picture.pixels) << level;
    }
}

TEST(ImageEncoder, JpegKeepsThePictureWithinItsQuality) {
    // JPEG works on blocks of 16 x 16 with its colours halved: a picture of
    // flat blocks that size survives nearly unchanged, in its own colours.
    platform::Image picture = asymmetricPicture(32, 16);
    for (std::int32_t y = 0; y < 16; ++y)
        for (std::int32_t x = 0; x < 32; ++x) {
            std::uint8_t* p = picture.row(y) + x * 3;
            p[0] = x < 16 ? 200 : 20;
            p[1] = 60;
            p[2] = x < 16 ? 10 : 220;
        }
    std::vector<std::uint8_t> best, rough;
    ASSERT_EQ(platform::encodeJpeg(picture, 95, &best), platform::kImageOk);
    ASSERT_EQ(platform::encodeJpeg(picture, 5, &rough), platform::kImageOk);
    platform::Image decoded;
    ASSERT_EQ(platform::decodeImage(best.data(), best.size(), platform::PixelFormat::Bgr24, &decoded),
              platform::kImageOk);
    ASSERT_EQ(decoded.width, 32);
    ASSERT_EQ(decoded.height, 16);
    // The decoder blends the halved colours across the edge: two columns each side.
    for (std::int32_t y = 0; y < 16; ++y)
        for (std::int32_t x = 0; x < 32; ++x)
            for (int c = 0; c < 3 && (x < 14 || x > 17); ++c)
                ASSERT_LE(std::abs(decoded.row(y)[x * 3 + c] - picture.row(y)[x * 3 + c]), 12) << x << "," << y;
    EXPECT_LT(rough.size(), best.size());
}

TEST(ImageEncoder, RefusesWhatItCannotEncode) {
    std::vector<std::uint8_t> bytes;
    platform::Image empty;
    EXPECT_EQ(platform::encodePng(empty, &bytes), platform::kImageUnsupported);
    EXPECT_EQ(platform::encodeJpeg(empty, 90, &bytes), platform::kImageUnsupported);
    const platform::Image picture = asymmetricPicture(6, 5);
    for (int level : {0, 10}) EXPECT_EQ(platform::encodePng(picture, &bytes, level), platform::kImageUnsupported);
    for (int quality : {0, 101}) EXPECT_EQ(platform::encodeJpeg(picture, quality, &bytes), platform::kImageUnsupported);
    platform::Image shortRows = picture;
    shortRows.pixels.resize(shortRows.pixels.size() - 1);
    EXPECT_EQ(platform::encodePng(shortRows, &bytes), platform::kImageUnsupported);
}
