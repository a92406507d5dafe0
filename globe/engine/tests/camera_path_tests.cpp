#include "globe/engine/camera_path.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

struct Point {
    double latitude, longitude, zoom;
    int minutes;
};

ViewSettings pathAt(int hour, int minute, std::initializer_list<Point> points) {
    ViewSettings s{};
    s.renderTime.hour = hour;
    s.renderTime.minute = minute;
    s.renderTime.second = 59;  // seconds never matter
    for (const Point& p : points) {
        CameraPathPoint& stored = s.cameraPath[s.pathPointCount++];
        stored.latitude = p.latitude;
        stored.longitude = p.longitude;
        stored.zoom = p.zoom;
        stored.minutes = p.minutes;
    }
    return s;
}

}  // namespace

TEST(CameraPath, LoopsThroughItsPointsByTimeOfDay) {
    const std::initializer_list<Point> twoPoints = {{0, 0, 1, 0}, {1, 2, 2, 60}};
    // Starts at 6:00; legs of 30 and 90 minutes; longitude runs 3 -> -3 without wrapping.
    const std::initializer_list<Point> threePoints = {{0, 3, 1, 360}, {0.5, -3, 1.5, 30}, {-0.5, 0, 0.5, 90}};
    struct Case {
        int hour, minute;
        std::initializer_list<Point> points;
        CameraPosition expected;
    } cases[] = {
        {0, 30, twoPoints, {0.5, 1, 1.5}},
        {1, 30, twoPoints, {0.5, 1, 1.5}},  // the loop repeats every 60 minutes
        {23, 45, twoPoints, {0.75, 1.5, 1.75}},
        {0, 0, twoPoints, {0, 0, 1}},
        {6, 0, threePoints, {0, 3, 1}},
        {6, 15, threePoints, {0.25, 0, 1.25}},
        {6, 30, threePoints, {0.5, -3, 1.5}},
        {7, 15, threePoints, {0, -1.5, 1}},
        {5, 15, threePoints, {0, -1.5, 1}},  // before the start: the loop of the previous day, as at 7:15
        {12, 0, {}, {0, 0, 1}},
        {12, 0, {{0.3, 0.4, 1.7, 999}}, {0.3, 0.4, 1.7}},
        {12, 0, {{0.3, 0.4, 1.7, 0}, {1, 1, 1, 0}}, {0.3, 0.4, 1.7}},  // no length: stays at the first point
    };
    for (const Case& c : cases) {
        CameraPosition p = cameraPathPosition(pathAt(c.hour, c.minute, c.points));
        EXPECT_NEAR(p.latitude, c.expected.latitude, 1e-12) << c.hour << ":" << c.minute;
        EXPECT_NEAR(p.longitude, c.expected.longitude, 1e-12) << c.hour << ":" << c.minute;
        EXPECT_NEAR(p.zoom, c.expected.zoom, 1e-12) << c.hour << ":" << c.minute;
    }
}

TEST(CameraPath, DamagedRecordsNeitherHangNorReadPastThePath) {
    // Negative leg lengths: a loop that would never end on "add the total".
    ViewSettings s = pathAt(3, 0, {{0, 0, 1, 0}, {1, 1, 1, -50}, {2, 2, 2, 20}});
    CameraPosition p = cameraPathPosition(s);
    EXPECT_EQ(p.latitude, 0);
    s = pathAt(3, 0, {{0, 0, 1, 0}, {1, 1, 1, -50}, {2, 2, 2, 80}});
    p = cameraPathPosition(s);
    EXPECT_GE(p.latitude, 0);
    EXPECT_LE(p.latitude, 2);

    // A count beyond the array uses the 20 points there are.
    s = pathAt(0, 0, {});
    for (int i = 0; i < kCameraPathCapacity; ++i)
        s.cameraPath[i] = CameraPathPoint{double(i), 0, 1, i == 0 ? 0 : 10, {}};
    s.pathPointCount = 255;
    s.renderTime.hour = 3;
    s.renderTime.minute = 5;  // 185 minutes = 19 legs of 10 minutes, minus 5: halfway along leg 19 of 19
    EXPECT_NEAR(cameraPathPosition(s).latitude, 18.5, 1e-12);
}
