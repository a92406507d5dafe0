#include "tools/cloud_composite/cloud_composite.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "globe/clouds/cloud_transform.h"

namespace {
constexpr double kPi = 3.141592653589793;

// Palette: background, clear sky inside the ellipse, the coloured block
// that ends the legend, then the legend greys from dark to bright.
constexpr int kBackground = 0, kClearSky = 1, kLegendEnd = 2, kFirstGrey = 3;
constexpr int kGreys = 64;
constexpr int kBlockWidth = 17;
constexpr int kLegendEndWidth = 64;
constexpr int kLegendTop = 840, kLegendBottom = 879;  // 40 rows: well over the 11 a legend row needs
// The ellipse, centred on the picture's middle (639, 479) where the
// transformation starts its scans: 1200 x 600 pixels.
constexpr int kTop = 180, kBottom = 779, kLeft = 40, kRight = 1239;
// Texture cover below this is clear sky; above, the nearest legend density.
constexpr int kClearBelow = 32;

void fill(platform::IndexedImage& image, int x0, int y0, int x1, int y1, int index) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            image.pixels[static_cast<size_t>(y) * image.stride + x] = static_cast<std::uint8_t>(index);
}

// Bilinear cover at a longitude and a latitude (degrees, latitude growing
// southwards as the transformation counts it).
double coverAt(const platform::Image& alpha, double lon, double lat) {
    double u = (lon + 180) / 360 * alpha.width - 0.5;
    double v = (lat + 90) / 180 * alpha.height - 0.5;
    v = std::clamp(v, 0.0, alpha.height - 1.0);
    int u0 = static_cast<int>(std::floor(u)), v0 = static_cast<int>(std::floor(v));
    double fu = u - u0, fv = v - v0;
    int v1 = std::min(v0 + 1, alpha.height - 1);
    auto at = [&](int x, int y) {
        x = ((x % alpha.width) + alpha.width) % alpha.width;
        return static_cast<double>(alpha.row(y)[x]);
    };
    double top = at(u0, v0) * (1 - fu) + at(u0 + 1, v0) * fu;
    double bottom = at(u0, v1) * (1 - fu) + at(u0 + 1, v1) * fu;
    return top * (1 - fv) + bottom * fv;
}

// The centre of the span of projected offsets that the transformation's cut
// toward zero maps onto pixel offset d.
double sampleCentre(int d) {
    return d > 0 ? d + 0.5 : d < 0 ? d - 0.5 : 0.0;
}
}  // namespace

int drawCloudComposite(const platform::Image& alpha, platform::IndexedImage* composite) {
    platform::IndexedImage image;
    image.width = kCompositeWidth;
    image.height = kCompositeHeight;
    image.bitsPerPixel = 8;
    image.stride = kCompositeWidth;
    image.pixels.assign(static_cast<size_t>(kCompositeWidth) * kCompositeHeight, kBackground);
    image.palette.assign(256, platform::PaletteColor{0, 0, 0});
    image.palette[kClearSky] = {18, 36, 84};
    image.palette[kLegendEnd] = {200, 48, 40};
    for (int k = 0; k < kGreys; ++k) {
        auto b = static_cast<std::uint8_t>(k * 255 / (kGreys - 1));
        image.palette[kFirstGrey + k] = {b, b, b};
    }

    // Legend: the coloured end block at the left, then greys brightening to
    // the right; the scan reads them right to left and stops at the colour.
    fill(image, 0, kLegendTop, kLegendEndWidth - 1, kLegendBottom, kLegendEnd);
    for (int k = 0; k < kGreys; ++k) {
        int x0 = kLegendEndWidth + k * kBlockWidth;
        fill(image, x0, kLegendTop, x0 + kBlockWidth - 1, kLegendBottom, kFirstGrey + k);
    }
    // The ellipse's rectangle as clear sky first, so that the program's own
    // reading gives the geometry the clouds are then drawn with.
    fill(image, kLeft, kTop, kRight, kBottom, kClearSky);
    CompositeLayout layout;
    int result = analyseComposite(image, &layout);
    if (result != TRANSFORM_OK) return result;
    if (layout.top != kTop || layout.bottom != kBottom || layout.left != kLeft || layout.right != kRight ||
        layout.legendRow != kLegendBottom || layout.legendEntries != kGreys)
        return TRANSFORM_BAD_IMAGE;

    MollweideParams params{0, layout.R, 0, 0};
    double x, y;
    projectMollweide(0, 0, params, &x, &y);  // derives k1 and k2
    for (int py = kTop; py <= kBottom; ++py) {
        double sy = sampleCentre(py - layout.cy);
        for (int px = kLeft; px <= kRight; ++px) {
            double sx = sampleCentre(px - layout.cx);
            int index = kBackground;
            // Inverse Mollweide: y = k1 sin(theta), x = k2 lon cos(theta),
            // 2 theta + sin(2 theta) = pi sin(lat).
            if (std::fabs(sy) <= params.k1) {
                double theta = std::asin(sy / params.k1);
                double lat = std::asin((2 * theta + std::sin(2 * theta)) / kPi) * 180 / kPi;
                double c = std::cos(theta);
                double lon = c > 0 ? sx / (params.k2 * c) : (sx == 0 ? 0 : 1e9);
                if (std::fabs(lon) <= 180) {
                    double cover = coverAt(alpha, lon, lat);
                    index = kClearSky;
                    if (cover >= kClearBelow) {
                        int target = std::max(64, static_cast<int>(cover + 0.5));
                        int best = 1 << 30;
                        for (int k = 0; k < kGreys; ++k) {
                            int d = layout.densityTable[kFirstGrey + k];
                            if (d == 0) continue;
                            if (std::abs(d - target) < best) best = std::abs(d - target), index = kFirstGrey + k;
                        }
                    }
                }
            }
            image.pixels[static_cast<size_t>(py) * image.stride + px] = static_cast<std::uint8_t>(index);
        }
    }
    // The drawn clouds must leave the reading as it was.
    CompositeLayout check;
    result = analyseComposite(image, &check);
    if (result != TRANSFORM_OK) return result;
    if (check.top != kTop || check.bottom != kBottom || check.left != kLeft || check.right != kRight ||
        check.legendRow != kLegendBottom)
        return TRANSFORM_BAD_IMAGE;
    *composite = std::move(image);
    return TRANSFORM_OK;
}
