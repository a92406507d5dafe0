/*
 * Paints the route over the camera image and lets the mouse drag its waypoints. The record and the
 * index of the current waypoint belong to the dialog and are reached by pointer, so a drag writes
 * straight into them and then notifies the parent. Pixel positions are worked out anew from the
 * record for each paint, press and move, which keeps them right after a resize or an edit in the
 * list. Between two moves only the last repainted box is remembered.
 */
#include "globe/views/path_map_view.h"

#include <windows.h>

#include <windowsx.h>

namespace {

// Must equal the radius in path_map_geometry.cpp: the boxes repainted there have to cover the
// circles drawn here.
constexpr int kMarkerRadius = 5;

// Selects a pen or brush for one scope and puts the former one back at its end, so the device
// context is returned with its own objects.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~SelectedObject() { SelectObject(dc_, previous_); }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

}  // namespace

// Keeps both pointers, so the record and the index must outlive the map. They are set before the
// window is created, so that they are ready for its first messages.
int PathMapView::createPathMap(HWND parent, const RECT& placement, int id, ViewSettings* record, int* current) {
    record_ = record;
    current_ = current;
    dragging_ = false;
    lastRepaint_ = PixelBox{};
    return createImageView(parent, placement, id);
}

void PathMapView::redrawAll() {
    if (window_) InvalidateRect(window_, nullptr, FALSE);
}

int PathMapView::waypointPixels(MapPixel (&pixels)[kCameraPathCapacity]) const {
    if (!record_) return 0;
    // The count comes from the record and is capped at 20, the size of the callers' arrays.
    const int count = record_->pathPointCount < kCameraPathCapacity ? record_->pathPointCount : kCameraPathCapacity;
    for (int i = 0; i < count; ++i)
        pixels[i] = waypointPixel(record_->cameraPath[i].latitude, record_->cameraPath[i].longitude, displayedWidth(),
                                  displayedHeight());
    return count;
}

void PathMapView::paintRoute(HDC dc) {
    MapPixel pixels[kCameraPathCapacity];
    const int count = waypointPixels(pixels);
    const int current = current_ ? *current_ : -1;
    // Line i runs from waypoint i - 1 to i and takes its colour from waypoint i: green if current,
    // otherwise red for nonzero minutes and blue for 0. The circles come afterwards and cover the
    // line ends.
    for (int i = 1; i < count; ++i) {
        HPEN pen = i == current ? greenPen_ : record_->cameraPath[i].minutes != 0 ? redPen_ : bluePen_;
        SelectedObject selected(dc, pen);
        MoveToEx(dc, pixels[i - 1].x, pixels[i - 1].y, nullptr);
        LineTo(dc, pixels[i].x, pixels[i].y);
    }
    SelectedObject outline(dc, blackPen_);
    for (int i = 0; i < count; ++i) {
        SelectedObject fill(dc, i == current ? greenBrush_ : redBrush_);
        Ellipse(dc, pixels[i].x - kMarkerRadius, pixels[i].y - kMarkerRadius, pixels[i].x + kMarkerRadius + 1,
                pixels[i].y + kMarkerRadius + 1);
    }
}

void PathMapView::moveCurrentTo(int x, int y) {
    if (!record_ || !current_ || *current_ < 0 || *current_ >= record_->pathPointCount) return;
    const MapPosition position = pixelPosition(x, y, displayedWidth(), displayedHeight());
    CameraPathPoint& point = record_->cameraPath[*current_];
    point.latitude = position.latitude;
    point.longitude = position.longitude;

    MapPixel pixels[kCameraPathCapacity];
    const int count = waypointPixels(pixels);
    const PixelBox now = dragRepaintBox(pixels, count, *current_, PixelBox{});
    const PixelBox repaint = dragRepaintBox(pixels, count, *current_, lastRepaint_);
    // Remembers only the box of the new position. Keeping the joined box instead would make the
    // repainted area grow with every move of a drag.
    lastRepaint_ = now;
    const RECT area{repaint.left, repaint.top, repaint.right, repaint.bottom};
    InvalidateRect(window_, &area, FALSE);
    // Sent after the record is updated, so the parent can read the new position while it handles
    // the notification.
    SendMessageA(parent_, WM_COMMAND, MAKEWPARAM(id_, 0), reinterpret_cast<LPARAM>(window_));
}

LRESULT PathMapView::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window_, &paint);
            paintImageView(dc);
            paintRoute(dc);
            EndPaint(window_, &paint);
            return 0;
        }
        case MSG_IMAGE_SIZE:
            if (LOWORD(wParam) && HIWORD(wParam)) fitImageView(LOWORD(wParam), HIWORD(wParam));
            // The remembered box was measured at the old size and means nothing at the new one.
            lastRepaint_ = PixelBox{};
            InvalidateRect(window_, nullptr, TRUE);
            return 0;
        case WM_LBUTTONDOWN: {
            SetCapture(window_);
            MapPixel pixels[kCameraPathCapacity];
            const int count = waypointPixels(pixels);
            // The signed macros matter once the mouse is captured: left of or above the map the
            // coordinates are negative, and pixelPosition brings them back to the edge.
            const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
            const int hit = waypointAt(pixels, count, x, y);
            if (hit >= 0 && current_) {
                const int previous = *current_;
                *current_ = hit;
                dragging_ = true;
                lastRepaint_ = PixelBox{};
                // The old current waypoint and its legs turn red again.
                if (previous != hit) redrawAll();
                moveCurrentTo(x, y);
            }
            return 0;
        }
        case WM_MOUSEMOVE:
            if (dragging_) moveCurrentTo(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return 0;
        case WM_LBUTTONUP:
            dragging_ = false;
            ReleaseCapture();
            return 0;
        // Also ends the drag when another window takes the capture and no button release arrives
        // here.
        case WM_CAPTURECHANGED:
            dragging_ = false;
            return 0;
    }
    return ImageView::handle(message, wParam, lParam);
}
