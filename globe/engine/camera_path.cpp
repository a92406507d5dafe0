#include "globe/engine/camera_path.h"

#include <algorithm>
#include <cstdint>

namespace {

CameraPosition positionOf(const CameraPathPoint& point) {
    return CameraPosition{point.latitude, point.longitude, point.zoom};
}

}  // namespace

CameraPosition cameraPathPosition(const ViewSettings& settings) {
    // The count comes from a stored record: never read past the array.
    int count = std::min<int>(settings.pathPointCount, kCameraPathCapacity);
    const CameraPathPoint* points = settings.cameraPath;
    if (count == 0) return CameraPosition{0, 0, 1.0};
    if (count == 1) return positionOf(points[0]);

    std::int64_t total = 0;
    for (int i = 1; i < count; ++i) total += points[i].minutes;
    // A path without length (or with a negative one, which only a damaged
    // file holds) stays at its first point.
    if (total <= 0) return positionOf(points[0]);

    std::int64_t t = 60 * std::int64_t{settings.renderTime.hour} + settings.renderTime.minute - points[0].minutes;
    t %= total;
    if (t < 0) t += total;

    int i = 1;
    while (i < count && t >= points[i].minutes) {
        t -= points[i].minutes;
        ++i;
    }
    // Only legs of negative length can run past the last point.
    if (i >= count) return positionOf(points[count - 1]);

    double f = static_cast<double>(t) / points[i].minutes;
    const CameraPathPoint& from = points[i - 1];
    const CameraPathPoint& to = points[i];
    return CameraPosition{from.latitude + f * (to.latitude - from.latitude),
                          from.longitude + f * (to.longitude - from.longitude), from.zoom + f * (to.zoom - from.zoom)};
}
