/*
 * Converts camera routes between view records and fixed-size files of waypoint slots, and supplies
 * a set of built-in routes in the same layout. A file holds no count: an end mark in the minutes
 * field of the first unused slot closes the route, and a full route has no mark. Saving adds the
 * mark to a copy of the slots, and loading finds it again to restore the record's count.
 */
#include "globe/views/camera_path_file.h"

#include <cstring>

#include "globe/engine/buffered_file.h"
#include "globe/engine/view_record_check.h"
#include "globe/views/preset_file.h"
#include "platform/file.h"

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

struct DegreePoint {
    double latitude;
    double longitude;
    std::int32_t minutes;
};

// Turns a table in degrees into slots in radians at zoom 1.0; -180 becomes about -3.1416. The list
// must not have more points than kCameraPathCapacity.
BuiltInCameraPath fromDegrees(const char* name, std::initializer_list<DegreePoint> points) {
    BuiltInCameraPath path{};
    path.name = name;
    for (const DegreePoint& point : points) {
        CameraPathPoint& slot = path.points[path.count++];
        slot.latitude = point.latitude * kRadiansPerDegree;
        slot.longitude = point.longitude * kRadiansPerDegree;
        slot.zoom = 1.0;
        slot.minutes = point.minutes;
    }
    // A two-point route gets its mark in slot 2, the third one.
    if (path.count < kCameraPathCapacity) path.points[path.count].minutes = kCameraPathEndMark;
    return path;
}

}  // namespace

// Minutes count the leg that ends at a point, except in the first point, where they are the start
// time: 525 is 8:45. The legs of the 80-minute route add up to exactly 80. Its step from longitude
// 180 to -180 takes 0 minutes because both are the same meridian, so the route goes on eastward
// across the map's edge.
const std::vector<BuiltInCameraPath>& builtInCameraPaths() {
    // Built once, so the table's degrees are turned into radians exactly once.
    static const std::vector<BuiltInCameraPath> paths = {
        fromDegrees("Around the Equator", {{0, -180, 0}, {0, 180, 60}}),
        fromDegrees("From Pole to Pole", {{90, 0, 0}, {-90, 0, 30}, {-90, 180, 0}, {90, 180, 30}}),
        fromDegrees("Around the World in 80 Minutes", {{51.5, -0.17, 525},
                                                       {40.6, 17.93, 3},
                                                       {29.96, 32.55, 4},
                                                       {12.75, 45.2, 5},
                                                       {18.97, 72.83, 6},
                                                       {25.45, 81.85, 4},
                                                       {22.53, 88.37, 1},
                                                       {1.27, 103.85, 6},
                                                       {22.28, 114.15, 7},
                                                       {31.23, 121.47, 4},
                                                       {35.45, 139.64, 3},
                                                       {36.6, 180, 7},
                                                       {36.6, -180, 0},
                                                       {37.78, -122.42, 11},
                                                       {40.72, -74, 8},
                                                       {51.85, -8.28, 8},
                                                       {53.33, -6.25, 1},
                                                       {53.42, -2.92, 1},
                                                       {51.5, -0.17, 1}}),
    };
    return paths;
}

// A route without a usable path is skipped, and a failed write does not keep the remaining routes
// from being written.
void writeBuiltInCameraPaths(const std::string& folder) {
    for (const BuiltInCameraPath& route : builtInCameraPaths()) {
        const std::string path = viewFilePath(folder, route.name, kCameraPathExtension);
        if (!path.empty()) writeViewFile(path, route.points, kCameraPathFileSize);
    }
}

// Gives the index of the first end mark, which equals the number of waypoints before it. A mark in
// slot 0 means an empty route; no mark at all means every slot is used.
int waypointCountOf(const CameraPathPoint (&slots)[kCameraPathCapacity]) {
    for (int i = 0; i < kCameraPathCapacity; ++i)
        if (slots[i].minutes == kCameraPathEndMark) return i;
    return kCameraPathCapacity;
}

int loadCameraPath(const std::string& folder, const std::string& name, ViewSettings& record) {
    const std::string path = viewFilePath(folder, name, kCameraPathExtension);
    BufferedFile file;
    if (path.empty() || file.openFile(path.c_str(), false, kCameraPathFileSize) != 0) return CAMERA_PATH_NOT_OPENED;
    // Reading goes into a copy, so a short or refused file leaves the caller's record as it was.
    ViewSettings loaded = record;
    if (file.readAt(0, loaded.cameraPath, kCameraPathFileSize) != 0) return CAMERA_PATH_NOT_READ;
    // Must precede the check, because the copied count still belongs to the previous route.
    loaded.pathPointCount = static_cast<std::uint8_t>(waypointCountOf(loaded.cameraPath));
    // The rest of the record was checked when it was loaded; this brings the
    // file's waypoints into their ranges.
    if (checkViewRecord(loaded) == VIEW_RECORD_REFUSED) return CAMERA_PATH_NOT_READ;
    record = loaded;
    return CAMERA_PATH_OK;
}

// Writes all slots, including unused ones behind the mark, so the file size never varies. The mark
// goes into the local copy only, and the caller's record stays unchanged.
int saveCameraPath(const std::string& path, const ViewSettings& record) {
    CameraPathPoint slots[kCameraPathCapacity];
    std::memcpy(slots, record.cameraPath, sizeof slots);
    if (record.pathPointCount < kCameraPathCapacity) slots[record.pathPointCount].minutes = kCameraPathEndMark;
    // Replaced whole: a full disk or a crash leaves the path as it was.
    switch (writeViewFile(path, slots, kCameraPathFileSize)) {
        case platform::WholeFileWrite::Written:
            return CAMERA_PATH_OK;
        case platform::WholeFileWrite::CannotCreate:
            return CAMERA_PATH_NOT_CREATED;
        default:
            return CAMERA_PATH_NOT_WRITTEN;
    }
}
