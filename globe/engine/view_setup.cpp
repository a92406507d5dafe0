#include "globe/engine/view_setup.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/numeric_limits.h"
#include "globe/engine/astronomy.h"
#include "globe/engine/camera_path.h"
#include "platform/clock.h"
#include "platform/crt_random.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Sums and differences of coordinates are taken in doubles (exact for any
// two 32-bit values) and saturated back, so that no record and no map size
// can overflow them.
std::int32_t sumSaturated(double a, double b) {
    return truncateSaturated(a + b);
}
std::int32_t rectWidth(const PixelRect& rect) {
    return truncateSaturated(double(rect.right) - rect.left + 1);
}
std::int32_t rectHeight(const PixelRect& rect) {
    return truncateSaturated(double(rect.bottom) - rect.top + 1);
}

// The centre the view mode asks for; the camera path's zoom is the caller's.
MapAngles viewModeCentre(const ViewSettings& s) {
    switch (s.viewMode) {
        case VIEW_FROM_SUN: {
            SubSolarPoint sun = sunPosition(s.renderTime);
            return MapAngles{sun.longitude + s.sunLongitudeOffset, sun.latitude + s.sunLatitudeOffset};
        }
        case VIEW_CAMERA_PATH: {
            CameraPosition camera = cameraPathPosition(s);
            return MapAngles{camera.longitude, camera.latitude};
        }
        case VIEW_RANDOM_CAMERA:
            return randomViewpoint();
        default:
            return mapToAngles(truncateToInt(s.mapWidth * s.viewpointX), truncateToInt(s.mapHeight * s.viewpointY), s);
    }
}

// Moves the span low..high (map pixels) so that `centre` lies at least
// `margin` inside it, one edge after the other.
void keepInside(double centre, std::int32_t margin, std::int32_t& low, std::int32_t& high) {
    if (centre < double(low) + margin) {
        high = sumSaturated(high, -truncateToInt(double(low) + margin - centre));
        low = truncateToInt(centre - margin);
    }
    if (centre > double(high) - margin) {
        low = sumSaturated(low, truncateToInt(centre - high + margin));
        high = truncateToInt(centre + margin);
    }
}

// Keeps `angle` within `limit` of `target`.
double pullTowards(double angle, double target, double limit) {
    if (angle - target > limit) return target + limit;
    if (angle - target < -limit) return target - limit;
    return angle;
}

// The screen area's fractions of the output image, in pixels.
PixelRect screenAreaRect(const ViewSettings& s) {
    return PixelRect{truncateToInt(s.outputWidth * s.areaLeft), truncateToInt(s.outputHeight * s.areaTop),
                     truncateToInt(s.outputWidth * s.areaRight - 1), truncateToInt(s.outputHeight * s.areaBottom - 1)};
}

void setupFlatMap(ViewSettings& s) {
    const std::int32_t w = s.mapWidth, h = s.mapHeight;
    const std::int32_t wo = s.outputWidth, ho = s.outputHeight;
    if (s.viewMode == VIEW_CAMERA_PATH) s.zoom = cameraPathPosition(s).zoom;

    // The whole map is never shown smaller than the screen area allows.
    double areaWidth = s.areaRight - s.areaLeft;
    double areaHeight = s.areaBottom - s.areaTop;
    double fitScale = std::min(wo * areaWidth / w, ho * areaHeight / h);
    if (s.zoom < fitScale) s.zoom = fitScale;
    std::int32_t halfWidth = std::min(truncateToInt(wo * areaWidth / s.zoom), w) / 2;
    std::int32_t halfHeight = std::min(truncateToInt(ho * areaHeight / s.zoom), h) / 2;

    PixelRect& map = s.mapRect;
    if (s.viewMode == VIEW_SELECTED_AREA) {
        double cx = w * s.viewpointX, cy = h * s.viewpointY;
        map = PixelRect{truncateToInt(cx - halfWidth), truncateToInt(cy - halfHeight),
                        truncateToInt(cx + halfWidth - 1), truncateToInt(cy + halfHeight - 1)};
    } else {
        MapAngles centre = viewModeCentre(s);
        MapPixel c = anglesToMap(centre.longitude, centre.latitude, s);
        map = PixelRect{sumSaturated(c.x, -halfWidth), sumSaturated(c.y, -halfHeight),
                        sumSaturated(c.x, halfWidth - 1.0), sumSaturated(c.y, halfHeight - 1.0)};
    }

    if (s.keepViewpointOnScreen) {
        // The margins are output pixels compared with map positions as they are.
        std::int32_t mx = wo / 10, my = ho / 10;
        double cx = w * s.viewpointX, cy = h * s.viewpointY;
        keepInside(cx, mx, map.left, map.right);
        keepInside(cy, my, map.top, map.bottom);
    }
    // Vertically the map ends; horizontally pixelToMap wraps it around.
    if (map.top < 0) {
        map.bottom = sumSaturated(map.bottom, -double(map.top));
        map.top = 0;
    }
    if (map.bottom > h) {
        map.top = sumSaturated(map.top, double(h) - map.bottom);
        map.bottom = sumSaturated(h, -1);
    }

    // Letter-box the map inside the screen area; it is never stretched.
    PixelRect& screen = s.screenRect;
    std::int32_t sw = rectWidth(screen), sh = rectHeight(screen);
    double mapAspect = double(rectWidth(map)) / rectHeight(map);
    double screenAspect = double(sw) / sh;
    if (mapAspect > screenAspect) {
        std::int32_t shownHeight = truncateToInt(sh / (mapAspect / screenAspect));
        screen.top = sumSaturated(truncateToInt((double(sh) - shownHeight) / 2), screen.top);
        screen.bottom = sumSaturated(screen.top, shownHeight);
    } else if (mapAspect < screenAspect) {
        std::int32_t shownWidth = truncateToInt(sw * (mapAspect / screenAspect));
        screen.left = sumSaturated(truncateToInt((double(sw) - shownWidth) / 2), screen.left);
        screen.right = sumSaturated(screen.left, shownWidth);
    }
}

void setupGlobe(ViewSettings& s) {
    const std::int32_t w = s.mapWidth, h = s.mapHeight;
    const std::int32_t wo = s.outputWidth, ho = s.outputHeight;
    MapAngles centre = viewModeCentre(s);
    if (s.viewMode == VIEW_CAMERA_PATH) s.zoom = cameraPathPosition(s).zoom;
    s.viewLatitude = centre.latitude;
    s.viewLongitude = centre.longitude;

    // Zoom z puts z output pixels on one map pixel along the equator at the
    // centre; the globe fills at least the shorter side of the screen area.
    double a = w * s.zoom / wo / kPi;
    double b = h * s.zoom / ho * 2 / kPi;
    double scale = std::min(a, b);
    std::int32_t diameter = std::max(truncateToInt(wo * scale), truncateToInt(ho * scale));
    PixelRect& screen = s.screenRect;
    std::int32_t sw = rectWidth(screen), sh = rectHeight(screen);
    if (diameter < sw && diameter < sh) diameter = std::min(sw, sh);
    std::int32_t cx = sumSaturated(sw / 2, screen.left), cy = sumSaturated(sh / 2, screen.top);
    screen = PixelRect{sumSaturated(cx, -(diameter / 2)), sumSaturated(cy, -(diameter / 2)),
                       sumSaturated(cx, diameter / 2), sumSaturated(cy, diameter / 2)};

    if (s.keepViewpointOnScreen) {
        // With the whole globe visible the centre may stray 54 degrees from
        // the viewpoint; zoomed in, 60 % of the visible angular half-width.
        MapAngles viewpoint = mapToAngles(truncateToInt(w * s.viewpointX), truncateToInt(h * s.viewpointY), s);
        std::int32_t cw = rectWidth(s.clipRect), ch = rectHeight(s.clipRect);
        double limitLongitude = 0.6 * std::asin(double(cw) / std::max(diameter, cw));
        double limitLatitude = 0.6 * std::asin(double(ch) / std::max(diameter, ch));
        // Plain differences: a longitude is not wrapped around.
        s.viewLongitude = pullTowards(s.viewLongitude, viewpoint.longitude, limitLongitude);
        s.viewLatitude = pullTowards(s.viewLatitude, viewpoint.latitude, limitLatitude);
    }
}

}  // namespace

MapAngles randomViewpoint(std::uint32_t firstClockReading, std::uint32_t secondClockReading) {
    platform::CrtRandom random(firstClockReading * secondClockReading);
    double longitude = random.next() / double(platform::kCrtRandMax) * 2 * kPi - kPi;
    // asin of a uniform value spreads the points evenly over the sphere's area.
    double latitude = std::asin(-1 + 2 * random.next() / double(platform::kCrtRandMax));
    return MapAngles{longitude, latitude};
}

MapAngles randomViewpoint() {
    auto first = static_cast<std::uint32_t>(platform::currentTime());
    auto second = static_cast<std::uint32_t>(platform::currentTime());
    return randomViewpoint(first, second);
}

void setupView(ViewSettings& settings) {
    settings.screenRect = screenAreaRect(settings);
    settings.clipRect = settings.screenRect;
    if (settings.projection == PROJECTION_MAP)
        setupFlatMap(settings);
    else
        setupGlobe(settings);
    PixelRect& clip = settings.clipRect;
    const PixelRect& screen = settings.screenRect;
    clip = PixelRect{std::max(clip.left, screen.left), std::max(clip.top, screen.top),
                     std::min(clip.right, screen.right), std::min(clip.bottom, screen.bottom)};
}
