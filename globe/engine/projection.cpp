/*
 * Converts between screen pixels, map pixels and angles in radians, for a flat map and for a globe
 * seen from infinitely far away. preparePixelProjection gathers the rectangles and the sines and
 * cosines of the view centre once; pixelToMap then checks the clip rectangle and the map size and
 * hands the pixel to the flat or the globe calculation. Map columns wrap around, while rows end at
 * the poles.
 */
#include "globe/engine/projection.h"

#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// Gives the angles of the pixel's upper left corner: column 0 lies at -pi, row 0 at the north
// pole.
MapAngles anglesOfMapPixel(std::int32_t x, std::int32_t y, std::int32_t mapWidth, std::int32_t mapHeight) {
    // In doubles from the start: 2x may not fit 32 bits.
    return MapAngles{double(x) * 2 * kPi / mapWidth - kPi, kPi / 2 - double(y) * kPi / mapHeight};
}

// The map wraps around horizontally. Nearly every column is inside already:
// they skip the integer division.
std::int32_t wrapColumn(std::int32_t x, std::int32_t mapWidth) {
    // The remainder keeps the sign of x, hence the correction: for a width of 360, -1 becomes 359
    // and 365 becomes 5. The width must not be 0.
    if (x >= 0 && x < mapWidth) return x;
    x %= mapWidth;
    return x < 0 ? x + mapWidth : x;
}

bool insideRect(const PixelRect& rect, std::int32_t x, std::int32_t y) {
    return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
}

double angleAroundAxis(double y, double x) {
    // With both arguments 0, at a pole, this gives -pi/2, where atan2 would give 0.
    if (x == 0) return y > 0 ? kPi / 2 : -kPi / 2;
    return std::atan2(y, x);
}

bool flatPixelToMap(const PixelProjection& p, std::int32_t x, std::int32_t y, PixelOnMap& result) {
    FlatAxis row = flatRowOnMap(p, y);
    // Only the row can miss the map here, as pixelToMap has already tested the clip rectangle and
    // columns wrap.
    if (!row.onMap) return false;
    FlatAxis column = flatColumnOnMap(p, x);
    result.mapX = column.mapIndex;
    result.mapY = row.mapIndex;
    result.longitude = column.angle;
    result.latitude = row.angle;
    result.rim = 0;
    return true;
}

// Orthographic view from infinitely far above the view centre: the pixel's
// point on the unit sphere is rotated from view coordinates (u right, v up,
// w towards the viewer) to the Earth's axes.
bool globePixelToMap(const PixelProjection& p, std::int32_t x, std::int32_t y, PixelOnMap& result) {
    double radius = p.radius;
    // The leftmost column gives u = -1 exactly. Rows are measured at their middle, hence the 0.5
    // in v, which grows upwards.
    double u = (double(x) - p.screenRect.left - radius) / radius;
    double v = (double(p.screenRect.top) + radius - y - 0.5) / radius;
    double rim = std::sqrt(u * u + v * v);
    if (rim > 1) return false;
    // Rounding can leave a hair below zero right at the rim.
    double depthSquared = 1 - u * u - v * v;
    double w = depthSquared > 0 ? std::sqrt(depthSquared) : 0;

    // Tilts by the view latitude, then turns by the longitude. At the disc's centre u = v = 0 and
    // w = 1, which gives back the view's own latitude and longitude.
    double p0 = v * p.cosLatitude + w * p.sinLatitude;
    double q = w * p.cosLatitude - v * p.sinLatitude;
    double ex = q * p.cosLongitude - u * p.sinLongitude;
    double ey = q * p.sinLongitude + u * p.cosLongitude;
    double ez = p0;

    double longitude = angleAroundAxis(ey, ex);
    double latitude = std::atan(ez / std::sqrt(ex * ex + ey * ey));

    // Longitude pi comes out at mapWidth, one past the last column, and wraps to column 0.
    std::int32_t mapX = wrapColumn(truncateToInt((longitude / (2 * kPi) + 0.5) * p.mapWidth), p.mapWidth);
    std::int32_t mapY = truncateToInt(p.mapHeight / 2 - latitude * p.mapHeight / kPi);
    // The south pole comes out at mapHeight, one row too far; rows are held at the edge, not
    // wrapped.
    if (mapY > p.mapHeight - 1) mapY = p.mapHeight - 1;
    if (mapY < 0) mapY = 0;
    result.mapX = mapX;
    result.mapY = mapY;
    result.longitude = longitude;
    result.latitude = latitude;
    result.rim = rim;
    return true;
}

}  // namespace

MapAngles mapToAngles(std::int32_t x, std::int32_t y, const ViewSettings& settings) {
    return anglesOfMapPixel(x, y, settings.mapWidth, settings.mapHeight);
}

// The result is neither wrapped nor clamped, so longitude pi or the south pole can land one past
// the last pixel.
MapPixel anglesToMap(double longitude, double latitude, const ViewSettings& settings) {
    return MapPixel{truncateToInt((longitude + kPi) * settings.mapWidth / (2 * kPi)),
                    truncateToInt((kPi / 2 - latitude) * settings.mapHeight / kPi)};
}

FlatAxis flatColumnOnMap(const PixelProjection& p, std::int32_t x) {
    const PixelRect& screen = p.screenRect;
    const PixelRect& map = p.mapRect;
    // Edges are inclusive, hence the + 1: with screen columns 0..99 showing map columns 0..199, x
    // = 50 gives 0.5 and map column 100.
    double fractionX = (double(x) - screen.left) / (double(screen.right) - screen.left + 1);
    std::int32_t mapX = truncateToInt(fractionX * (double(map.right) - map.left + 1) + map.left);
    mapX = wrapColumn(mapX, p.mapWidth);
    return FlatAxis{x >= p.clipRect.left && x <= p.clipRect.right, mapX,
                    anglesOfMapPixel(mapX, 0, p.mapWidth, p.mapHeight).longitude};
}

FlatAxis flatRowOnMap(const PixelProjection& p, std::int32_t y) {
    const PixelRect& screen = p.screenRect;
    const PixelRect& map = p.mapRect;
    double fractionY = (double(y) - screen.top) / (double(screen.bottom) - screen.top + 1);
    std::int32_t mapY = truncateToInt(fractionY * (double(map.bottom) - map.top + 1) + map.top);
    // A map rectangle may reach beyond the poles; such rows still get an index and an angle, but
    // onMap is false.
    bool onMap = y >= p.clipRect.top && y <= p.clipRect.bottom && mapY >= 0 && mapY < p.mapHeight;
    return FlatAxis{onMap, mapY, anglesOfMapPixel(0, mapY, p.mapWidth, p.mapHeight).latitude};
}

PixelProjection preparePixelProjection(const ViewSettings& settings) {
    PixelProjection p;
    p.globe = settings.projection != PROJECTION_MAP;
    p.mapWidth = settings.mapWidth;
    p.mapHeight = settings.mapHeight;
    p.mapRect = settings.mapRect;
    p.screenRect = settings.screenRect;
    p.clipRect = settings.clipRect;
    // The disc's radius stays fractional: the globe's screen rectangle is an
    // odd number of pixels wide, so its leftmost column lies exactly on the rim.
    p.radius = (double(settings.screenRect.right) - settings.screenRect.left + 1) / 2;
    p.sinLatitude = std::sin(settings.viewLatitude);
    p.cosLatitude = std::cos(settings.viewLatitude);
    p.sinLongitude = std::sin(settings.viewLongitude);
    p.cosLongitude = std::cos(settings.viewLongitude);
    return p;
}

bool pixelToMap(const PixelProjection& projection, std::int32_t x, std::int32_t y, PixelOnMap& result) {
    if (!insideRect(projection.clipRect, x, y)) return false;
    // Keeps zero sizes away from the divisions and the remainder that follow. Whenever false is
    // returned, result is unchanged.
    if (projection.mapWidth <= 0 || projection.mapHeight <= 0) return false;
    return projection.globe ? globePixelToMap(projection, x, y, result) : flatPixelToMap(projection, x, y, result);
}

// Works out the sines and cosines anew on each call; loops over many pixels should prepare the
// projection once.
bool pixelToMap(std::int32_t x, std::int32_t y, const ViewSettings& settings, PixelOnMap& result) {
    return pixelToMap(preparePixelProjection(settings), x, y, result);
}
