#include "globe/engine/projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <random>

#include "globe/engine/astronomy.h"
#include "globe/engine/utc_time.h"
#include "globe/engine/view_setup.h"

namespace {

constexpr double kPi = std::numbers::pi;

struct Layout {
    std::uint8_t projection = PROJECTION_GLOBE;
    std::uint8_t viewMode = VIEW_SELECTED_AREA;
    int mapWidth = 2048, mapHeight = 1024;
    int outputWidth = 1024, outputHeight = 768;
    double zoom = 0.01;
    double area[4] = {0, 0, 1, 1};
    double viewpointX = 0.5, viewpointY = 0.5;
    bool keepViewpointOnScreen = false;
    double sunLongitudeOffset = 0;
};

// 2000-03-21 12:00 UTC: the Sun stands over latitude 0.47, longitude 1.78 degrees.
constexpr std::int64_t kEquinoxNoon = 953640000;

ViewSettings viewOf(const Layout& l) {
    ViewSettings s{};
    s.projection = l.projection;
    s.viewMode = l.viewMode;
    s.mapWidth = l.mapWidth;
    s.mapHeight = l.mapHeight;
    s.outputWidth = l.outputWidth;
    s.outputHeight = l.outputHeight;
    s.zoom = l.zoom;
    s.areaLeft = l.area[0];
    s.areaTop = l.area[1];
    s.areaRight = l.area[2];
    s.areaBottom = l.area[3];
    s.viewpointX = l.viewpointX;
    s.viewpointY = l.viewpointY;
    s.keepViewpointOnScreen = l.keepViewpointOnScreen;
    s.sunLongitudeOffset = l.sunLongitudeOffset;
    s.renderTime = utcCalendarTime(kEquinoxNoon);
    return s;
}

ViewSettings setUp(const Layout& l) {
    ViewSettings s = viewOf(l);
    setupView(s);
    return s;
}

Layout flat(Layout l) {
    l.projection = PROJECTION_MAP;
    return l;
}

void expectRect(const PixelRect& actual, const PixelRect& expected, const char* what, const char* name) {
    EXPECT_EQ(actual.left, expected.left) << name << " " << what;
    EXPECT_EQ(actual.top, expected.top) << name << " " << what;
    EXPECT_EQ(actual.right, expected.right) << name << " " << what;
    EXPECT_EQ(actual.bottom, expected.bottom) << name << " " << what;
}

}  // namespace

TEST(MapAngles, CornersAndRoundTrip) {
    ViewSettings s = viewOf(Layout{});
    MapAngles topLeft = mapToAngles(0, 0, s);
    EXPECT_DOUBLE_EQ(topLeft.longitude, -kPi);
    EXPECT_DOUBLE_EQ(topLeft.latitude, kPi / 2);
    MapAngles centre = mapToAngles(1024, 512, s);
    EXPECT_NEAR(centre.longitude, 0, 1e-15);
    EXPECT_NEAR(centre.latitude, 0, 1e-15);
    MapAngles quarter = mapToAngles(512, 256, s);
    EXPECT_DOUBLE_EQ(quarter.longitude, -kPi / 2);
    EXPECT_DOUBLE_EQ(quarter.latitude, kPi / 4);

    // Inside a pixel anglesToMap finds that pixel; it neither wraps nor limits.
    MapPixel p = anglesToMap(-kPi / 2 + 0.001, kPi / 4 - 0.001, s);
    EXPECT_EQ(p.x, 512);
    EXPECT_EQ(p.y, 256);
    p = anglesToMap(kPi + 0.5 * 2 * kPi / 2048, -kPi / 2 - 0.01, s);
    EXPECT_EQ(p.x, 2048);
    EXPECT_EQ(p.y, 1027);
    p = anglesToMap(-kPi - 0.01, 0, s);
    EXPECT_EQ(p.x, -3);  // truncated toward zero, not floored

    // Values a damaged preset can hold stay inside 32 bits.
    EXPECT_EQ(truncateToInt(1e300), 1 << 30);
    EXPECT_EQ(truncateToInt(-1e300), -(1 << 30));
    EXPECT_EQ(truncateToInt(std::nan("")), 0);
    EXPECT_EQ(truncateToInt(-2.9), -2);
}

TEST(SetupView, LaysOutFlatMapsAndGlobes) {
    struct Case {
        const char* name;
        Layout layout;
        double zoom;
        std::optional<PixelRect> mapRect;
        PixelRect screenRect;
        PixelRect clipRect;
    } cases[] = {
        // The whole map at the fit scale 1024/W, letter-boxed and centred vertically.
        {"flat whole map", flat({}), 0.5, PixelRect{0, 0, 2047, 1023}, {0, 128, 1023, 640}, {0, 128, 1023, 640}},
        {"flat whole small map",
         flat({.mapWidth = 720, .mapHeight = 360}),
         1024 / 720.0,
         PixelRect{0, 0, 719, 359},
         {0, 128, 1023, 640},
         {0, 128, 1023, 640}},
        // Zoomed in across the date line: the left edge is negative, pixelToMap wraps it.
        {"flat across date line",
         flat({.zoom = 2, .viewpointX = 0}),
         2,
         PixelRect{-256, 320, 255, 703},
         {0, 0, 1023, 767},
         {0, 0, 1023, 767}},
        // Held inside the map vertically; at the south edge the rectangle loses
        // a row (bottom := H - 1 after moving by H - bottom). 512 x 383 map
        // pixels are a hair wider than 4:3, so one row of bars each side.
        {"flat held at the north edge",
         flat({.zoom = 2, .viewpointY = 0.05}),
         2,
         PixelRect{768, 0, 1279, 382},
         {0, 1, 1023, 766},
         {0, 1, 1023, 766}},
        {"flat held at the south edge",
         flat({.zoom = 2, .viewpointX = 0.25, .viewpointY = 0.95}),
         2,
         PixelRect{256, 641, 767, 1023},
         {0, 1, 1023, 766},
         {0, 1, 1023, 766}},
        // Centred on the Sun (map pixel 1034, 509), then pulled back towards
        // the viewpoint at x = 204.8 so that it stays 102 pixels inside.
        {"flat sun kept on screen",
         flat({.viewMode = VIEW_FROM_SUN, .zoom = 2, .viewpointX = 0.1, .keepViewpointOnScreen = true}),
         2,
         PixelRect{102, 317, 614, 700},
         {0, 1, 1023, 767},
         {0, 1, 1023, 767}},
        {"flat in the right half",
         flat({.area = {0.5, 0, 1, 1}}),
         0.25,
         PixelRect{0, 0, 2047, 1023},
         {512, 256, 1023, 512},
         {512, 256, 1023, 512}},
        {"flat wider than the map",
         flat({.outputWidth = 1920, .outputHeight = 500}),
         500 / 1024.0,
         PixelRect{0, 0, 2047, 1023},
         {460, 0, 1460, 499},
         {460, 0, 1460, 499}},
        // The globe fills the shorter side and is centred horizontally.
        {"globe small zoom", {}, 0.01, std::nullopt, {128, 0, 896, 768}, {128, 0, 896, 767}},
        {"globe zoomed in", {.zoom = 2}, 2, std::nullopt, {-139, -267, 1163, 1035}, {0, 0, 1023, 767}},
        {"globe in a corner", {.area = {0.5, 0, 1, 0.5}}, 0.01, std::nullopt, {576, 0, 960, 384}, {576, 0, 960, 383}},
    };
    for (const Case& c : cases) {
        ViewSettings s = setUp(c.layout);
        EXPECT_DOUBLE_EQ(s.zoom, c.zoom) << c.name;
        if (c.mapRect) expectRect(s.mapRect, *c.mapRect, "map", c.name);
        expectRect(s.screenRect, c.screenRect, "screen", c.name);
        expectRect(s.clipRect, c.clipRect, "clip", c.name);
    }
}

TEST(SetupView, ChoosesTheGlobeCentreByViewMode) {
    SubSolarPoint sun = sunPosition(utcCalendarTime(kEquinoxNoon));
    struct Case {
        const char* name;
        Layout layout;
        double latitude, longitude;
    } cases[] = {
        {"selected point", {.viewpointX = 0.25, .viewpointY = 0.25}, kPi / 4, -kPi / 2},
        {"selected point, truncated to a map pixel", {.viewpointX = 0.75 + 0.4 / 2048}, 0, kPi / 2},
        {"from the Sun",
         {.viewMode = VIEW_FROM_SUN, .sunLongitudeOffset = kPi / 2},
         sun.latitude,
         sun.longitude + kPi / 2},
        // 54 degrees is as far as the centre may stray from the viewpoint
        // while the whole globe is visible.
        {"from the Sun, kept on screen",
         {.viewMode = VIEW_FROM_SUN, .keepViewpointOnScreen = true, .sunLongitudeOffset = kPi / 2},
         sun.latitude,
         0.6 * kPi / 2},
        // Zoomed in, 60 % of the visible half-width: asin(1024/1303) and asin(768/1303).
        {"zoomed in, kept on screen",
         {.viewMode = VIEW_FROM_SUN, .zoom = 2, .keepViewpointOnScreen = true, .sunLongitudeOffset = kPi / 2},
         sun.latitude,
         0.6 * std::asin(1024.0 / 1303)},
    };
    for (const Case& c : cases) {
        ViewSettings s = setUp(c.layout);
        EXPECT_NEAR(s.viewLatitude, c.latitude, 1e-12) << c.name;
        EXPECT_NEAR(s.viewLongitude, c.longitude, 1e-12) << c.name;
    }

    // The camera path's zoom replaces the record's, on both projections;
    // the flat map still never shows the whole map smaller than its area.
    for (std::uint8_t projection : {PROJECTION_GLOBE, PROJECTION_MAP}) {
        ViewSettings s = viewOf({.projection = projection, .viewMode = VIEW_CAMERA_PATH});
        s.pathPointCount = 2;
        s.cameraPath[0] = CameraPathPoint{0.2, 0.4, 1.0, 0, {}};
        s.cameraPath[1] = CameraPathPoint{0.4, 0.8, 2.0, 60, {}};
        s.renderTime.minute = 30;
        setupView(s);
        EXPECT_DOUBLE_EQ(s.zoom, 1.5);
        if (projection == PROJECTION_GLOBE) {
            EXPECT_NEAR(s.viewLatitude, 0.3, 1e-12);
            EXPECT_NEAR(s.viewLongitude, 0.6, 1e-12);
        } else {
            MapPixel centre = anglesToMap(0.6, 0.3, s);
            EXPECT_EQ(s.mapRect.left, centre.x - 341);
            EXPECT_EQ(s.mapRect.top, centre.y - 256);
        }
    }
}

// Map sizes straight from a damaged trailer and records straight from a
// damaged file: the layout saturates instead of overflowing (the sanitizer
// build stops at any signed overflow), and pixelToMap stays on the map.
TEST(SetupView, NoMapSizeOrRecordOverflowsTheLayout) {
    const double huge = 1e308;
    const Layout cases[] = {
        flat(Layout{.mapHeight = INT32_MIN}),
        flat(Layout{.mapWidth = INT32_MIN}),
        flat(Layout{.mapWidth = INT32_MAX, .mapHeight = INT32_MAX}),
        flat(Layout{.mapHeight = INT32_MIN, .keepViewpointOnScreen = true}),
        flat(Layout{.viewMode = VIEW_FROM_SUN, .mapHeight = INT32_MIN}),
        flat(Layout{.viewMode = VIEW_FROM_SUN, .sunLongitudeOffset = huge}),
        flat(Layout{.viewMode = VIEW_FROM_SUN, .mapWidth = INT32_MAX, .sunLongitudeOffset = -huge}),
        flat(Layout{.outputWidth = INT32_MAX, .outputHeight = INT32_MAX, .zoom = 1e-300}),
        flat(Layout{.viewpointX = huge, .viewpointY = -huge, .keepViewpointOnScreen = true}),
        flat(Layout{.area = {-huge, -huge, huge, huge}}),
        Layout{.mapHeight = INT32_MIN},
        Layout{.outputWidth = INT32_MAX, .outputHeight = INT32_MAX, .zoom = huge},
        Layout{.zoom = huge, .area = {-huge, -huge, huge, huge}, .keepViewpointOnScreen = true},
    };
    int index = 0;
    for (const Layout& l : cases) {
        ViewSettings s = setUp(l);
        const PixelRect& clip = s.clipRect;
        for (const PixelRect* rect : {&s.mapRect, &s.screenRect, &s.clipRect})
            for (std::int32_t v : {rect->left, rect->top, rect->right, rect->bottom})
                EXPECT_LE(std::abs(std::int64_t{v}), static_cast<std::int64_t>(kSaturationLimit)) << "case " << index;
        if (l.mapWidth > 0 && l.mapHeight > 0 && l.outputWidth < 4096) {
            PixelProjection projection = preparePixelProjection(s);
            for (std::int32_t y : {clip.top, clip.bottom})
                for (std::int32_t x : {clip.left, clip.right}) {
                    PixelOnMap at;
                    if (!pixelToMap(projection, x, y, at)) continue;
                    EXPECT_GE(at.mapX, 0) << "case " << index;
                    EXPECT_LT(at.mapX, l.mapWidth) << "case " << index;
                }
        }
        ++index;
    }
}

TEST(RandomViewpoint, SameSecondSamePointSpreadOverTheSphere) {
    // Seed 1 draws 41 and 18467 first.
    MapAngles first = randomViewpoint(1, 1);
    EXPECT_DOUBLE_EQ(first.longitude, 41 / 32767.0 * 2 * kPi - kPi);
    EXPECT_DOUBLE_EQ(first.latitude, std::asin(-1 + 2 * 18467 / 32767.0));
    // The seed is the 32-bit product of the two readings.
    MapAngles wrapped = randomViewpoint(0x10000, 0x10001);
    MapAngles same = randomViewpoint(0x10000, 0x1);
    EXPECT_EQ(wrapped.longitude, same.longitude);
    EXPECT_EQ(wrapped.latitude, same.latitude);

    double sumSinLatitude = 0, sumLongitude = 0;
    const int draws = 20000;
    for (std::uint32_t t = 1700000000; t < 1700000000u + draws; ++t) {
        MapAngles p = randomViewpoint(t, t);
        ASSERT_GE(p.longitude, -kPi);
        ASSERT_LE(p.longitude, kPi);
        ASSERT_GE(p.latitude, -kPi / 2);
        ASSERT_LE(p.latitude, kPi / 2);
        sumSinLatitude += std::sin(p.latitude);
        sumLongitude += p.longitude;
    }
    // Even over the area: sin(latitude) is uniform, its mean near 0.
    EXPECT_NEAR(sumSinLatitude / draws, 0, 0.02);
    EXPECT_NEAR(sumLongitude / draws, 0, 0.05);

    // Within one second setupView finds the same random centre twice.
    ViewSettings a = setUp({.viewMode = VIEW_RANDOM_CAMERA});
    ViewSettings b = setUp({.viewMode = VIEW_RANDOM_CAMERA});
    if (a.viewLongitude != b.viewLongitude) b = setUp({.viewMode = VIEW_RANDOM_CAMERA});  // crossed a second
    a = setUp({.viewMode = VIEW_RANDOM_CAMERA});
    EXPECT_EQ(a.viewLongitude, b.viewLongitude);
    EXPECT_EQ(a.viewLatitude, b.viewLatitude);
}

TEST(PixelToMap, ClipsWrapsAndFindsTheRim) {
    ViewSettings globe = setUp({});  // screen 128..896 x 0..768, radius 384.5, centre (0, 0)
    ViewSettings across = setUp(flat({.zoom = 2, .viewpointX = 0}));
    ViewSettings whole = setUp(flat({}));
    struct Case {
        const char* name;
        const ViewSettings* view;
        int x, y;
        bool onEarth;
        int mapX = 0, mapY = 0;
        double rim = 0;
    } cases[] = {
        {"globe leftmost column is on the rim", &globe, 128, 384, true, 512, 512, 1.0},
        {"just past the rim", &globe, 128, 383, false},
        {"globe corner", &globe, 128, 0, false},
        {"left of the clip rectangle", &globe, 127, 384, false},
        {"below the clip rectangle", &globe, 512, 768, false},
        {"globe centre", &globe, 512, 384, true, 1023, 512, 0.5 / 384.5},
        {"wrapped from the left edge", &across, 0, 0, true, 1792, 320, 0},
        {"right edge of a wrapped view", &across, 1023, 767, true, 255, 703, 0},
        {"letter-box bar", &whole, 500, 127, false},
        {"letter-boxed map top", &whole, 0, 128, true, 0, 0, 0},
        {"letter-boxed map bottom", &whole, 1023, 640, true, 2046, 1022, 0},
    };
    for (const Case& c : cases) {
        PixelOnMap p{-1, -1, 0, 0, -1};
        ASSERT_EQ(pixelToMap(c.x, c.y, *c.view, p), c.onEarth) << c.name;
        if (!c.onEarth) continue;
        EXPECT_EQ(p.mapX, c.mapX) << c.name;
        EXPECT_EQ(p.mapY, c.mapY) << c.name;
        EXPECT_NEAR(p.rim, c.rim, 1e-12) << c.name;
    }

    PixelOnMap rim{};
    ASSERT_TRUE(pixelToMap(128, 384, globe, rim));
    EXPECT_DOUBLE_EQ(rim.longitude, -kPi / 2);
    EXPECT_NEAR(rim.latitude, 0, 1e-15);
    PixelOnMap wrapped{};
    ASSERT_TRUE(pixelToMap(0, 0, across, wrapped));
    EXPECT_DOUBLE_EQ(wrapped.longitude, 0.75 * kPi);

    // A record whose map size was never read maps nothing, and does not divide by zero.
    ViewSettings empty = globe;
    empty.mapWidth = 0;
    EXPECT_FALSE(pixelToMap(512, 384, empty, rim));
}

// Projects (longitude, latitude) forward onto the output the way setupView
// laid it out and picks the pixel whose sample point lies nearest; nullopt
// where the point is hidden or so close to the rim that half an output pixel
// spans more than a map pixel.
std::optional<MapPixel> outputPixelOf(const ViewSettings& s, double longitude, double latitude) {
    const PixelRect& screen = s.screenRect;
    double x, y;
    if (s.projection == PROJECTION_MAP) {
        MapPixel m = anglesToMap(longitude, latitude, s);
        double mapX = m.x + 0.5;
        // Take the copy of the point that lies nearest the shown part of the map.
        while (mapX < s.mapRect.left) mapX += s.mapWidth;
        while (mapX >= s.mapRect.right + 1 + s.mapWidth / 2.0) mapX -= s.mapWidth;
        x = screen.left +
            (mapX - s.mapRect.left) * (screen.right - screen.left + 1) / (s.mapRect.right - s.mapRect.left + 1);
        y = screen.top +
            (m.y + 0.5 - s.mapRect.top) * (screen.bottom - screen.top + 1) / (s.mapRect.bottom - s.mapRect.top + 1);
    } else {
        double cx = std::cos(latitude) * std::cos(longitude), cy = std::cos(latitude) * std::sin(longitude);
        double cz = std::sin(latitude);
        double q = cx * std::cos(s.viewLongitude) + cy * std::sin(s.viewLongitude);
        double u = -cx * std::sin(s.viewLongitude) + cy * std::cos(s.viewLongitude);
        double v = cz * std::cos(s.viewLatitude) - q * std::sin(s.viewLatitude);
        double w = cz * std::sin(s.viewLatitude) + q * std::cos(s.viewLatitude);
        if (w < 0.75) return std::nullopt;
        double radius = (screen.right - screen.left + 1) / 2.0;
        // A globe pixel (x, y) is sampled at x and y + 0.5.
        x = std::round(screen.left + radius + u * radius);
        y = std::round(screen.top + radius - 0.5 - v * radius);
    }
    MapPixel pixel{static_cast<std::int32_t>(std::floor(x)), static_cast<std::int32_t>(std::floor(y))};
    const PixelRect& clip = s.clipRect;
    if (pixel.x < clip.left || pixel.x > clip.right || pixel.y < clip.top || pixel.y > clip.bottom) return std::nullopt;
    return pixel;
}

// The flat map's pixel loop takes columns and rows apart: together they must
// be pixelToMap, bit for bit, for letter-boxed, wrapped and clipped views.
TEST(PixelToMap, FlatColumnsAndRowsTogetherArePixelToMap) {
    const ViewSettings views[] = {
        setUp(flat({})),
        setUp(flat({.zoom = 2, .viewpointX = 0})),
        setUp(flat({.mapWidth = 300,
                    .mapHeight = 150,
                    .outputWidth = 333,
                    .outputHeight = 77,
                    .zoom = 3.7,
                    .viewpointX = 0.9,
                    .viewpointY = 0.1})),
        setUp(flat({.outputWidth = 200, .outputHeight = 100, .area = {0.2, 0.1, 0.7, 0.6}})),
    };
    for (const ViewSettings& view : views) {
        PixelProjection projection = preparePixelProjection(view);
        for (std::int32_t y = -1; y <= view.outputHeight; ++y) {
            FlatAxis row = flatRowOnMap(projection, y);
            for (std::int32_t x = -1; x <= view.outputWidth; ++x) {
                FlatAxis column = flatColumnOnMap(projection, x);
                PixelOnMap at{};
                bool onMap = pixelToMap(projection, x, y, at);
                ASSERT_EQ(onMap, row.onMap && column.onMap) << x << "," << y;
                if (!onMap) continue;
                ASSERT_EQ(at.mapX, column.mapIndex);
                ASSERT_EQ(at.mapY, row.mapIndex);
                ASSERT_EQ(at.longitude, column.angle);
                ASSERT_EQ(at.latitude, row.angle);
            }
        }
    }
}

TEST(PixelToMap, FindsTheMapPixelThatSetupViewPlacedThere) {
    std::mt19937 random(20260101);
    std::uniform_real_distribution<double> unit(0, 1);
    int checked = 0;
    for (int view = 0; view < 300; ++view) {
        Layout l;
        l.projection = view % 2 ? PROJECTION_MAP : PROJECTION_GLOBE;
        l.viewMode = view % 3 == 2 ? VIEW_FROM_SUN : VIEW_SELECTED_AREA;
        l.mapHeight = 180 + static_cast<int>(unit(random) * 2000);
        l.mapWidth = 2 * l.mapHeight;
        l.outputWidth = 64 + static_cast<int>(unit(random) * 1900);
        l.outputHeight = 64 + static_cast<int>(unit(random) * 1200);
        // At least one output pixel per map pixel, so that one map pixel is the tolerance.
        l.zoom = 1 + unit(random);
        double left = unit(random) * 0.4, top = unit(random) * 0.4;
        l.area[0] = left;
        l.area[1] = top;
        l.area[2] = left + 0.3 + unit(random) * (0.7 - left);
        l.area[3] = top + 0.3 + unit(random) * (0.7 - top);
        l.viewpointX = unit(random);
        l.viewpointY = 0.1 + 0.8 * unit(random);
        l.keepViewpointOnScreen = unit(random) < 0.5;
        l.sunLongitudeOffset = unit(random) - 0.5;
        ViewSettings s = setUp(l);

        for (int point = 0; point < 60; ++point) {
            double longitude = (unit(random) * 2 - 1) * kPi;
            double latitude = std::asin(unit(random) * 1.6 - 0.8);
            std::optional<MapPixel> pixel = outputPixelOf(s, longitude, latitude);
            if (!pixel) continue;
            PixelOnMap found{};
            ASSERT_TRUE(pixelToMap(pixel->x, pixel->y, s, found)) << view << " " << point;
            MapPixel expected = anglesToMap(longitude, latitude, s);
            int dx = std::abs(found.mapX - ((expected.x % s.mapWidth + s.mapWidth) % s.mapWidth));
            dx = std::min(dx, s.mapWidth - dx);
            // The globe stretches a pixel by 1/cos(latitude) in longitude.
            int toleranceX = l.projection == PROJECTION_MAP ? 1 : 1 + static_cast<int>(1 / std::cos(latitude));
            EXPECT_LE(dx, toleranceX) << "view " << view << " point " << point;
            EXPECT_LE(std::abs(found.mapY - expected.y), 1) << "view " << view << " point " << point;
            ++checked;
        }
    }
    EXPECT_GT(checked, 1000);
}

// Both targets must produce the same pixels: the sum below was taken natively
// and is compared again by the Windows build under Wine.
TEST(PixelToMap, SameMapPixelsOnEveryTarget) {
    std::uint64_t hash = 1469598103934665603u;
    auto mix = [&hash](std::uint64_t value) {
        hash ^= value;
        hash *= 1099511628211u;
    };
    const Layout layouts[] = {
        {},
        {.zoom = 1.37, .viewpointX = 0.31, .viewpointY = 0.27},
        {.viewMode = VIEW_FROM_SUN, .mapWidth = 4096, .mapHeight = 2048, .zoom = 0.8, .sunLongitudeOffset = 1.1},
        flat({.zoom = 1.9, .viewpointX = 0.93, .viewpointY = 0.41}),
        flat({.viewMode = VIEW_FROM_SUN,
              .mapWidth = 2700,
              .mapHeight = 1350,
              .zoom = 0.7,
              .area = {0.1, 0.05, 0.9, 0.8}}),
    };
    for (const Layout& layout : layouts) {
        ViewSettings s = setUp(layout);
        PixelProjection projection = preparePixelProjection(s);
        for (int y = 0; y < s.outputHeight; ++y)
            for (int x = 0; x < s.outputWidth; ++x) {
                PixelOnMap p{};
                if (pixelToMap(projection, x, y, p))
                    mix((std::uint64_t(std::uint32_t(p.mapX)) << 32) | std::uint32_t(p.mapY));
                else
                    mix(~0ull);
            }
    }
    EXPECT_EQ(hash, 0xc9678ff6ed8bb6ffu) << std::hex << hash;
}
