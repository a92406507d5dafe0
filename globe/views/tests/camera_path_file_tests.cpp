// Camera path files: the end mark, loading and saving, and the built-in
// routes flown through the engine's camera path at the listed times.

#include "globe/views/camera_path_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "globe/engine/camera_path.h"
#include "testing/temp_folder.h"

using testing_support::TempFolder;

namespace {

constexpr double kDegree = 0.017453292519943295;

// Reads the minutes of one 32-byte slot from the raw file. The bytes are copied out because a
// string's data need not be aligned for an integer.
std::int32_t minutesOfSlot(const std::string& bytes, int slot) {
    std::int32_t minutes = 0;
    std::memcpy(&minutes, bytes.data() + slot * sizeof(CameraPathPoint) + offsetof(CameraPathPoint, minutes),
                sizeof minutes);
    return minutes;
}

ViewSettings pathOf(int count) {
    ViewSettings record = defaultOutputSettings(OUTPUT_WALLPAPER);
    record.pathPointCount = static_cast<std::uint8_t>(count);
    // Fills the slots beyond count too, with minutes from 1 to 20. An end mark found in the file
    // therefore comes from saving and not from the record.
    for (int i = 0; i < kCameraPathCapacity; ++i)
        record.cameraPath[i] = CameraPathPoint{i * kDegree, -i * kDegree, 1.0, i + 1, {}};
    return record;
}

}  // namespace

TEST(CameraPathFile, TheEndMarkFollowsTheLastWaypoint) {
    struct Case {
        int count;
        int endMarkSlot;  // -1: none
    };
    // With all 20 waypoints in use no slot is left for a mark, and loading has to stop at the
    // capacity instead.
    const Case cases[] = {{0, 0}, {1, 1}, {3, 3}, {19, 19}, {20, -1}};
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const ViewSettings saved = pathOf(c.count);
        ASSERT_EQ(saveCameraPath(folder.file("route.occ"), saved), CAMERA_PATH_OK);
        const std::string bytes = folder.read("route.occ");
        ASSERT_EQ(bytes.size(), 640u);
        // Compares two truth values, so the mark must be in its slot and in no other. For -1 this
        // means no slot may hold one.
        for (int slot = 0; slot < kCameraPathCapacity; ++slot)
            EXPECT_EQ(minutesOfSlot(bytes, slot) == -1, slot == c.endMarkSlot) << slot;

        // Starts with 5 waypoints, a count that no case uses, so the count checked below must come
        // from the file.
        ViewSettings loaded = pathOf(5);
        ASSERT_EQ(loadCameraPath(folder.dir(), "route", loaded), CAMERA_PATH_OK);
        EXPECT_EQ(loaded.pathPointCount, c.count);
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(loaded.cameraPath[i].latitude, saved.cameraPath[i].latitude);
            EXPECT_EQ(loaded.cameraPath[i].minutes, saved.cameraPath[i].minutes);
        }
    }
}

TEST(CameraPathFile, AFileThatCannotBeReadWholeLeavesTheRecordAlone) {
    TempFolder folder;
    // One byte less than the 640 of a whole file.
    folder.write("short.occ", std::string(639, '\0'));
    ViewSettings record = pathOf(4);
    const ViewSettings before = record;
    EXPECT_EQ(loadCameraPath(folder.dir(), "short", record), CAMERA_PATH_NOT_READ);
    EXPECT_EQ(loadCameraPath(folder.dir(), "missing", record), CAMERA_PATH_NOT_OPENED);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
    // The folder in this path does not exist, so the file cannot be created.
    EXPECT_EQ(saveCameraPath(folder.file("no folder") + "/x.occ", record), CAMERA_PATH_NOT_CREATED);
}

TEST(CameraPathFile, DamagedWaypointsAreBroughtIntoTheirRanges) {
    TempFolder folder;
    CameraPathPoint slots[kCameraPathCapacity]{};
    slots[0] = CameraPathPoint{NAN, 1.0, 1e9, 100000, {}};
    // Negative but not the -1 of the end mark, so it has to count as a waypoint with its minutes
    // raised to at least 0.
    slots[1] = CameraPathPoint{0.5, 0.5, 1.0, -7, {}};
    slots[2].minutes = -1;
    folder.write("damaged.occ", std::string(reinterpret_cast<const char*>(slots), sizeof slots));
    ViewSettings record = pathOf(0);
    ASSERT_EQ(loadCameraPath(folder.dir(), "damaged", record), CAMERA_PATH_OK);
    ASSERT_EQ(record.pathPointCount, 2);
    // Every comparison with NaN is false, so a clamp built from comparisons alone could let it
    // through.
    EXPECT_TRUE(std::isfinite(record.cameraPath[0].latitude));
    EXPECT_LE(record.cameraPath[0].zoom, 2.0);
    EXPECT_LE(record.cameraPath[0].minutes, 1440);
    EXPECT_GE(record.cameraPath[1].minutes, 0);
}

TEST(CameraPathFile, BuiltInRoutesFlyThroughTheirWaypointsAtTheListedTimes) {
    TempFolder folder;
    writeBuiltInCameraPaths(folder.dir());
    struct Case {
        const char* route;
        int hour, minute;
        double latitude, longitude;  // degrees
    };
    // Positions between waypoints are interpolated: half of the 60 minutes along the equator leads
    // from -180 to 0. At its end the route is at 180 E, given here as -180, the same meridian. The
    // pole route has a waypoint of 0 minutes at 0:30, and the expected 180 is the longitude after
    // that jump.
    const Case cases[] = {
        {"Around the Equator", 0, 0, 0, -180},
        {"Around the Equator", 0, 30, 0, 0},
        {"Around the Equator", 1, 0, 0, -180},
        {"From Pole to Pole", 0, 15, 0, 0},
        {"From Pole to Pole", 0, 30, -90, 180},
        {"Around the World in 80 Minutes", 8, 45, 51.5, -0.17},
        {"Around the World in 80 Minutes", 8, 48, 40.6, 17.93},
        {"Around the World in 80 Minutes", 9, 35, 36.6, -180},
        {"Around the World in 80 Minutes", 9, 46, 37.78, -122.42},
        {"Around the World in 80 Minutes", 10, 5, 51.5, -0.17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.route) + " " + std::to_string(c.hour) + ":" + std::to_string(c.minute));
        ViewSettings record = defaultOutputSettings(OUTPUT_WALLPAPER);
        ASSERT_EQ(loadCameraPath(folder.dir(), c.route, record), CAMERA_PATH_OK);
        record.renderTime.hour = c.hour;
        record.renderTime.minute = c.minute;
        const CameraPosition at = cameraPathPosition(record);
        EXPECT_NEAR(at.latitude / kDegree, c.latitude, 1e-9);
        EXPECT_NEAR(at.longitude / kDegree, c.longitude, 1e-9);
        EXPECT_EQ(at.zoom, 1.0);
    }
}

TEST(CameraPathFile, BuiltInRoutesHaveTheirWaypointCountsAndEndMarks) {
    TempFolder folder;
    writeBuiltInCameraPaths(folder.dir());
    const struct {
        const char* route;
        int count;
    } cases[] = {{"Around the Equator", 2}, {"From Pole to Pole", 4}, {"Around the World in 80 Minutes", 19}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        const std::string bytes = folder.read(std::string(c.route) + ".occ");
        ASSERT_EQ(bytes.size(), 640u);
        EXPECT_EQ(minutesOfSlot(bytes, c.count), -1);
        // Behind the mark a built-in file holds zero minutes, so leftover data in the tail would
        // show here.
        for (int slot = c.count + 1; slot < kCameraPathCapacity; ++slot) EXPECT_EQ(minutesOfSlot(bytes, slot), 0);
    }
    // The 80-minute route sums to 80 minutes and starts at 08:45.
    const BuiltInCameraPath& world = builtInCameraPaths()[2];
    int total = 0;
    // Skips waypoint 0, whose minutes are the start as a time of day and not a duration.
    for (int i = 1; i < world.count; ++i) total += world.points[i].minutes;
    EXPECT_EQ(total, 80);
    EXPECT_EQ(world.points[0].minutes, 8 * 60 + 45);
    EXPECT_DOUBLE_EQ(world.points[0].latitude, 51.5 * kDegree);
}
