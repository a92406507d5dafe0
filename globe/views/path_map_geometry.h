#pragma once
// Where the Camera path dialog's map puts a waypoint, and back: the map is
// the whole Earth, W x H pixels, longitude -pi at the left, north at the top.

struct MapPixel {
    int x;
    int y;
};
MapPixel waypointPixel(double latitude, double longitude, int width, int height);

struct MapPosition {
    double latitude;
    double longitude;
};
// The position of a pixel, the pixel first kept within 0..width, 0..height.
MapPosition pixelPosition(int x, int y, int width, int height);

// The waypoint a press at (x, y) grabs: the last one within 4 pixels in
// both directions, -1 for none. `pixels` holds `count` waypoint positions.
int waypointAt(const MapPixel* pixels, int count, int x, int y);

struct PixelBox {
    int left, top, right, bottom;  // right and bottom exclusive
    bool empty() const { return right <= left || bottom <= top; }
};
// What a move of the current waypoint repaints: the 11 x 11 boxes around it
// and its neighbours (whose lines move with it), joined with `previous`, the
// box repainted the time before, so that the old lines are erased too.
PixelBox dragRepaintBox(const MapPixel* pixels, int count, int current, const PixelBox& previous);

// The column of a row a double-click at x (from the row's left edge) edits,
// with the list's three tab stops in pixels.
int columnAt(int x, const int (&tabStops)[3]);
