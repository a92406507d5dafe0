#pragma once
// Tiny satellite composites for the cloud tests: a palette picture with an
// ellipse of cloud greys and a legend bar, written as GIF bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/image_codec.h"
#include "testing/image_writers.h"

namespace cloud_testing {

using testing_support::Rgb;

// Palette of the fixtures: 0 background, 1 clear sky, 2 a reddish colour
// that ends a legend, 3 a grey outside the legend, 10.. legend greys.
inline constexpr int kBg = 0, kClear = 1, kRed = 2, kStray = 3, kGrey = 10;
inline const int kSixBrightness[6] = {40, 80, 120, 160, 200, 240};

struct Composite {
    int width, height;
    std::vector<Rgb> palette;
    std::vector<std::uint8_t> px;

    Composite(int w, int h) : width(w), height(h), palette(256, Rgb{0, 0, 0}), px(static_cast<size_t>(w) * h, kBg) {
        palette[kClear] = {10, 40, 120};
        palette[kRed] = {200, 40, 40};
        palette[kStray] = {128, 128, 128};
        for (int i = 0; i < 6; ++i) {
            auto b = static_cast<std::uint8_t>(kSixBrightness[i]);
            palette[kGrey + i] = {b, b, b};
        }
    }
    void fill(int x0, int y0, int x1, int y1, int index) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) px[static_cast<size_t>(y) * width + x] = static_cast<std::uint8_t>(index);
    }
    void fill(int x0, int y0, int x1, int y1, const std::function<int(int, int)>& index) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                px[static_cast<size_t>(y) * width + x] = static_cast<std::uint8_t>(index(x, y));
    }
    std::string gif() const { return testing_support::makeGif(width, height, palette, px); }
    platform::IndexedImage decoded() const {
        std::string bytes = gif();
        platform::IndexedImage image;
        EXPECT_EQ(platform::decodeGif(bytes.data(), bytes.size(), &image), platform::kImageOk);
        return image;
    }
};

// Ellipse area rows 20..38 and columns 2..37 around the middle (19, 29) of
// a 40 x 60 picture; a legend bar of six 6-pixel blocks on rows 42..56,
// from x = 0. The area's colours change from row to row, so that no row of
// it repeats the row ten above.
inline Composite standardComposite() {
    Composite c(40, 60);
    c.fill(2, 20, 37, 38, [](int x, int y) { return y % 3 == 0 ? kClear : kGrey + (x + y) % 6; });
    for (int i = 0; i < 6; ++i) c.fill(i * 6, 42, i * 6 + 5, 56, kGrey + i);
    return c;
}

}  // namespace cloud_testing
