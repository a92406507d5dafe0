/*
 * Converts between the plant header's fractions of the screen and pixel rectangles, keeping no
 * state of its own. At start-up the stored rectangle becomes pixels, or shrinks to a point at the
 * anchor when it is unusable. Later a changed rectangle is turned back into a scale and an anchor.
 */
#include "plant/server/server_geometry.h"

#include <algorithm>
#include <cmath>

#include "base/numeric_limits.h"

bool drawingAllowed(bool followScreen, const DisplayMode& startMode, const DisplayMode& current) {
    return followScreen || current == startMode;
}

PlantPlacement usablePlacement(const PlantPlacement& stored) {
    PlantPlacement p = stored;
    // Infinity passes the > 0 test, so finiteness is tested as well. The fields are replaced one
    // by one: a bad scale leaves a good anchor alone.
    if (!std::isfinite(p.scale) || !(p.scale > 0.0)) p.scale = 1.0;
    if (!std::isfinite(p.anchorX)) p.anchorX = 0.5;
    if (!std::isfinite(p.anchorY)) p.anchorY = 0.5;
    return p;
}

ScreenRect startRect(const PlantHeader& h, std::int32_t width, std::int32_t height) {
    const ScreenRect stored{truncateSaturated(width * h.relLeft), truncateSaturated(height * h.relTop),
                            truncateSaturated(width * h.relRight), truncateSaturated(height * h.relBottom)};
    // Worked out in 64 bits, as four times a large width can overflow 32. A width of 1920 allows
    // 7680.
    const std::int64_t widest = 4 * std::int64_t{std::max(width, 1)};
    const std::int64_t highest = 4 * std::int64_t{std::max(height, 1)};
    // Coordinates first: the sides of a rectangle far off the screen overflow.
    const bool numbers =
        std::isfinite(h.relLeft) && std::isfinite(h.relTop) && std::isfinite(h.relRight) && std::isfinite(h.relBottom);
    if (numbers && usableEditRect(stored) && stored.width() <= widest && stored.height() <= highest) return stored;
    const PlantPlacement p = usablePlacement({h.plantScale, h.anchorX, h.anchorY});
    // An anchorX of 1.5 on 1920 pixels gives 1920, not 2880. The inner max keeps clamp's upper
    // bound from falling below 0, which would be undefined.
    const std::int32_t x = std::clamp(truncateSaturated(width * p.anchorX), 0, std::max(width, 0));
    const std::int32_t y = std::clamp(truncateSaturated(height * p.anchorY), 0, std::max(height, 0));
    return ScreenRect{x, y, x, y};
}

PlantPlacement placementAfterRectChange(const PlantPlacement& placement, const ScreenRect& old, const ScreenRect& edit,
                                        std::int32_t width, std::int32_t height) {
    // An old rectangle without height, such as startRect's point at the anchor, gives ratio 1, so
    // the plant moves without being rescaled.
    const double r = old.height() > 0 ? static_cast<double>(edit.height()) / old.height() : 1.0;
    PlantPlacement p = placement;
    p.scale *= r;
    // On a screen 1000 wide with anchorX 0.5, going from left 400 to left 300 at twice the height
    // gives (500 - 400) * 2 + 300 = 500, so the anchor stays 0.5.
    if (width > 0) p.anchorX = ((width * placement.anchorX - old.left) * r + edit.left) / width;
    if (height > 0) p.anchorY = ((height * placement.anchorY - old.top) * r + edit.top) / height;
    return p;
}

ScreenRect defaultPlacementRect(const ScreenRect& rect, double scale, std::int32_t width, std::int32_t height) {
    if (!std::isfinite(scale) || !(scale > 0.0)) scale = 1.0;
    // A rectangle 300 wide at scale 1.5 becomes 200, which on a screen 1000 wide runs from 400 to
    // 600.
    const std::int32_t w = std::clamp(truncateSaturated(rect.width() / scale), 1, kMaxPictureSide);
    const std::int32_t h = std::clamp(truncateSaturated(rect.height() / scale), 1, kMaxPictureSide);
    return ScreenRect{(width - w) / 2, (height - h) / 2, (w + width) / 2, (h + height) / 2};
}

PlantSizeLimits sizeLimitsOf(const PlantHeader& header) {
    return PlantSizeLimits{header.minWidth, header.maxWidth, header.minHeight, header.maxHeight};
}

std::int32_t sizeLimit(const PlantSizeLimits& h, std::int64_t which, std::int32_t width, std::int32_t height) {
    switch (which) {
        case 1:
            return truncateSaturated(width * h.minWidth);
        case 2:
            return truncateSaturated(width * h.maxWidth);
        case 3:
            return truncateSaturated(height * h.minHeight);
        case 4:
            return truncateSaturated(height * h.maxHeight);
        default:
            return 0;
    }
}

bool usableEditRect(const ScreenRect& r) {
    auto onScreen = [](std::int32_t c) { return c >= -kMaxScreenCoordinate && c <= kMaxScreenCoordinate; };
    // The coordinates are tested before the sides, and && stops at the first failure, so the
    // subtraction is made only on values whose difference fits 32 bits.
    return onScreen(r.left) && onScreen(r.top) && onScreen(r.right) && onScreen(r.bottom) && r.width() > 0 &&
           r.height() > 0 && r.width() <= kMaxPictureSide && r.height() <= kMaxPictureSide;
}

double editAspect(const ScreenRect& rect) {
    return rect.width() > 0 ? static_cast<double>(rect.height()) / rect.width() : 1.0;
}
