#include "globe/controls/dialog_arithmetic.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;
// The closest a dragged rectangle edge comes to its opposite edge.
constexpr double kMinimumAreaSide = 0.1;
// Products like 500 x 0.00198 + 0.01 land a hair below the whole number they
// stand for; truncating them would show 99 % for 100 %.
constexpr double kTruncationSlack = 1e-9;

int truncateWithSlack(double value) {
    return static_cast<int>(value + (value >= 0 ? kTruncationSlack : -kTruncationSlack));
}

}  // namespace

double clampToRange(double value, double low, double high) {
    if (high < low) return low;
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

int clampToRange(int value, int low, int high) {
    if (high < low) return low;
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

ViewBox fitImageBox(int left, int top, int right, int bottom, int imageWidth, int imageHeight) {
    const int w = right - left + 1;
    const int h = bottom - top + 1;
    ViewBox box;
    if (imageWidth > 0 && imageHeight > 0) {
        const double aspect = static_cast<double>(imageWidth) / imageHeight;
        box.width = imageWidth;
        box.height = imageHeight;
        if (box.width > w) {
            box.width = w;
            box.height = static_cast<int>(w / aspect);
        }
        if (box.height > h) {
            box.height = h;
            box.width = static_cast<int>(h * aspect);
        }
        if (box.width < 0) box.width = 0;
        if (box.height < 0) box.height = 0;
    }
    box.left = left + (w - box.width) / 2;
    box.top = top + (h - box.height) / 2;
    return box;
}

BoxEdges insetPlaceholder(BoxEdges placeholder) {
    return {placeholder.left + 3, placeholder.top + 3, placeholder.right - 5, placeholder.bottom - 5};
}

BoxEdges fitScreenAspect(BoxEdges box, int screenWidth, int screenHeight) {
    const int w = box.right - box.left;
    const int h = box.bottom - box.top;
    if (w <= 0 || h <= 0 || screenWidth <= 0 || screenHeight <= 0) return box;
    const double aspect = static_cast<double>(screenWidth) / screenHeight;
    int width = w, height = h;
    if (aspect > static_cast<double>(w) / h)
        height = static_cast<int>(w / aspect);
    else
        width = static_cast<int>(h * aspect);
    const int left = box.left + (w - width) / 2;
    const int top = box.top + (h - height) / 2;
    return {left, top, left + width, top + height};
}

int hitTestArea(const SelectorArea& area, int width, int height, int px, int py, int t) {
    const int l = static_cast<int>(width * area.x1);
    const int top = static_cast<int>(height * area.y1);
    const int r = static_cast<int>(width * area.x2);
    const int b = static_cast<int>(height * area.y2);
    if (px < l - t || px > r + t || py < top - t || py > b + t) return DRAG_NONE;
    int edges = 0;
    if (std::abs(px - l) < t) edges |= DRAG_LEFT;
    if (std::abs(py - top) < t) edges |= DRAG_TOP;
    if (std::abs(px - r) < t) edges |= DRAG_RIGHT;
    if (std::abs(py - b) < t) edges |= DRAG_BOTTOM;
    return edges;
}

void dragRectangle(SelectorArea& area, int drag, double fx, double fy) {
    if (drag < 0) return;
    if (drag == DRAG_MOVE) {
        const double hw = (area.x2 - area.x1) / 2;
        const double hh = (area.y2 - area.y1) / 2;
        area.x1 = fx - hw;
        area.x2 = fx + hw;
        area.y1 = fy - hh;
        area.y2 = fy + hh;
        if (area.x1 < 0) {
            area.x1 = 0;
            area.x2 = 2 * hw;
        }
        if (area.y1 < 0) {
            area.y1 = 0;
            area.y2 = 2 * hh;
        }
        if (area.x2 > 1) {
            area.x2 = 1;
            area.x1 = 1 - 2 * hw;
        }
        if (area.y2 > 1) {
            area.y2 = 1;
            area.y1 = 1 - 2 * hh;
        }
        return;
    }
    if (drag & DRAG_LEFT) area.x1 = clampToRange(fx, 0.0, area.x2 - kMinimumAreaSide);
    if (drag & DRAG_TOP) area.y1 = clampToRange(fy, 0.0, area.y2 - kMinimumAreaSide);
    if (drag & DRAG_RIGHT) area.x2 = clampToRange(fx, area.x1 + kMinimumAreaSide, 1.0);
    if (drag & DRAG_BOTTOM) area.y2 = clampToRange(fy, area.y1 + kMinimumAreaSide, 1.0);
}

void dragPoint(SelectorArea& area, double fx, double fy) {
    area.x1 = clampToRange(fx, 0.0, 1.0);
    area.y1 = clampToRange(fy, 0.0, 1.0);
}

int zoomToSlider(double zoom) {
    const double position = zoom <= 1.0 ? (zoom - 0.01) * 505.0505050505051 : zoom * 500;
    return clampToRange(truncateWithSlack(position), 0, 1000);
}

double sliderToZoom(int position) {
    position = clampToRange(position, 0, 1000);
    return position <= 500 ? position * 0.00198 + 0.01 : position * 0.002;
}

int zoomToPercent(double zoom) {
    return truncateWithSlack(zoom * 100);
}

void formatViewpoint(double viewpointX, double viewpointY, char* text, std::size_t size) {
    const double latitude = (kPi / 2 - viewpointY * kPi) * kDegreesPerRadian;
    const double longitude = (viewpointX * 2 * kPi - kPi) * kDegreesPerRadian;
    std::snprintf(text, size, "%.2f\xB0 %s   %.2f\xB0 %s", std::fabs(latitude), latitude < 0 ? "S" : "N",
                  std::fabs(longitude), longitude < 0 ? "W" : "E");
    for (char* c = text; *c; ++c)
        if (*c == ',') *c = '.';
}

bool parseViewpoint(const char* text, double* viewpointX, double* viewpointY) {
    char copy[64];
    std::snprintf(copy, sizeof copy, "%s", text);
    for (char* c = copy; *c; ++c)
        if (*c == ',') *c = '.';
    const bool south = std::strchr(copy, 'S') != nullptr;
    const bool west = std::strchr(copy, 'W') != nullptr;
    const char* first = std::strpbrk(copy, "0123456789");
    if (!first) return false;
    char* end = nullptr;
    double latitude = std::strtod(first, &end);
    if (south) latitude = -latitude;
    latitude = clampToRange(latitude, -90.0, 90.0);
    double longitude = 0;
    if (const char* second = std::strpbrk(end, "0123456789")) {
        longitude = std::strtod(second, nullptr);
        if (west) longitude = -longitude;
        longitude = clampToRange(longitude, -180.0, 180.0);
    }
    *viewpointX = (longitude * kRadiansPerDegree + kPi) / (2 * kPi);
    *viewpointY = (kPi / 2 - latitude * kRadiansPerDegree) / kPi;
    return true;
}

void formatAngleDegrees(double radians, char* text, std::size_t size) {
    std::snprintf(text, size, "%.0f", std::fabs(radians) * kDegreesPerRadian);
}

double parseAngle(const char* text, bool negative, double minimum, double maximum) {
    char copy[32];
    std::snprintf(copy, sizeof copy, "%s", text);
    if (char* comma = std::strchr(copy, ',')) *comma = '.';
    double angle = std::strtod(copy, nullptr) * kRadiansPerDegree;
    if (std::isnan(angle)) angle = 0;
    if (negative) angle = -angle;
    return clampToRange(angle, minimum, maximum);
}

std::int32_t safeInterval(std::int32_t minutes) {
    return clampToRange(minutes, 1, 1000);
}

int trayIconStep(int value) {
    const int percent = (value >= 0 && value <= 100) ? value : 100;
    return percent * 12 / 100;
}
