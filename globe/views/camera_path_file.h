#pragma once
// Camera path files: the 20 waypoint slots of a view record, 640 bytes,
// "<name>.occ" in the program folder. A path of fewer than 20 waypoints is
// ended by a slot whose minutes are -1. Three routes ship with the program
// and are written at every start.

#include <string>
#include <vector>

#include "globe/engine/view_settings.h"

inline constexpr char kCameraPathExtension[] = "occ";
inline constexpr std::int32_t kCameraPathFileSize = sizeof(CameraPathPoint) * kCameraPathCapacity;
static_assert(kCameraPathFileSize == 640);
// The minutes of the slot after a path's last waypoint.
inline constexpr std::int32_t kCameraPathEndMark = -1;

enum CameraPathResult : int {
    CAMERA_PATH_OK = 0,
    CAMERA_PATH_NOT_OPENED = 69,
    CAMERA_PATH_NOT_READ = 70,
    CAMERA_PATH_NOT_CREATED = 71,
    CAMERA_PATH_NOT_WRITTEN = 72,
};

struct BuiltInCameraPath {
    const char* name;
    int count;
    CameraPathPoint points[kCameraPathCapacity];  // radians, the slot after the last one ends the path
};
// "Around the Equator", "From Pole to Pole", "Around the World in 80 Minutes".
const std::vector<BuiltInCameraPath>& builtInCameraPaths();

// Errors are ignored: a route that cannot be written is missing from the list.
void writeBuiltInCameraPaths(const std::string& folder);

// Takes the path and its waypoint count into `record`; on any error the
// record stays as it was. Waypoints out of their ranges are brought into them.
int loadCameraPath(const std::string& folder, const std::string& name, ViewSettings& record);
// Writes the record's 20 slots, with the end mark after the last waypoint
// when there are fewer than 20.
int saveCameraPath(const std::string& path, const ViewSettings& record);

// The waypoint count of 20 stored slots: the index of the first end mark, 20 without one.
int waypointCountOf(const CameraPathPoint (&slots)[kCameraPathCapacity]);
