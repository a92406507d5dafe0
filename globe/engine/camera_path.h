#pragma once
// Where a camera path puts the viewpoint at the record's render time. The
// path runs in a loop whose phase depends only on the time of day.

#include "globe/engine/view_settings.h"

struct CameraPosition {
    double latitude;   // radians
    double longitude;  // radians
    double zoom;
};

CameraPosition cameraPathPosition(const ViewSettings& settings);
