// The camera path map's arithmetic: waypoint pixels and back, grabbing a
// waypoint, the area a drag repaints and the column a double-click edits.

#include "globe/views/path_map_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
}

// Longitude -π to π runs left to right and latitude π/2 to -π/2 top to bottom. The last case gives
// 0.75 * 300 = 225 and 0.25 * 150 = 37.5, where 37 is expected: the fraction is dropped, not
// rounded.
TEST(PathMapGeometry, WaypointsMapToPixelsAndBack) {
    struct Case {
        double latitude, longitude;
        int x, y;
    };
    const Case cases[] = {
        {kPi / 2, -kPi, 0, 0},
        {0, 0, 150, 75},
        {-kPi / 2, kPi, 300, 150},
        {kPi / 4, kPi / 2, 225, 37},
    };
    for (const Case& c : cases) {
        const MapPixel p = waypointPixel(c.latitude, c.longitude, 300, 150);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
    const MapPosition back = pixelPosition(225, 75, 300, 150);
    EXPECT_NEAR(back.longitude, kPi / 2, 1e-12);
    EXPECT_NEAR(back.latitude, 0, 1e-12);
    // A drag beyond the map stops at its edges.
    const MapPosition outside = pixelPosition(-40, 999, 300, 150);
    EXPECT_NEAR(outside.longitude, -kPi, 1e-12);
    EXPECT_NEAR(outside.latitude, -kPi / 2, 1e-12);
    // A latitude that is not a number must still give a defined row, here the top one. The column
    // for the huge longitude is left unchecked.
    const MapPixel damaged = waypointPixel(NAN, 1e300, 300, 150);
    EXPECT_EQ(damaged.y, 0);
}

TEST(PathMapGeometry, APressGrabsTheLastWaypointWithinFourPixels) {
    const MapPixel pixels[] = {{10, 10}, {12, 12}, {100, 50}};
    // (11, 11) lies within reach of both waypoints 0 and 1, and the later one wins. The next two
    // presses fix the reach per axis: 4 pixels off in both directions still grabs, 5 pixels off in
    // one does not.
    EXPECT_EQ(waypointAt(pixels, 3, 11, 11), 1);
    EXPECT_EQ(waypointAt(pixels, 3, 6, 6), 0);
    EXPECT_EQ(waypointAt(pixels, 3, 5, 10), -1);
    EXPECT_EQ(waypointAt(pixels, 3, 104, 46), 2);
    EXPECT_EQ(waypointAt(pixels, 0, 10, 10), -1);
}

TEST(PathMapGeometry, ADragRepaintsItsNeighboursAndWhatItPaintedBefore) {
    const MapPixel pixels[] = {{10, 10}, {100, 50}, {200, 20}};
    // Waypoint 1 and its neighbours span x 10 to 200 and y 10 to 50. The box adds 5 pixels to the
    // left and above and 6 to the right and below, so 200 becomes 206. The default PixelBox stands
    // for nothing painted yet and must not widen the result.
    const PixelBox first = dragRepaintBox(pixels, 3, 1, PixelBox{});
    EXPECT_EQ(first.left, 5);
    EXPECT_EQ(first.top, 5);
    EXPECT_EQ(first.right, 206);
    EXPECT_EQ(first.bottom, 56);
    const MapPixel moved[] = {{10, 10}, {120, 140}, {200, 20}};
    const PixelBox second = dragRepaintBox(moved, 3, 1, first);
    EXPECT_EQ(second.bottom, 146);
    EXPECT_EQ(second.top, 5);
    // The last waypoint has no next one.
    const PixelBox last = dragRepaintBox(pixels, 3, 2, PixelBox{});
    EXPECT_EQ(last.left, 95);
    EXPECT_EQ(last.right, 206);
}

TEST(PathMapGeometry, TheColumnFollowsTheTabStops) {
    const int stops[3] = {40, 90, 130};
    struct Case {
        int x, column;
    };
    // A position exactly on a stop still belongs to the column on its left: 40 gives 0 and 41
    // gives 1. Past the last stop, at 130, everything is column 3.
    const Case cases[] = {{0, 0}, {40, 0}, {41, 1}, {90, 1}, {100, 2}, {131, 3}, {500, 3}};
    for (const Case& c : cases) EXPECT_EQ(columnAt(c.x, stops), c.column) << c.x;
}
