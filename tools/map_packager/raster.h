#pragma once
// Floating-point pictures for the map packager, with a windowed-sinc
// resampler that wraps round in longitude: the maps we ship are resampled,
// never picked nearest-neighbour.

#include <cstddef>
#include <cstdint>
#include <vector>

struct Raster {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<float> values;  // rows from the top, channels interleaved

    Raster() = default;
    Raster(int w, int h, int c) : width(w), height(h), channels(c), values(static_cast<std::size_t>(w) * h * c, 0.0f) {}
    float& at(int x, int y, int c) { return values[(static_cast<std::size_t>(y) * width + x) * channels + c]; }
    float at(int x, int y, int c) const { return values[(static_cast<std::size_t>(y) * width + x) * channels + c]; }
};

// Lanczos-3 resampling to a new size; the kernel widens when shrinking so
// that every source pixel contributes. Columns wrap (the date line joins),
// rows clamp at the poles.
Raster resample(const Raster& source, int width, int height);

// A separable box blur of the given radius, wrapping in x and clamping in y.
Raster blur(const Raster& source, int radius);
