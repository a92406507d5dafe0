/*
 * Resizes and blurs floating-point pictures in two passes, along the rows and then down the
 * columns, which costs far less than a full two-dimensional window. For resample, taps works out
 * the source positions and weights of each output column and row once, and the lists are reused
 * across the picture. Resampled values are not clamped, so they can fall below 0 or above 255.
 */
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kLobes = 3.0;

// The product of sinc(x) and sinc(x / 3), cut off at 3. The limit at 0 is returned directly to
// avoid dividing by zero; at 1.5 the value is about -0.135.
double lanczos(double x) {
    x = std::fabs(x);
    if (x < 1e-9) return 1.0;
    if (x >= kLobes) return 0.0;
    double px = std::numbers::pi * x;
    return kLobes * std::sin(px) * std::sin(px / kLobes) / (px * px);
}

struct Tap {
    int index;
    float weight;
};

// For each output position the source taps and their normalised weights.
std::vector<std::vector<Tap>> taps(int sourceSize, int targetSize, bool wrap) {
    std::vector<std::vector<Tap>> all(targetSize);
    double scale = static_cast<double>(sourceSize) / targetSize;
    double support = kLobes * std::max(1.0, scale);
    double stretch = std::max(1.0, scale);
    for (int i = 0; i < targetSize; ++i) {
        // Aligns pixel centres, not corners. Halving 8 pixels to 4 gives scale 2, so output 0 is
        // centred at 0.5, midway between source pixels 0 and 1.
        double centre = (i + 0.5) * scale - 0.5;
        int first = static_cast<int>(std::floor(centre - support));
        int last = static_cast<int>(std::ceil(centre + support));
        double total = 0;
        for (int s = first; s <= last; ++s) {
            double w = lanczos((s - centre) / stretch);
            if (w == 0) continue;
            int index = wrap ? ((s % sourceSize) + sourceSize) % sourceSize : std::clamp(s, 0, sourceSize - 1);
            all[i].push_back(Tap{index, static_cast<float>(w)});
            total += w;
        }
        // Makes the weights add up to 1, so flat areas keep their value, also at the poles where a
        // clamped row is counted several times.
        for (Tap& tap : all[i]) tap.weight = static_cast<float>(tap.weight / total);
    }
    return all;
}

}  // namespace

Raster resample(const Raster& source, int width, int height) {
    auto columns = taps(source.width, width, true);
    auto rows = taps(source.height, height, false);
    Raster wide(width, source.height, source.channels);
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < source.channels; ++c) {
                float sum = 0;
                for (const Tap& tap : columns[x]) sum += tap.weight * source.at(tap.index, y, c);
                wide.at(x, y, c) = sum;
            }
    Raster out(width, height, source.channels);
    // Adds up tap by tap in out, relying on the Raster constructor to fill it with zeros.
    for (int y = 0; y < height; ++y)
        for (const Tap& tap : rows[y])
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < source.channels; ++c) out.at(x, y, c) += tap.weight * wide.at(x, tap.index, c);
    return out;
}

Raster blur(const Raster& source, int radius) {
    Raster across(source.width, source.height, source.channels);
    // Wrapped and clamped samples still count, so the divisor is the same at the edges.
    float norm = 1.0f / (2 * radius + 1);
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x)
            for (int c = 0; c < source.channels; ++c) {
                float sum = 0;
                for (int d = -radius; d <= radius; ++d)
                    sum += source.at(((x + d) % source.width + source.width) % source.width, y, c);
                across.at(x, y, c) = sum * norm;
            }
    Raster out(source.width, source.height, source.channels);
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x)
            for (int c = 0; c < source.channels; ++c) {
                float sum = 0;
                for (int d = -radius; d <= radius; ++d) sum += across.at(x, std::clamp(y + d, 0, source.height - 1), c);
                out.at(x, y, c) = sum * norm;
            }
    return out;
}
