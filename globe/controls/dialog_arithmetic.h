#pragma once
// The arithmetic behind the main dialog and its controls, without windows, so
// that the native tests reach it too: fitting an image view, the area
// selector's hit test and drag rules, the zoom slider, the viewpoint and
// angle texts, the whole-number edits and the tray icon's progress steps.

#include <cstddef>
#include <cstdint>

#include "base/whole_number.h"

// value within low..high; a range whose upper bound lies below its lower
// bound is the lower bound alone.
double clampToRange(double value, double low, double high);
int clampToRange(int value, int low, int high);

struct ViewBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Where an image view of an imageWidth x imageHeight picture sits inside its
// placement (inclusive client coordinates of the parent): its own size when
// it fits, else reduced to the placement at the image's aspect; centred.
// A size of 0 or less gives an empty box at the placement's centre.
ViewBox fitImageBox(int left, int top, int right, int bottom, int imageWidth, int imageHeight);

// The screen-area selector's box inside the placeholder's window rectangle:
// 3 pixels in at the left and top, 5 at the right and bottom, then the largest
// centred rectangle of the screen's aspect. Inclusive right and bottom.
struct BoxEdges {
    int left, top, right, bottom;
};
BoxEdges insetPlaceholder(BoxEdges placeholder);
BoxEdges fitScreenAspect(BoxEdges box, int screenWidth, int screenHeight);

// The area an area selector edits, fractions 0..1 of the view. Rectangle
// mode: left, top, right, bottom. Point mode: the point is (x1, y1).
struct SelectorArea {
    double x1 = 0, y1 = 0, x2 = 1, y2 = 1;
};

enum SelectorDrag : int {
    DRAG_NONE = -1,
    DRAG_MOVE = 0,  // the whole rectangle, or the point
    DRAG_LEFT = 1,
    DRAG_TOP = 2,
    DRAG_RIGHT = 4,
    DRAG_BOTTOM = 8,
};

// The drag a press at (px, py) starts on a view of width x height, with a
// tolerance of t pixels: DRAG_NONE outside, DRAG_MOVE inside, else the edge bits.
int hitTestArea(const SelectorArea& area, int width, int height, int px, int py, int t);

// A rectangle's grabbed edges follow (fx, fy), each kept 0.1 from its
// opposite edge and inside 0..1; DRAG_MOVE centres the rectangle on the
// point and keeps its size inside the view.
void dragRectangle(SelectorArea& area, int drag, double fx, double fy);
// The point follows (fx, fy) within 0..1.
void dragPoint(SelectorArea& area, double fx, double fy);

// The zoom slider (0..1000) and the zoom edit (percent 1..200).
int zoomToSlider(double zoom);
double sliderToZoom(int position);
int zoomToPercent(double zoom);

// Viewpoint fractions and the "Viewpoint:" text, "48.50° N   11.00° E".
void formatViewpoint(double viewpointX, double viewpointY, char* text, std::size_t size);
// Reads latitude and longitude as the edit shows them; a comma is a decimal
// point, signs are ignored, "S" and "W" anywhere make them negative. False
// when the text holds no number: the viewpoint is then unchanged.
bool parseViewpoint(const char* text, double* viewpointX, double* viewpointY);

// "View from Sun +" angles: the edit shows whole degrees of the absolute
// value; the list's index 1 (South, West) makes it negative.
void formatAngleDegrees(double radians, char* text, std::size_t size);
double parseAngle(const char* text, bool negative, double minimum, double maximum);

// The interval an edited registry may hold, made safe for the scheduler.
std::int32_t safeInterval(std::int32_t minutes);

// The tray icon for a progress value: index 0..11 into icons 202..213, 12 for
// the program icon. value -1 and -2 (add, delete) and anything outside
// 0..100 count as 100.
int trayIconStep(int value);
