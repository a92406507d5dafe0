/*
 * Runs prepareRenderRecord against maps written to a temporary folder and checks what it fills in
 * and in which order. By the time the caller's layout callback runs, the map size and render time
 * are in the record; the view is worked out afterwards from the output size the callback left.
 * When the map can't be found, the call returns false and the record keeps its bytes.
 */
#include "globe/engine/render_record.h"

#include <gtest/gtest.h>

#include <cstring>

#include "globe/engine/map_file.h"
#include "globe/engine/utc_time.h"
#include "globe/engine/view_setup.h"
#include "testing/temp_folder.h"

using testing_support::TempFolder;

namespace {

constexpr std::int64_t kEquinoxNoon = 953640000;  // 2000-03-21 12:00 UTC

void writeMap(const TempFolder& folder, const char* name, std::int32_t width, std::int32_t height) {
    // Three bytes per pixel, with the trailer after them. Widening the width first makes the whole
    // product size_t instead of 32-bit.
    std::string bytes(static_cast<size_t>(width) * height * 3, '\x20');
    MapTrailer trailer{MAP_TYPE_COLOR, width, height};
    bytes.append(reinterpret_cast<const char*>(&trailer), sizeof trailer);
    folder.write(std::string(name) + ".map", bytes);
}

ViewSettings flatRecord(const char* mapName) {
    ViewSettings r = defaultOutputSettings(OUTPUT_WALLPAPER);
    std::strcpy(r.mapName, mapName);
    r.outputWidth = 80;
    r.outputHeight = 60;
    return r;
}

TEST(PrepareRenderRecord, AMissingMapLeavesTheRecordAsItWas) {
    TempFolder folder;
    ViewSettings r = flatRecord("Gone (10 km)");
    // A width that no map here supplies, so clearing or overwriting it would show in the
    // comparison.
    r.mapWidth = 7;
    const ViewSettings before = r;
    bool laidOut = false;
    EXPECT_FALSE(
        prepareRenderRecord(r, folder.dir(), kEquinoxNoon, ProgramOptions{}, [&](ViewSettings&) { laidOut = true; }));
    EXPECT_FALSE(laidOut);
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
}

TEST(PrepareRenderRecord, MapSizeThenTimeThenTheCallersLayoutThenTheView) {
    TempFolder folder;
    writeMap(folder, "Test (10 km)", 64, 32);
    ViewSettings r = flatRecord("Test (10 km)");
    ProgramOptions options;
    // 90 - 30 = 60 minutes, so noon becomes 13:00 and the second count grows by 3600.
    options.timeBias = 90;
    options.transMove = -30;
    std::int32_t mapWidthSeen = 0;
    std::int32_t hourSeen = -1;
    ASSERT_TRUE(prepareRenderRecord(r, folder.dir(), kEquinoxNoon, options, [&](ViewSettings& record) {
        mapWidthSeen = record.mapWidth;
        hourSeen = record.renderTime.hour;
        record.outputWidth = 120;  // a preview that follows the map's shape
        record.outputHeight = 60;
    }));
    EXPECT_EQ(mapWidthSeen, 64);
    EXPECT_EQ(hourSeen, 13) << "one hour later: TimeBias and TransMove add up";
    EXPECT_EQ(r.mapWidth, 64);
    EXPECT_EQ(r.mapHeight, 32);
    EXPECT_EQ(utcSeconds(r.renderTime), kEquinoxNoon + 3600);

    // The view is laid out for the output the layout chose, as setupView would.
    ViewSettings expected = r;
    // A second setupView on the finished record must reproduce it byte for byte, so the view has
    // to match the final 120 by 60 output.
    setupView(expected);
    EXPECT_EQ(std::memcmp(&r, &expected, sizeof r), 0);
    // The right edge is inclusive: 120 columns end at 119.
    EXPECT_EQ(r.screenRect.right, 119);
}

TEST(PrepareRenderRecord, WithoutALayoutTheRecordsOwnOutputSizeCounts) {
    TempFolder folder;
    writeMap(folder, "Test (10 km)", 64, 32);
    ViewSettings r = flatRecord("Test (10 km)");
    ASSERT_TRUE(prepareRenderRecord(r, folder.dir(), kEquinoxNoon, ProgramOptions{}));
    EXPECT_EQ(r.outputWidth, 80);
    EXPECT_EQ(r.screenRect.right, 79);
    EXPECT_EQ(r.renderTime.hour, 12);
}

}  // namespace
