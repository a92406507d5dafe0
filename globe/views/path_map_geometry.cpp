/*
 * Converts between positions in radians and map pixels, and answers the hit tests and repaint
 * areas that dragging needs. The functions keep no state and call no window system, so the caller
 * passes the map's size and the waypoints' pixels each time.
 */
#include "globe/views/path_map_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kInverseTwoPi = 0.15915494309189535;
constexpr double kInversePi = 0.3183098861837907;
constexpr int kMarkerRadius = 5;
// Pixel positions of a damaged record stay far from int's limits.
constexpr double kFarOutside = 1e6;

// Casting a double outside int's range is undefined, so the value is clamped first; NaN and
// infinities become 0.
int truncated(double value) {
    if (!std::isfinite(value)) return 0;
    return static_cast<int>(std::clamp(value, -kFarOutside, kFarOutside));
}

PixelBox markerBox(MapPixel p) {
    return {p.x - kMarkerRadius, p.y - kMarkerRadius, p.x + kMarkerRadius + 1, p.y + kMarkerRadius + 1};
}

// An empty box is left out, or its zeros would stretch the result to the map's corner.
PixelBox join(const PixelBox& a, const PixelBox& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

}  // namespace

MapPixel waypointPixel(double latitude, double longitude, int width, int height) {
    return {truncated((longitude + kPi) * width * kInverseTwoPi),
            truncated((latitude - kPi / 2) * height * -kInversePi)};
}

MapPosition pixelPosition(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return {0, 0};
    x = std::clamp(x, 0, width);
    y = std::clamp(y, 0, height);
    // In a 400 x 200 map the pixel (300, 50) gives latitude pi/4 and longitude pi/2.
    return {kPi / 2 - y * kPi / height, x * 2 * kPi / width - kPi};
}

int waypointAt(const MapPixel* pixels, int count, int x, int y) {
    int hit = -1;
    // The search doesn't stop at the first hit, since later waypoints are painted over earlier
    // ones.
    for (int i = 0; i < count; ++i)
        if (std::abs(pixels[i].x - x) < kMarkerRadius && std::abs(pixels[i].y - y) < kMarkerRadius) hit = i;
    return hit;
}

PixelBox dragRepaintBox(const MapPixel* pixels, int count, int current, const PixelBox& previous) {
    PixelBox box = previous;
    for (int i = current - 1; i <= current + 1; ++i)
        if (i >= 0 && i < count) box = join(box, markerBox(pixels[i]));
    return box;
}

// The stops must ascend. With 50, 100 and 150, x = 50 is column 0, 51 is column 1 and 151 is
// column 3.
int columnAt(int x, const int (&tabStops)[3]) {
    for (int column = 0; column < 3; ++column)
        if (x <= tabStops[column]) return column;
    return 3;
}
