#include "globe/render/frame_composer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <set>
#include <thread>

#include "globe/engine/random_table.h"

#include "globe/engine/astronomy.h"
#include "globe/engine/bmp_header.h"
#include "globe/engine/projection.h"
#include "globe/engine/view_setup.h"
#include "globe/render/render_progress.h"
#include "globe/render/tests/render_fixture.h"
#include "platform/file.h"

using namespace render_testing;
using testing_support::TempFolder;

namespace {

constexpr int kW = 64;
constexpr int kH = 32;

class FrameComposer : public ::testing::Test {
protected:
    void SetUp() override { writeDayMap(200, 100, 50); }

    void writeDayMap(int red, int green, int blue) {
        folder.write("Test (10 km).map", colourMap(kW, kH, [&](int, int) {
                         return std::vector<std::uint8_t>{std::uint8_t(blue), std::uint8_t(green), std::uint8_t(red)};
                     }));
    }
    Picture render(ViewSettings r, int expected = 0) {
        completeRecord(context, r);
        std::atomic<std::int32_t> abortFlag{0};
        EXPECT_EQ(renderFrame(context, folder.file("out.bmp").c_str(), r, &abortFlag), expected);
        Picture picture;
        if (expected == 0) {
            EXPECT_TRUE(picture.load(folder.read("out.bmp")));
        }
        return picture;
    }

    TempFolder folder;
    RenderContext context = testContext(folder.dir());
};

// Distinct colours of the pixels that show the Earth.
std::set<std::vector<int>> earthColours(const Picture& p, const ViewSettings& r) {
    std::set<std::vector<int>> colours;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            PixelOnMap at;
            if (pixelToMap(x, y, r, at)) colours.insert(p.at(x, y));
        }
    return colours;
}

TEST_F(FrameComposer, WritesABottomUpBmpWithTheHeaderFields) {
    ViewSettings r = plainRecord(PROJECTION_MAP, 30, 15);
    Picture p = render(r);
    EXPECT_EQ(p.width, 30);
    EXPECT_EQ(p.height, 15);
    EXPECT_EQ(p.bytes.size(), 54u + 15 * 92);  // 90 bytes of pixels padded to 92
    EXPECT_FALSE(platform::fileExists(folder.file("out.bmp.tmp").c_str()));
}

TEST_F(FrameComposer, BothViewsOffShowTheAdjustedDayMapEverywhere) {
    ViewSettings r = plainRecord(PROJECTION_MAP, kW, kH);
    r.dayView = 0;
    r.nightView = 0;
    r.dayBrightness = -50;
    completeRecord(context, r);
    EXPECT_EQ(earthColours(render(r), r), (std::set<std::vector<int>>{{100, 50, 25}}));
}

TEST_F(FrameComposer, NightViewOffMeansNoTerminatorAndNoNightLights) {
    folder.write("Urban (10 km).map", greyMap(kW, kH, 2, [](int, int) { return std::uint8_t(255); }));
    ViewSettings r = plainRecord(PROJECTION_MAP, kW, kH);
    r.nightLights = 100;
    completeRecord(context, r);
    EXPECT_EQ(earthColours(render(r), r), (std::set<std::vector<int>>{{200, 100, 50}}));

    // The same record with the night view on does show a night side.
    r.nightView = 1;
    EXPECT_GT(earthColours(render(r), r).size(), 1u);
}

TEST_F(FrameComposer, CloudDensityMinus100ShowsOnlyFullyDenseClouds) {
    // Top half 254, bottom half 255: the drift cannot move rows.
    folder.write("Clouds (10 km).map",
                 greyMap(kW, kH, 3, [](int, int y) { return std::uint8_t(y < kH / 2 ? 254 : 255); }));
    writeDayMap(20, 40, 60);
    ViewSettings r = plainRecord(PROJECTION_MAP, kW, kH);
    r.clouds = 1;
    r.cloudDensity = -100;
    r.cloudOpacity = 100;
    completeRecord(context, r);
    Picture p = render(r);
    for (int y = 0; y < kH; ++y) {
        PixelOnMap at;
        ASSERT_TRUE(pixelToMap(kW / 2, y, r, at));
        auto want = at.mapY < kH / 2 ? std::vector<int>{20, 40, 60} : std::vector<int>{255, 255, 255};
        EXPECT_EQ(p.at(kW / 2, y), want) << "row " << y;
    }
    // And a missing cloud map only switches the clouds off.
    platform::deleteFile(folder.file("Clouds (10 km).map").c_str());
    EXPECT_EQ(earthColours(render(r), r), (std::set<std::vector<int>>{{20, 40, 60}}));
}

TEST_F(FrameComposer, CloudDriftTravelsEastOnceIn2400000Seconds) {
    EXPECT_EQ(cloudDrift(0, 1000), 0);  // f = 2400000 wraps to 0
    EXPECT_EQ(cloudDrift(1200000, 1000), 500);
    EXPECT_EQ(cloudDrift(2400000 - 2400, 1000), 1);
    EXPECT_EQ(cloudDrift(2400, 1000), 999);
    EXPECT_EQ(cloudDrift(-1200000, 1000), 500);
    EXPECT_EQ(cloudDrift(5, 0), 0);
}

// The random clouds drift with the context's clock only in clouds mode 0.
TEST_F(FrameComposer, RandomCloudsDriftWithTheContextsClock) {
    folder.write("Clouds (10 km).map", greyMap(kW, kH, 3, [](int x, int) { return std::uint8_t(x == 0 ? 255 : 0); }));
    writeDayMap(0, 0, 0);
    ViewSettings r = plainRecord(PROJECTION_MAP, kW, kH);
    r.clouds = 1;
    r.cloudOpacity = 100;
    struct Case {
        std::int32_t cloudsMode;
        std::int64_t now;
        int cloudyColumn;  // the map column that shows the cloud
    } cases[] = {
        {1, 600000, 0},
        {0, 600000, kW - cloudDrift(600000, kW)},  // drift 48: column 16
        {0, 1200000, kW - cloudDrift(1200000, kW)},
    };
    for (const Case& c : cases) {
        context.options.cloudsMode = c.cloudsMode;
        context.now = c.now;
        Picture p = render(r);
        ViewSettings laidOut = r;
        completeRecord(context, laidOut);
        int whiteColumns = 0;
        for (int x = 0; x < kW; ++x) {
            PixelOnMap at;
            ASSERT_TRUE(pixelToMap(x, kH / 2, laidOut, at));
            bool white = p.at(x, kH / 2) == std::vector<int>{255, 255, 255};
            EXPECT_EQ(white, at.mapX == c.cloudyColumn) << "mode " << c.cloudsMode << " column " << at.mapX;
            whiteColumns += white;
        }
        EXPECT_EQ(whiteColumns, 1);
    }
}

TEST(RenderContext, TimeBiasMovesTheCityClock) {
    RenderContext context;
    context.now = 1800000000;
    EXPECT_EQ(cityClock(context), 1800000000);
    context.options.timeBias = -90;
    context.options.transMove = 600;  // moves the day and night, not the clocks
    EXPECT_EQ(cityClock(context), 1800000000 - 90 * 60);
}

TEST_F(FrameComposer, TransitionWidthsZeroGiveAHardEdgeJustBeyondTheHorizon) {
    ViewSettings r = plainRecord(PROJECTION_MAP, 128, 64);
    r.nightView = 1;
    r.transitionAtEquator = 0;
    r.transitionAtPoles = 0;
    completeRecord(context, r);
    Picture p = render(r);
    SubSolarPoint sun = sunPosition(r.renderTime);
    const double edge = std::cos(1.04 * std::numbers::pi / 2);
    std::vector<int> day{200, 100, 50};
    std::set<std::vector<int>> nightColours;
    int dayPixels = 0, nightPixels = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            PixelOnMap at;
            if (!pixelToMap(x, y, r, at)) continue;
            double s = std::sin(at.latitude) * std::sin(sun.latitude) +
                       std::cos(at.latitude) * std::cos(sun.latitude) * std::cos(at.longitude - sun.longitude);
            if (std::abs(s - edge) < 1e-9) continue;
            if (s > edge) {
                EXPECT_EQ(p.at(x, y), day) << x << "," << y;
                ++dayPixels;
            } else {
                EXPECT_NE(p.at(x, y), day) << x << "," << y;
                nightColours.insert(p.at(x, y));
                ++nightPixels;
            }
        }
    EXPECT_GT(dayPixels, 1000);
    EXPECT_GT(nightPixels, 1000);
    EXPECT_EQ(nightColours.size(), 1u);  // no band: one night colour

    // The default widths make a soft band with colours between the two.
    r.transitionAtEquator = 90;
    r.transitionAtPoles = 120;
    EXPECT_GT(earthColours(render(r), r).size(), 10u);
}

TEST_F(FrameComposer, TheGlobeRimFadesTowardsTheBackground) {
    ViewSettings r = plainRecord(PROJECTION_GLOBE, 200, 200);
    r.viewpointX = 0.5;
    r.viewpointY = 0.5;
    r.backgroundColour = makeColourRef(0, 0, 0);
    completeRecord(context, r);
    Picture p = render(r);
    int checked = 0, inside = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            PixelOnMap at;
            if (!pixelToMap(x, y, r, at)) {
                EXPECT_EQ(p.at(x, y), (std::vector<int>{0, 0, 0}));
                continue;
            }
            if (at.rim <= 0.98) {
                ++inside;
                EXPECT_EQ(p.at(x, y), (std::vector<int>{200, 100, 50}));
                continue;
            }
            double t = std::pow(50 * (at.rim - 0.98), 5);
            std::vector<int> want{int(200 - 200 * t), int(100 - 100 * t), int(50 - 50 * t)};
            EXPECT_EQ(p.at(x, y), want) << "rim " << at.rim;
            if (std::abs(at.rim - 0.99) < 0.0005) {
                // Halfway through the exponent: 1/32 of the way to black.
                EXPECT_NEAR(p.at(x, y)[0], 200 - 200 / 32.0, 2.0);
                ++checked;
            }
        }
    EXPECT_GT(checked, 0);
    EXPECT_GT(inside, 1000);
}

TEST_F(FrameComposer, AbortInTheFirstRowLeavesTheTemporaryFileAndTheOldTarget) {
    folder.write("out.bmp", "old picture");
    ViewSettings r = plainRecord(PROJECTION_MAP, kW, kH);
    r.antiAliasing = 1;
    completeRecord(context, r);
    std::atomic<std::int32_t> abortFlag{1};
    EXPECT_EQ(renderFrame(context, folder.file("out.bmp").c_str(), r, &abortFlag), 0);
    EXPECT_EQ(folder.read("out.bmp"), "old picture");
    EXPECT_TRUE(platform::fileExists(folder.file("out.bmp.tmp").c_str()));
}

struct ProgressLog {
    std::vector<int> values;
    static void record(void* context, int percent) { static_cast<ProgressLog*>(context)->values.push_back(percent); }
};

TEST_F(FrameComposer, AMissingDayMapGives43AndStillReportsTheEnd) {
    ProgressLog log;
    ProgressSink sink{ProgressLog::record, &log};
    context.progress = &sink;
    ViewSettings r = plainRecord(PROJECTION_MAP, kW, kH);
    completeRecord(context, r);
    std::strcpy(r.mapName, "Gone (10 km)");
    std::atomic<std::int32_t> abortFlag{0};
    EXPECT_EQ(renderFrame(context, folder.file("out.bmp").c_str(), r, &abortFlag), FRAME_DAY_MAP);
    EXPECT_EQ(log.values, std::vector<int>{100});
    EXPECT_FALSE(platform::fileExists(folder.file("out.bmp").c_str()));
}

TEST_F(FrameComposer, ProgressRunsToHalfwayWhenSmoothingFollows) {
    ProgressLog log;
    ProgressSink sink{ProgressLog::record, &log};
    context.progress = &sink;
    ViewSettings r = plainRecord(PROJECTION_MAP, 40, 20);
    r.antiAliasing = 1;
    r.smoothness = 30;
    render(r);
    ASSERT_EQ(log.values.size(), 20u + 20u + 1u);
    EXPECT_EQ(log.values[0], 0);
    EXPECT_EQ(log.values[19], 47);  // 100 * 19 / 40
    EXPECT_EQ(log.values[20], 50);  // the smoothing pass
    EXPECT_EQ(log.values.back(), 100);
}

TEST_F(FrameComposer, UnreadableMapBytesKeepThePreviousPixel) {
    // A record that believes the map four times as tall as its file: every
    // pixel below the file's end repeats the last value read.
    ViewSettings r = plainRecord(PROJECTION_MAP, kW, 4 * kH);
    completeRecord(context, r);
    r.mapHeight = 4 * kH;
    setupView(r);
    Picture p = render(r);
    std::set<std::vector<int>> bottom;
    for (int y = 3 * kH; y < 4 * kH; ++y)
        for (int x = 0; x < kW; ++x) bottom.insert(p.at(x, y));
    EXPECT_EQ(bottom.size(), 1u);
}

TEST_F(FrameComposer, BadOutputSizesAreRefused) {
    ViewSettings r = plainRecord(PROJECTION_MAP, 0, 10);
    completeRecord(context, r);
    std::atomic<std::int32_t> abortFlag{0};
    EXPECT_EQ(renderFrame(context, folder.file("out.bmp").c_str(), r, &abortFlag), FRAME_CREATE);
    r.outputWidth = 60000;
    r.outputHeight = 60000;
    EXPECT_EQ(renderFrame(context, folder.file("out.bmp").c_str(), r, &abortFlag), FRAME_CREATE);
}

TEST(EaseTable, RisesFromZeroToOneAlongARaisedCosine) {
    EaseTable t;
    buildEaseTable(t);
    EXPECT_DOUBLE_EQ(t[0], 0.0);
    EXPECT_NEAR(t[128], 0.5, 1e-15);
    EXPECT_DOUBLE_EQ(t[256], 1.0);
    for (int i = 1; i <= 256; ++i) EXPECT_GT(t[i], t[i - 1]);
}

}  // namespace

namespace {

std::uint32_t fnv1a(const std::string& bytes) {
    std::uint32_t hash = 2166136261u;
    for (char c : bytes) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
    return hash;
}

// A day map with colour in every channel, scattered city lights and cloud
// bands, each "(10 km)".
void writeEveryLayerMap(const TempFolder& folder) {
    folder.write(
        "Test (10 km).map", colourMap(kW, kH, [](int x, int y) {
            return std::vector<std::uint8_t>{std::uint8_t(4 * x), std::uint8_t(8 * y), std::uint8_t(255 - 3 * x)};
        }));
    folder.write("Urban (10 km).map",
                 greyMap(kW, kH, 2, [](int x, int y) { return std::uint8_t((x * y) % 7 ? 0 : 200); }));
    folder.write("Clouds (10 km).map", greyMap(kW, kH, 3, [](int x, int y) { return std::uint8_t((x + 2 * y) * 5); }));
}

// One frame with every layer on, rendered on a thread of its own so that the
// C library generator starts from its seed: the same bytes on both targets.
TEST(FrameComposerTargets, EveryLayerGivesTheSamePixelsOnBothTargets) {
    TempFolder folder;
    const RenderContext context = testContext(folder.dir(), kEquinoxNoon + 5 * 3600);
    writeEveryLayerMap(folder);
    ViewSettings r = defaultOutputSettings(OUTPUT_SCREENSAVER);
    std::strcpy(r.mapName, "Test (10 km)");
    r.outputWidth = 160;
    r.outputHeight = 100;
    r.antiAliasing = 1;
    r.starDensity = 100;
    completeRecord(context, r);
    buildRandomTable(-1);
    randomCursor.store(0);
    int result = -1;
    std::thread render([&] {
        std::atomic<std::int32_t> abortFlag{0};
        result = renderFrame(context, folder.file("all.bmp").c_str(), r, &abortFlag);
    });
    render.join();
    ASSERT_EQ(result, 0);
    EXPECT_EQ(fnv1a(folder.read("all.bmp")), 4243725400u);
}

// Rows composed on several threads, stars painted afterwards in row order:
// every thread count gives the bytes of one thread, for a globe with stars
// and drifting clouds, a flat map and a flat map cut short (whose missing
// bytes repeat the last one read, which only one thread in order can do).
TEST(FrameComposerThreads, EveryThreadCountGivesTheSamePicture) {
    TempFolder folder;
    RenderContext context = testContext(folder.dir(), kEquinoxNoon + 5 * 3600);
    writeEveryLayerMap(folder);
    ViewSettings globe = defaultOutputSettings(OUTPUT_SCREENSAVER);
    std::strcpy(globe.mapName, "Test (10 km)");
    globe.outputWidth = 300;
    globe.outputHeight = 170;
    globe.starDensity = 100;
    completeRecord(context, globe);
    ViewSettings flat = plainRecord(PROJECTION_MAP, 123, 45);
    flat.clouds = 1;
    flat.urbanAreas = flat.nightLights = 60;
    completeRecord(context, flat);
    ViewSettings cutShort = plainRecord(PROJECTION_MAP, kW, 4 * kH);
    completeRecord(context, cutShort);
    cutShort.mapHeight = 4 * kH;
    setupView(cutShort);

    for (const ViewSettings* record : {&globe, &flat, &cutShort}) {
        std::string reference;
        for (int threads : {1, 2, 3, 8}) {
            context.threads = threads;
            buildRandomTable(-1);
            randomCursor.store(0);
            int result = -1;
            // A thread of its own, so that the C library generator starts from its seed.
            std::thread render([&] {
                std::atomic<std::int32_t> abortFlag{0};
                result = renderFrame(context, folder.file("threads.bmp").c_str(), *record, &abortFlag);
            });
            render.join();
            ASSERT_EQ(result, 0);
            std::string picture = folder.read("threads.bmp");
            if (threads == 1)
                reference = picture;
            else
                EXPECT_TRUE(picture == reference) << record->outputWidth << " wide, " << threads << " threads";
        }
    }
}

// The abort flag set while the first rows are under way (here by the
// progress report of the first row) stops every thread inside that band:
// no row reaches the file, no later progress is reported, the target stays.
TEST(FrameComposerThreads, AbortStopsEveryThreadInTheFirstBand) {
    TempFolder folder;
    folder.write("Test (10 km).map", colourMap(kW, kH, [](int, int) { return std::vector<std::uint8_t>{1, 2, 3}; }));
    folder.write("out.bmp", "old picture");
    for (int threads : {1, 4}) {
        RenderContext context = testContext(folder.dir());
        context.threads = threads;
        std::atomic<std::int32_t> abortFlag{0};
        struct Gate {
            std::atomic<std::int32_t>* abortFlag;
            std::vector<int> values;
            static void report(void* self, int percent) {
                Gate* gate = static_cast<Gate*>(self);
                gate->values.push_back(percent);
                gate->abortFlag->store(1);
            }
        } gate{&abortFlag, {}};
        ProgressSink sink{Gate::report, &gate};
        context.progress = &sink;
        ViewSettings r = plainRecord(PROJECTION_GLOBE, 400, 300);
        r.backgroundColour = 0xFFFFFF;  // every composed pixel has a byte that is not 0
        completeRecord(context, r);
        EXPECT_EQ(renderFrame(context, folder.file("out.bmp").c_str(), r, &abortFlag), 0);
        EXPECT_EQ(gate.values, (std::vector<int>{0, 100})) << threads;
        EXPECT_EQ(folder.read("out.bmp"), "old picture");
        std::string rows = folder.read("out.bmp.tmp").substr(kBmpHeaderSize);
        EXPECT_EQ(rows.find_first_not_of('\0'), std::string::npos) << threads;
    }
}

}  // namespace

// Records as a damaged registry value or preset holds them, rendered without
// the check that clamps them: nothing may index outside the ease or ramp
// tables or overflow (the sanitizer build stops at either), and a render
// that succeeds gives a whole picture.
TEST_F(FrameComposer, RecordsWithNumbersOutOfRangeStillRenderSafely) {
    struct Case {
        const char* what;
        std::function<void(ViewSettings&)> damage;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"NaN Sun latitude offset on a globe from the Sun",
         [=](ViewSettings& r) {
             r.projection = PROJECTION_GLOBE;
             r.viewMode = VIEW_FROM_SUN;
             r.sunLatitudeOffset = nan;
         }},
        {"infinite Sun longitude offset on a flat map",
         [=](ViewSettings& r) {
             r.viewMode = VIEW_FROM_SUN;
             r.sunLongitudeOffset = inf;
         }},
        {"Sun offsets of 1e308",
         [](ViewSettings& r) {
             r.projection = PROJECTION_GLOBE;
             r.viewMode = VIEW_FROM_SUN;
             r.sunLatitudeOffset = 1e308;
             r.sunLongitudeOffset = -1e308;
         }},
        {"transition widths of -2^31 and 2^31-1",
         [](ViewSettings& r) {
             r.transitionAtEquator = INT32_MIN;
             r.transitionAtPoles = INT32_MAX;
         }},
        {"transition widths of 2^31-1 and -2^31",
         [](ViewSettings& r) {
             r.transitionAtEquator = INT32_MAX;
             r.transitionAtPoles = INT32_MIN;
         }},
        {"NaN viewpoint and zoom",
         [=](ViewSettings& r) {
             r.viewpointX = nan;
             r.zoom = nan;
         }},
    };
    for (const Case& c : cases) {
        ViewSettings r = plainRecord(PROJECTION_MAP, 40, 20);
        r.nightView = 1;
        r.urbanAreas = 50;
        r.nightLights = 50;
        r.sunlightEffect = 50;
        c.damage(r);
        Picture p = render(r);
        EXPECT_EQ(p.width, 40) << c.what;
        EXPECT_EQ(p.height, 20) << c.what;
    }
}

// Only a plain name of a map in the program folder is opened, whatever the
// record holds; the render fails instead.
TEST_F(FrameComposer, AMapNameOutsideTheFolderIsNeverOpened) {
    ViewSettings r = plainRecord(PROJECTION_MAP, 30, 15);
    completeRecord(context, r);
    for (const char* name : {"./Test (10 km)", "../Test (10 km)", "sub/Test (10 km)"}) {
        std::strcpy(r.mapName, name);
        std::atomic<std::int32_t> abortFlag{0};
        EXPECT_EQ(renderFrame(context, folder.file("out.bmp").c_str(), r, &abortFlag), FRAME_DAY_MAP) << name;
        EXPECT_FALSE(platform::fileExists(folder.file("out.bmp").c_str())) << name;
    }
}

// A cloud or urban map cut short (a kill during its making) is left out like
// a missing one, so that no picture is composed from half a layer.
TEST_F(FrameComposer, ACutShortLayerMapIsLeftOut) {
    ViewSettings r = plainRecord(PROJECTION_MAP, kW, kH);
    r.clouds = 1;
    r.cloudOpacity = 100;
    Picture clear = render(r);
    std::string clouds = greyMap(kW, kH, 3, [](int, int) { return std::uint8_t(255); });
    folder.write("Clouds (10 km).map", clouds.substr(0, clouds.size() / 2));
    Picture cut = render(r);
    EXPECT_EQ(cut.bytes, clear.bytes);
    folder.write("Clouds (10 km).map", clouds);
    EXPECT_NE(render(r).bytes, clear.bytes);
}
