#pragma once
// The Camera path dialog's map: the camera image as background, the route's
// legs and waypoints over it, and waypoints dragged with the mouse.

#include <windows.h>

#include "globe/controls/dialog_controls.h"
#include "globe/engine/view_settings.h"
#include "globe/views/path_map_geometry.h"

class PathMapView : public ImageView {
public:
    // Shows the route of `record`; `current` is the index of the current
    // waypoint (-1 none), shared with the dialog's list.
    int createPathMap(HWND parent, const RECT& placement, int id, ViewSettings* record, int* current);
    // Repaints the whole map, the route's lines and circles with it.
    void redrawAll();
    bool dragging() const { return dragging_; }

protected:
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int waypointPixels(MapPixel (&pixels)[kCameraPathCapacity]) const;
    void paintRoute(HDC dc);
    void moveCurrentTo(int x, int y);

    ViewSettings* record_ = nullptr;
    int* current_ = nullptr;
    bool dragging_ = false;
    PixelBox lastRepaint_{};
};
