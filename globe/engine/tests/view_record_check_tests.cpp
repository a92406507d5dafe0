/*
 * Exercises the three outcomes of checkViewRecord: a record that passes unchanged, one repaired in
 * place and one refused. The cases are tables of small functions: one damages a fresh default
 * record, and for the repairable cases a second tells whether the field came back with the
 * expected value. Repaired records are checked a second time, which must find nothing left to
 * change, while refused ones must keep their bytes exactly.
 */
#include "globe/engine/view_record_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Pairs the damage to a field with the test for its repair. The text in what labels a failure,
// since the cases share one loop.
struct FieldCase {
    const char* what;
    std::function<void(ViewSettings&)> damage;
    std::function<bool(const ViewSettings&)> repaired;
};

}  // namespace

TEST(ViewRecordCheck, TheBuiltInRecordsPassUnchanged) {
    for (ViewSettings record : {defaultOutputSettings(OUTPUT_WALLPAPER), defaultOutputSettings(OUTPUT_SCREENSAVER),
                                defaultMapPreviewSettings()}) {
        // The check works in place, so it gets a copy. The original stays for the byte comparison,
        // which would catch a change even if the result said OK.
        ViewSettings checked = record;
        EXPECT_EQ(checkViewRecord(checked), VIEW_RECORD_OK);
        EXPECT_EQ(std::memcmp(&checked, &record, sizeof record), 0);
    }
}

TEST(ViewRecordCheck, FieldsOutOfTheirRangesAreClamped) {
    // Lambdas that use this local capture it by value with [=]. 6.5 pi less three whole turns of 2
    // pi leaves the 0.5 pi expected below.
    const double pi = std::numbers::pi;
    const FieldCase cases[] = {
        {"NaN Sun latitude offset", [](ViewSettings& s) { s.sunLatitudeOffset = kNaN; },
         [](const ViewSettings& s) { return s.sunLatitudeOffset == 0.0; }},
        {"infinite Sun longitude offset", [](ViewSettings& s) { s.sunLongitudeOffset = -kInf; },
         [](const ViewSettings& s) { return s.sunLongitudeOffset == 0.0; }},
        {"Sun offset of 1e308", [](ViewSettings& s) { s.sunLatitudeOffset = 1e308; },
         [](const ViewSettings& s) { return std::fabs(s.sunLatitudeOffset) < 2 * std::numbers::pi; }},
        {"Sun offset of three turns and a quarter", [=](ViewSettings& s) { s.sunLongitudeOffset = 6.5 * pi; },
         [=](const ViewSettings& s) { return std::fabs(s.sunLongitudeOffset - 0.5 * pi) < 1e-12; }},
        {"NaN zoom", [](ViewSettings& s) { s.zoom = kNaN; }, [](const ViewSettings& s) { return s.zoom == 0.01; }},
        {"zoom 1e9", [](ViewSettings& s) { s.zoom = 1e9; }, [](const ViewSettings& s) { return s.zoom == 2.0; }},
        {"negative zoom", [](ViewSettings& s) { s.zoom = -3; }, [](const ViewSettings& s) { return s.zoom == 0.01; }},
        {"NaN viewpoint", [](ViewSettings& s) { s.viewpointX = kNaN; },
         [](const ViewSettings& s) { return s.viewpointX == 0.5; }},
        {"viewpoint beyond the map", [](ViewSettings& s) { s.viewpointY = 7; },
         [](const ViewSettings& s) { return s.viewpointY == 1.0; }},
        {"infinite screen area", [](ViewSettings& s) { s.areaRight = kInf; },
         [](const ViewSettings& s) { return s.areaRight == 1.0; }},
        {"reversed screen area",
         [](ViewSettings& s) {
             // Both edges lie within 0..1, so range clamping alone would leave them. Only their
             // order is wrong, and the repair widens the area to the full 0..1 instead of swapping
             // them.
             s.areaLeft = 0.8;
             s.areaRight = 0.2;
         },
         [](const ViewSettings& s) { return s.areaLeft == 0.0 && s.areaRight == 1.0; }},
        {"transition at the equator of -2^31", [](ViewSettings& s) { s.transitionAtEquator = INT32_MIN; },
         [](const ViewSettings& s) { return s.transitionAtEquator == 0; }},
        {"transition at the poles of 2^31-1", [](ViewSettings& s) { s.transitionAtPoles = INT32_MAX; },
         [](const ViewSettings& s) { return s.transitionAtPoles == 1440; }},
        {"interval 0", [](ViewSettings& s) { s.interval = 0; }, [](const ViewSettings& s) { return s.interval == 1; }},
        {"projection 7", [](ViewSettings& s) { s.projection = 7; },
         [](const ViewSettings& s) { return s.projection == PROJECTION_MAP; }},
        {"view mode 200", [](ViewSettings& s) { s.viewMode = 200; },
         [](const ViewSettings& s) { return s.viewMode == VIEW_RANDOM_CAMERA; }},
        {"path point count 255", [](ViewSettings& s) { s.pathPointCount = 255; },
         [](const ViewSettings& s) { return s.pathPointCount == kCameraPathCapacity; }},
        {"path point with NaN latitude and a huge leg",
         [](ViewSettings& s) {
             // The check reads only the first pathPointCount points, so the count must be 2 for
             // index 1 to be looked at.
             s.pathPointCount = 2;
             s.cameraPath[1].latitude = kNaN;
             s.cameraPath[1].zoom = kInf;
             s.cameraPath[1].minutes = INT32_MAX;
         },
         [](const ViewSettings& s) {
             // Infinity isn't cut to the upper limit of 2.0: a zoom that isn't finite takes the
             // path point's fallback of 1.0. The minutes are finite though huge, so they are
             // clamped to 1440, one day.
             return s.cameraPath[1].latitude == 0.0 && s.cameraPath[1].zoom == 1.0 && s.cameraPath[1].minutes == 1440;
         }},
        {"city count 255", [](ViewSettings& s) { s.cityCount = 255; },
         [](const ViewSettings& s) { return s.cityCount == kCityListCapacity; }},
        {"city text size 200", [](ViewSettings& s) { s.cityTextSize = 200; },
         [](const ViewSettings& s) { return s.cityTextSize == 40; }},
        {"urban areas 255 %", [](ViewSettings& s) { s.urbanAreas = 255; },
         [](const ViewSettings& s) { return s.urbanAreas == 100; }},
        {"day brightness -128", [](ViewSettings& s) { s.dayBrightness = -128; },
         [](const ViewSettings& s) { return s.dayBrightness == -100; }},
        {"cloud density 127", [](ViewSettings& s) { s.cloudDensity = 127; },
         [](const ViewSettings& s) { return s.cloudDensity == 100; }},
        {"star density -5", [](ViewSettings& s) { s.starDensity = -5; },
         [](const ViewSettings& s) { return s.starDensity == 0; }},
        {"smoothness 0", [](ViewSettings& s) { s.smoothness = 0; },
         [](const ViewSettings& s) { return s.smoothness == 1; }},
    };
    for (const FieldCase& c : cases) {
        // A fresh record per case keeps the damage of one from making another report a change.
        ViewSettings record = defaultOutputSettings(OUTPUT_SCREENSAVER);
        c.damage(record);
        EXPECT_EQ(checkViewRecord(record), VIEW_RECORD_CLAMPED) << c.what;
        EXPECT_TRUE(c.repaired(record)) << c.what;
        // Repairs must settle in one pass. A fallback outside its own range, or an angle that
        // shifted again, would show here as a second CLAMPED.
        EXPECT_EQ(checkViewRecord(record), VIEW_RECORD_OK) << c.what << ": a checked record stays as it is";
    }
}

TEST(ViewRecordCheck, UnknownVersionsAndNamesOutsideTheFolderAreRefused) {
    // Needs no repaired function, as the expected outcome is the same for each row: refusal with
    // nothing written.
    struct Case {
        const char* what;
        std::function<void(ViewSettings&)> damage;
    };
    const Case cases[] = {
        {"version 3", [](ViewSettings& s) { s.version = 3.0f; }},
        {"NaN version", [](ViewSettings& s) { s.version = std::numeric_limits<float>::quiet_NaN(); }},
        {"a relative path", [](ViewSettings& s) { std::strcpy(s.mapName, "../../etc/passwd"); }},
        {"a drive", [](ViewSettings& s) { std::strcpy(s.mapName, "C:\\Windows\\win.ini"); }},
        {"an empty name", [](ViewSettings& s) { s.mapName[0] = '\0'; }},
        {"a name without its NUL", [](ViewSettings& s) { std::memset(s.mapName, 'x', sizeof s.mapName); }},
    };
    for (const Case& c : cases) {
        ViewSettings record = defaultOutputSettings(OUTPUT_WALLPAPER);
        // Adds a repairable fault to each case, so a check that began its repairs before deciding
        // to refuse would replace this NaN and fail the byte comparison.
        record.sunLatitudeOffset = kNaN;
        c.damage(record);
        // Taken after the damage, because a refused record must keep even its bad values.
        ViewSettings before = record;
        EXPECT_EQ(checkViewRecord(record), VIEW_RECORD_REFUSED) << c.what;
        // Bytes are compared because the planted NaN would be unequal to itself under ==.
        EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0) << c.what << ": a refused record is left alone";
    }
}
