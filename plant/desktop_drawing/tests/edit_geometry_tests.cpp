/*
 * Checks the pure rectangle arithmetic behind moving and resizing a plant: which rectangles count
 * as plausible, which handle a point hits, and how limits and aspect are repaired, positions held
 * on the screen and sizes changed. Almost every test walks a table of inputs and expected results,
 * built on one sample plant and one sample screen, so no window is needed. The stream and
 * comparison operators at the top let the test library compare rectangles and handles and print
 * them readably.
 */
#include "plant/desktop_drawing/edit_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

// Printed as (left, top, right, bottom) when a case fails.
inline std::ostream& operator<<(std::ostream& out, const RECT& r) {
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
// RECT is a plain C struct without comparison, and EXPECT_EQ needs one. It stands in the global
// namespace, where RECT itself lives, so that argument-dependent lookup finds it from inside the
// test library's templates.
inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace scenehook {

inline std::ostream& operator<<(std::ostream& out, EditHandle handle) {
    // Indexed by the enumerator's value, so the names must stay in the order of EditHandle,
    // starting at 0.
    static const char* const kNames[] = {"None",   "Move",    "Left",     "Top",        "Right",
                                         "Bottom", "TopLeft", "TopRight", "BottomLeft", "BottomRight"};
    return out << kNames[static_cast<int>(handle)];
}

namespace {

const RECT kScreen{0, 0, 1280, 1024};
// 100 wide and 200 high: the aspect 2 makes width and height tell apart.
const RECT kPlant{100, 100, 200, 300};
// Limits wide enough that they never come into play, so that the tests using them see only aspect
// and screen rules.
const SizeLimits kWide{kMinPlantSide, 1000, kMinPlantSide, 2000};

// Both sides must be at least 1 and at most kMaxPlantSide, the bound itself included. The last two
// cases have ordinary sides of 10 and fail through their position alone; negative coordinates as
// such are fine.
TEST(EditGeometry, PlausiblePlantRectangles) {
    struct Case {
        RECT rect;
        bool plausible;
    } cases[] = {
        {{0, 0, 1, 1}, true},
        {{-300, -40, -100, 60}, true},  // left of the primary monitor
        {{0, 0, 0, 5}, false},
        {{5, 5, 4, 9}, false},
        {{0, 0, kMaxPlantSide, kMaxPlantSide}, true},
        {{0, 0, kMaxPlantSide + 1, 10}, false},
        {{-2000000, 0, -1999990, 10}, false},
        {{0, 2000000, 10, 2000010}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(plausiblePlantRect(c.rect), c.plausible) << c.rect;
}

// Handles are squares of 7 pixels with exclusive right and bottom edges: the top-left one covers
// 100 to 106, so (106, 106) hits it and (107, 107) is already interior. Between the squares a thin
// band along the edge means Move, while the interior and everything outside mean None.
TEST(EditGeometry, HandlesLieInsideTheRectangle) {
    // Centre squares start at 100 + (100 - 7) / 2 = 146 and 100 + (200 - 7) / 2 = 196.
    struct Case {
        POINT point;
        EditHandle handle;
    } cases[] = {
        {{100, 100}, EditHandle::TopLeft},     {{199, 100}, EditHandle::TopRight}, {{100, 299}, EditHandle::BottomLeft},
        {{199, 299}, EditHandle::BottomRight}, {{106, 106}, EditHandle::TopLeft},  {{146, 101}, EditHandle::Top},
        {{152, 298}, EditHandle::Bottom},      {{101, 196}, EditHandle::Left},     {{198, 202}, EditHandle::Right},
        {{120, 101}, EditHandle::Move},        {{101, 150}, EditHandle::Move},     {{197, 250}, EditHandle::Move},
        {{160, 297}, EditHandle::Move},        {{150, 200}, EditHandle::None},     {{107, 107}, EditHandle::None},
        {{99, 150}, EditHandle::None},         {{200, 150}, EditHandle::None},     {{150, 300}, EditHandle::None},
    };
    for (const Case& c : cases) EXPECT_EQ(handleAt(kPlant, c.point), c.handle) << c.point.x << "," << c.point.y;
    // The corner square ends flush with the plant: 200 - 7 = 193 and 300 - 7 = 293.
    EXPECT_EQ(handleSquare(kPlant, EditHandle::BottomRight), (RECT{193, 293, 200, 300}));
    EXPECT_EQ(handleSquare(kPlant, EditHandle::Left), (RECT{100, 196, 107, 203}));
}

// Zero or a negative number stands for no limit on that side, and values beyond the library's own
// bounds are pulled back to them: -5 becomes kMinPlantSide, 99999 becomes kMaxPlantSide.
TEST(EditGeometry, UsableLimits) {
    struct Case {
        int minWidth, maxWidth, minHeight, maxHeight;
        SizeLimits expected;
    } cases[] = {
        // A plant that answers nothing limits nothing.
        {0, 0, 0, 0, {kMinPlantSide, kMaxPlantSide, kMinPlantSide, kMaxPlantSide}},
        {50, 400, 60, 800, {50, 400, 60, 800}},
        // A largest side below the smallest is the smallest.
        {50, 30, 60, 0, {50, 50, 60, kMaxPlantSide}},
        {-5, 99999, 10, 200, {kMinPlantSide, kMaxPlantSide, kMinPlantSide, 200}},
    };
    for (const Case& c : cases) {
        SizeLimits limits = usableLimits(c.minWidth, c.maxWidth, c.minHeight, c.maxHeight);
        EXPECT_EQ(limits.minWidth, c.expected.minWidth) << c.minWidth;
        EXPECT_EQ(limits.maxWidth, c.expected.maxWidth) << c.maxWidth;
        EXPECT_EQ(limits.minHeight, c.expected.minHeight) << c.minHeight;
        EXPECT_EQ(limits.maxHeight, c.expected.maxHeight) << c.maxHeight;
    }
}

// The aspect is height over width. A value that is not finite, not positive or absurdly large is
// replaced by the rectangle's own, here 200 / 100 = 2; an empty rectangle has none to offer and
// yields 1.
TEST(EditGeometry, UsableAspect) {
    EXPECT_EQ(usableAspect(1.5, kPlant), 1.5);
    EXPECT_EQ(usableAspect(std::nan(""), kPlant), 2.0);
    EXPECT_EQ(usableAspect(INFINITY, kPlant), 2.0);
    EXPECT_EQ(usableAspect(0.0, kPlant), 2.0);
    EXPECT_EQ(usableAspect(-1.0, kPlant), 2.0);
    EXPECT_EQ(usableAspect(1e9, kPlant), 2.0);
    EXPECT_EQ(usableAspect(std::nan(""), RECT{5, 5, 5, 5}), 1.0);
}

// At least 24 pixels stay visible in each direction, and the size never changes. A plant pushed
// off the left ends with its right edge at 24, so 100 wide it starts at -76; off the right it
// starts at 1280 - 24 = 1256.
TEST(EditGeometry, PlantsStayOnTheScreen) {
    struct Case {
        RECT rect, screen, expected;
    } cases[] = {
        {kPlant, kScreen, kPlant},
        {{-500, 100, -400, 300}, kScreen, {-76, 100, 24, 300}},
        {{2000, 100, 2100, 300}, kScreen, {1256, 100, 1356, 300}},
        {{100, -900, 200, -800}, kScreen, {100, -76, 200, 24}},
        {{100, 5000, 200, 5100}, kScreen, {100, 1000, 200, 1100}},
        {{-5000, -5000, -4900, -4800}, kScreen, {-76, -176, 24, 24}},
        // Enough of it is still visible.
        {{-60, 100, 40, 300}, kScreen, {-60, 100, 40, 300}},
        // A plant smaller than the visible margin stays whole.
        {{-50, 100, -40, 110}, kScreen, {0, 100, 10, 110}},
        // A monitor left of the primary one belongs to the virtual screen.
        {{-1200, 100, -1100, 300}, {-1280, 0, 1280, 1024}, {-1200, 100, -1100, 300}},
        {{-1500, 100, -1400, 300}, {-1280, 0, 1280, 1024}, {-1356, 100, -1256, 300}},
    };
    for (const Case& c : cases) EXPECT_EQ(keepOnScreen(c.rect, c.screen), c.expected) << c.rect;
    EXPECT_EQ(movedRect(kPlant, 40, 25, kScreen), (RECT{140, 125, 240, 325}));
    // A move is the plain offset followed by the same correction: 100 - 4000 lies far off the
    // left, so the plant stops at -76.
    EXPECT_EQ(movedRect(kPlant, -4000, 0, kScreen), (RECT{-76, 100, 24, 300}));
}

TEST(EditGeometry, ResizeKeepsTheAspectAndTheOppositeSide) {
    struct Case {
        EditHandle handle;
        int dx, dy;
        RECT expected;
    } cases[] = {
        {EditHandle::BottomRight, 20, 0, {100, 100, 220, 340}},
        {EditHandle::BottomRight, 0, 100, {100, 100, 250, 400}},
        {EditHandle::BottomRight, 20, 100, {100, 100, 250, 400}},  // height went further
        {EditHandle::BottomRight, -40, 0, {100, 100, 160, 220}},   // shrinks as readily
        {EditHandle::TopLeft, -20, 0, {80, 60, 200, 300}},
        {EditHandle::TopRight, 10, 0, {100, 80, 210, 300}},
        {EditHandle::BottomLeft, 0, -100, {150, 100, 200, 200}},
        {EditHandle::Right, 50, 999, {100, 50, 250, 350}},  // side: centred vertically
        {EditHandle::Left, 50, 0, {150, 150, 200, 250}},
        {EditHandle::Top, 0, -100, {75, 0, 225, 300}},  // side: centred horizontally
        {EditHandle::Bottom, 999, 50, {87, 100, 212, 350}},
        {EditHandle::Move, 40, 25, {140, 125, 240, 325}},
        {EditHandle::None, 40, 25, kPlant},
    };
    for (const Case& c : cases) {
        RECT rect = resizedRect(kPlant, c.handle, c.dx, c.dy, 2.0, kWide, kScreen);
        EXPECT_EQ(rect, c.expected) << c.handle << " by " << c.dx << "," << c.dy;
    }
}

// Clamping one side must carry the other along. With aspect 1.7 and a smallest height of 50 the
// width is 50 / 1.7 = 29.4, rounded up to 30, which gives a height of 51; rounding down to 29
// would give 49 and break the limit.
TEST(EditGeometry, ResizeStaysWithinTheSizeLimits) {
    struct Case {
        SizeLimits limits;
        double aspect;
        int dx;
        RECT expected;
    } cases[] = {
        {{21, 300, 21, 2000}, 2.0, 2000, {100, 100, 400, 700}},  // largest width
        {{21, 1000, 21, 400}, 2.0, 2000, {100, 100, 300, 500}},  // largest height
        {{21, 1000, 21, 2000}, 2.0, -95, {100, 100, 121, 142}},  // smallest width
        {{21, 1000, 90, 2000}, 2.0, -95, {100, 100, 145, 190}},  // smallest height
        {{21, 1000, 50, 2000}, 1.7, -95, {100, 100, 130, 151}},  // rounded up to stay above
        {{500, 1000, 21, 100}, 2.0, 30, kPlant},                 // nothing fits both
    };
    for (const Case& c : cases) {
        RECT rect = resizedRect(kPlant, EditHandle::BottomRight, c.dx, 0, c.aspect, c.limits, kScreen);
        EXPECT_EQ(rect, c.expected) << c.dx << " aspect " << c.aspect;
        // When no size satisfies both limits the plant keeps its old one, which is itself outside
        // them (100 wide against a minimum of 500), so the bounds are not checked for that case.
        if (!(c.expected == kPlant)) {
            EXPECT_GE(rect.right - rect.left, c.limits.minWidth);
            EXPECT_LE(rect.right - rect.left, c.limits.maxWidth);
            EXPECT_GE(rect.bottom - rect.top, c.limits.minHeight);
            EXPECT_LE(rect.bottom - rect.top, c.limits.maxHeight);
        }
    }
}

TEST(EditGeometry, ResizeKeepsThePlantOnTheScreen) {
    // Shrinking towards the left edge a plant that hangs over it.
    const RECT overLeft{-80, 100, 20, 200};
    // Resizing alone gives 50 by 50 at x -80 to -30, wholly off the screen; the correction then
    // shifts it right by 54 so that its right edge lies at 24.
    EXPECT_EQ(resizedRect(overLeft, EditHandle::Right, -50, 0, 1.0, kWide, kScreen), (RECT{-26, 125, 24, 175}));
    // Growing from the top-left corner near the bottom-right one: nothing to correct.
    const RECT nearCorner{1250, 900, 1350, 1000};
    EXPECT_EQ(resizedRect(nearCorner, EditHandle::TopLeft, -100, 0, 1.0, kWide, kScreen),
              (RECT{1150, 800, 1350, 1000}));
}

}  // namespace
}  // namespace scenehook
