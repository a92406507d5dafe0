#pragma once
// From output pixels to map pixels and back: the conversions the pixel loop,
// the city labels and the camera-path map share. A map of W x H pixels covers
// longitude -pi..pi from the left and latitude pi/2..-pi/2 from the top.

#include <cmath>
#include <cstdint>

#include "base/numeric_limits.h"
#include "globe/engine/view_settings.h"

// Every float-to-integer conversion of the geometry truncates toward zero and
// saturates like any other number from a record (base/numeric_limits.h): a
// preset file can push values out of range.
inline std::int32_t truncateToInt(double value) {
    return truncateSaturated(value);
}

struct MapAngles {
    double longitude;  // radians
    double latitude;   // radians
};

struct MapPixel {
    std::int32_t x;
    std::int32_t y;
};

// The top-left corner of map pixel (x, y) of the record's map.
MapAngles mapToAngles(std::int32_t x, std::int32_t y, const ViewSettings& settings);
// The map pixel that holds a point; not wrapped or limited to the map.
MapPixel anglesToMap(double longitude, double latitude, const ViewSettings& settings);

struct PixelOnMap {
    std::int32_t mapX;
    std::int32_t mapY;
    double longitude;
    double latitude;
    double rim;  // globe: distance from the disc's centre, 0..1; flat map: 0
};

// What pixelToMap needs of a record, with the view's sines and cosines worked
// out once per frame instead of once per pixel.
struct PixelProjection {
    bool globe;
    std::int32_t mapWidth;
    std::int32_t mapHeight;
    PixelRect mapRect;
    PixelRect screenRect;
    PixelRect clipRect;
    double radius;
    double sinLatitude;
    double cosLatitude;
    double sinLongitude;
    double cosLongitude;
};

PixelProjection preparePixelProjection(const ViewSettings& settings);

// A flat map's pixel is its column's map column and longitude together with
// its row's map row and latitude: the pixel loop works them out once per
// column and once per row. pixelToMap of a flat map is true exactly when
// both axes are on the map (a map of positive size).
struct FlatAxis {
    bool onMap;  // inside the clip rectangle, and for a row inside the map's rows
    std::int32_t mapIndex;
    double angle;  // longitude of a column, latitude of a row (radians)
};
FlatAxis flatColumnOnMap(const PixelProjection& projection, std::int32_t x);
FlatAxis flatRowOnMap(const PixelProjection& projection, std::int32_t y);

// Maps output pixel (x, y) of a record completed by setupView; false when the
// pixel shows no part of the Earth (then `result` is left alone).
bool pixelToMap(const PixelProjection& projection, std::int32_t x, std::int32_t y, PixelOnMap& result);
bool pixelToMap(std::int32_t x, std::int32_t y, const ViewSettings& settings, PixelOnMap& result);
