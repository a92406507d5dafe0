// The waypoint list's rows and the readers of what is typed into its cells.

#include "globe/views/waypoint_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Radians in one degree. The cases below give angles in degrees, while the record and parseAngle
// work in radians.
constexpr double kDegree = 0.017453292519943295;

}  // namespace

TEST(WaypointText, RowsShowDegreesDirectionsTimeAndZoom) {
    struct Case {
        CameraPathPoint point;
        int index;
        const char* row;
    };
    // 525 minutes are 8 * 60 + 45, hence 08:45 for waypoint 0, and 1500 / 60 = 25 wraps to 01:00.
    // The direction letter follows the sign before rounding, so -0.17 degrees shows as 0 but still
    // W.
    const Case cases[] = {
        {{51.5 * kDegree, -0.17 * kDegree, 1.0, 525, {}}, 0, "52\xB0 N\t0\xB0 W   \t08:45\t100"},
        {{-45 * kDegree, 120 * kDegree, 0.29, 7, {}}, 3, "45\xB0 S\t120\xB0 E   \t7\t29"},
        {{0, -180 * kDegree, 2.0, 0, {}}, 1, "0\xB0 N\t180\xB0 W   \t0\t200"},
        // The start time wraps into the day; minutes past 1439 only a damaged record holds.
        {{0, 0, 0.01, 1500, {}}, 0, "0\xB0 N\t0\xB0 E   \t01:00\t1"},
        {{0, 0, 1.0, 0, {}}, 0, "0\xB0 N\t0\xB0 E   \t00:00\t100"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatWaypointRow(c.point, c.index), c.row);
}

TEST(WaypointText, CellsAreTheColumnsWithoutTheirPadding) {
    const std::string row = "45\xB0 S\t120\xB0 E   \t7\t29";
    EXPECT_EQ(waypointCell(row, COLUMN_LATITUDE), "45\xB0 S");
    EXPECT_EQ(waypointCell(row, COLUMN_LONGITUDE), "120\xB0 E");
    EXPECT_EQ(waypointCell(row, COLUMN_MINUTES), "7");
    EXPECT_EQ(waypointCell(row, COLUMN_ZOOM), "29");
    // The search for the first tab already fails here, which must give an empty cell and not the
    // whole text.
    EXPECT_EQ(waypointCell("no tabs", COLUMN_ZOOM), "");
}

TEST(WaypointText, AnglesReadTheNumberAndTheDirectionLetter) {
    struct Case {
        const char* text;
        double degrees;
    };
    // A minus sign and a lower-case s are skipped like other characters before the first digit, so
    // both leave the angle positive. "0x1A" ends at the x with 0, and "3. S" has a point without
    // decimals, which adds nothing.
    const Case cases[] = {
        {"45 S", -45}, {"-45", 45}, {"45\xB0 N", 45}, {"12.5 W", -12.5},  {"W 30", -30},    {"s 10", 10},
        {"abc", 0},    {"", 0},     {"0x1A", 0},      {"180\xB0 E", 180}, {"  7.25", 7.25}, {"3. S", -3},
    };
    for (const Case& c : cases) EXPECT_NEAR(parseAngle(c.text), c.degrees * kDegree, 1e-12) << c.text;
}

TEST(WaypointText, StartTimesAreClampedIntoTheDay) {
    struct Case {
        const char* text;
        int minutes;
    };
    // Hour and minute are limited separately: "-3:10" becomes hour 0 and keeps its 10 minutes. In
    // " 6 :30" the blank before the colon ends the reading, so only 6 * 60 = 360 counts.
    const Case cases[] = {
        {"25:70", 23 * 60 + 59}, {"7", 7 * 60}, {"08:45", 525}, {"0:0", 0},  {"-3:10", 10},
        {"12:-5", 720},          {"", 0},       {"abc", 0},     {"9:", 540}, {"99999999999:1", 23 * 60 + 1},
        {" 6 :30", 360},
    };
    for (const Case& c : cases) EXPECT_EQ(parseStartTime(c.text), c.minutes) << c.text;
}

TEST(WaypointText, WholeNumbersAreKeptInTheirRangeAndTextWithoutOneChangesNothing) {
    struct Case {
        const char* text;
        int low, high;
        bool read;
        int value;
    };
    const Case cases[] = {
        {"15", 0, 1440, true, 15}, {" 7 min", 0, 1440, true, 7},
        {"-4", 0, 1440, true, 0},  {"99999999999999", 1, 200, true, 200},
        {"x", 0, 1440, false, 33}, {"", 1, 200, false, 33},
    };
    for (const Case& c : cases) {
        // 33 is set anew for each case, so a reader that writes despite finding no number shows up
        // as a changed value.
        int value = 33;
        EXPECT_EQ(parseWholeNumber(c.text, c.low, c.high, &value), c.read) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}
