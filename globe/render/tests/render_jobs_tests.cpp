/*
 * Runs real background renders of tiny maps and checks what they leave behind: result codes, flags
 * and BMP files. The fixture hands the render code a host tied to its own settings, folder and
 * progress sink. A typical test requests a job, waits for its busy flag to fall to 0 and then
 * reads the outcome. Tests that need a render caught midway shut the gate, which parks the render
 * thread in its progress report. The job flags are globals, so the fixture clears them before each
 * test and stops all jobs afterwards.
 */
#include "globe/render/render_jobs.h"

#include <gtest/gtest.h>

#include "globe/engine/random_table.h"
#include "globe/render/render_progress.h"
#include "globe/render/tests/render_fixture.h"
#include "platform/clock.h"
#include "platform/file.h"

using namespace render_testing;
using testing_support::TempFolder;

namespace {

// Holds a render at its first progress report until the test lets it go, so
// that the test knows a render is running.
struct Gate {
    std::atomic<std::int32_t> held{0};
    // Open from the start, so a test that doesn't shut the gate gets renders that run straight
    // through.
    std::atomic<int> open{1};
    static void report(void* context, int percent) {
        auto* gate = static_cast<Gate*>(context);
        if (percent == 100) return;
        // Stored before the wait: once a test reads 1 here with the gate shut, the render thread
        // stays in this function until the gate opens.
        gate->held.store(1);
        while (!gate->open.load()) platform::sleepMilliseconds(2);
    }
};

// Gives up after 2000 sleeps of 5 ms, about 10 seconds. The flag is read once more at the end, so
// a timeout returns false instead of hanging the test.
bool waitFor(const std::atomic<std::int32_t>& flag, std::int32_t value) {
    for (int i = 0; i < 2000 && flag.load() != value; ++i) platform::sleepMilliseconds(5);
    return flag.load() == value;
}

class RenderJobs : public ::testing::Test {
protected:
    void SetUp() override {
        buildRandomTable(-1);
        auto colour = [](int, int) { return std::vector<std::uint8_t>{50, 100, 200}; };
        folder.write("Test (10 km).map", colourMap(64, 32, colour));
        folder.write("Test (144 km).map", colourMap(30, 15, colour));
        host.programFolder = folder.dir();
        host.wallpaperImagePath = folder.file("Orbiscape.bmp");
        host.screenSaverImagePath = folder.file("OCScrsvr.bmp");
        host.outputWidth = 80;
        host.outputHeight = 60;
        // The render reads the fixture's own array, so a test can change outputs after SetUp
        // without handing over the host again.
        host.outputSettings = outputs;
        host.progress = &gateSink;
        for (int index : {0, 1}) {
            // The records carry no size of their own; the 80 x 60 the first test finds in the
            // wallpaper comes from the host.
            outputs[index] = plainRecord(index == 0 ? PROJECTION_MAP : PROJECTION_GLOBE, 0, 0);
            renderRequested[index] = 0;
        }
        for (int job = 0; job < JOB_COUNT; ++job) renderBusy[job] = 0, renderAbort[job] = 0, renderResult[job] = 0;
        wallpaperReady = 0;
        setRenderHost(host);
    }
    void TearDown() override {
        // Must come before the stop: a render parked in the gate cannot end while it is shut, and
        // it uses fixture members that are destroyed after this.
        gate.open = 1;
        stopAllRenderJobs(200);
    }
    bool exists(const std::string& path) { return platform::fileExists(path.c_str()); }

    TempFolder folder;
    Gate gate;
    ProgressSink gateSink{Gate::report, &gate};
    // What the user-interface thread owns, and the host that hands it over.
    ViewSettings outputs[OUTPUT_COUNT];
    RenderHost host;
};

TEST_F(RenderJobs, ScreenSaverFirstThenTheWallpaperOnTheNextCall) {
    // The 2 asks for both outputs and the 1 puts the screen saver first, so the wallpaper is
    // merely noted in renderRequested.
    EXPECT_EQ(requestRenderJobs(2, 1, false), 0);
    EXPECT_EQ(renderBusy[JOB_WALLPAPER].load(), 0);
    EXPECT_EQ(renderRequested[OUTPUT_WALLPAPER].load(), 1);
    // Waiting for 0 means something only if the flag was raised before the request returned;
    // otherwise the wait could end before the render began.
    ASSERT_TRUE(waitFor(renderBusy[JOB_SCREENSAVER], 0));
    EXPECT_EQ(renderResult[JOB_SCREENSAVER].load(), 0);
    EXPECT_TRUE(exists(host.screenSaverImagePath));
    EXPECT_FALSE(exists(host.wallpaperImagePath));

    EXPECT_EQ(requestRenderJobs(-1, -1, false), 0);  // the timer's call
    ASSERT_TRUE(waitFor(renderBusy[JOB_WALLPAPER], 0));
    EXPECT_TRUE(exists(host.wallpaperImagePath));
    EXPECT_EQ(wallpaperReady.load(), 1);
    Picture p;
    ASSERT_TRUE(p.load(folder.read("Orbiscape.bmp")));
    EXPECT_EQ(p.width, 80);
    EXPECT_EQ(p.height, 60);
}

TEST_F(RenderJobs, ARequestWhileAnOutputRendersWaitsForTheNextCall) {
    gate.open = 0;
    ASSERT_EQ(requestRenderJobs(0, 0, false), 0);
    ASSERT_TRUE(waitFor(gate.held, 1));
    EXPECT_EQ(requestRenderJobs(1, 1, false), 0);
    EXPECT_EQ(renderBusy[JOB_SCREENSAVER].load(), 0);
    EXPECT_EQ(renderRequested[OUTPUT_SCREENSAVER].load(), 1);
    gate.open = 1;
    ASSERT_TRUE(waitFor(renderBusy[JOB_WALLPAPER], 0));
    // Leaves time for a screen-saver render wrongly started by the ending wallpaper job to show
    // itself.
    platform::sleepMilliseconds(50);
    EXPECT_FALSE(exists(host.screenSaverImagePath));  // nobody started it
    EXPECT_EQ(requestRenderJobs(-1, -1, false), 0);
    ASSERT_TRUE(waitFor(renderBusy[JOB_SCREENSAVER], 0));
    EXPECT_TRUE(exists(host.screenSaverImagePath));
}

TEST_F(RenderJobs, AnInactiveOutputEndsAtOnceWithoutWriting) {
    outputs[OUTPUT_WALLPAPER].active = 0;
    // A leftover value no successful job reports, so the 0 below proves that the inactive job did
    // store its result.
    renderResult[JOB_WALLPAPER] = 99;
    ASSERT_EQ(requestRenderJobs(0, 0, false), 0);
    ASSERT_TRUE(waitFor(renderBusy[JOB_WALLPAPER], 0));
    EXPECT_EQ(renderResult[JOB_WALLPAPER].load(), 0);
    EXPECT_FALSE(exists(host.wallpaperImagePath));
    EXPECT_EQ(wallpaperReady.load(), 0);
}

TEST_F(RenderJobs, AbortDuringTheWallpaperKeepsTheOldImage) {
    folder.write("Orbiscape.bmp", "old wallpaper");
    gate.open = 0;
    ASSERT_EQ(requestRenderJobs(0, 0, false), 0);
    ASSERT_TRUE(waitFor(gate.held, 1));
    // Set while the render is parked, so the abort is certain to arrive midway. It counts as no
    // error: the result stays 0, but the old file and wallpaperReady are untouched.
    renderAbort[JOB_WALLPAPER] = 1;
    gate.open = 1;
    ASSERT_TRUE(waitFor(renderBusy[JOB_WALLPAPER], 0));
    EXPECT_EQ(renderResult[JOB_WALLPAPER].load(), 0);
    EXPECT_EQ(wallpaperReady.load(), 0);
    EXPECT_EQ(folder.read("Orbiscape.bmp"), "old wallpaper");
}

TEST_F(RenderJobs, WaitingStopsTheRunningRenderAndRequestsItAgain) {
    gate.open = 0;
    ASSERT_EQ(requestRenderJobs(0, 0, false), 0);
    ASSERT_TRUE(waitFor(gate.held, 1));
    // Opened before the next call, because that call waits for the running render and would
    // otherwise wait on a shut gate.
    gate.open = 1;
    EXPECT_EQ(requestRenderJobs(1, 0, true), 0);
    // The aborted wallpaper is wanted again and goes first; the screen saver waits.
    EXPECT_EQ(renderBusy[JOB_WALLPAPER].load() + renderRequested[OUTPUT_WALLPAPER].load(), 1);
    EXPECT_EQ(renderRequested[OUTPUT_SCREENSAVER].load(), 1);
}

TEST_F(RenderJobs, AMissingMapGives38) {
    std::strcpy(outputs[OUTPUT_WALLPAPER].mapName, "Gone (10 km)");
    ASSERT_EQ(requestRenderJobs(0, 0, false), 0);
    ASSERT_TRUE(waitFor(renderBusy[JOB_WALLPAPER], 0));
    EXPECT_EQ(renderResult[JOB_WALLPAPER].load(), RENDER_NO_MAP);
    EXPECT_EQ(wallpaperReady.load(), 0);
}

TEST_F(RenderJobs, RandomSizeKeepsTheAreaAspect) {
    ViewSettings r = plainRecord(PROJECTION_MAP, 80, 60);
    for (int i = 0; i < 200; ++i) {
        // Set afresh on each pass, as randomScreenArea changes the record in place and the next
        // pass would start from the last result.
        r.areaLeft = 0.1, r.areaTop = 0.2, r.areaRight = 0.6, r.areaBottom = 0.45;  // 0.5 x 0.25
        r.randomSize = 1;
        r.randomPosition = static_cast<std::uint8_t>(i % 2);
        randomScreenArea(r);
        double w = r.areaRight - r.areaLeft, h = r.areaBottom - r.areaTop;
        EXPECT_NEAR(w / h, 2.0, 1e-9);
        // The width may shrink to 0.1 or grow to the full 1.0. At an aspect of 2 the height is
        // then at most 0.5, so the width reaches its limit first.
        EXPECT_GE(w, 0.1 - 1e-12);
        EXPECT_LE(w, 1.0 + 1e-12);
        EXPECT_GE(r.areaLeft, -1e-12);
        EXPECT_LE(r.areaRight, 1 + 1e-12);
        EXPECT_GE(r.areaTop, -1e-12);
        EXPECT_LE(r.areaBottom, 1 + 1e-12);
    }
}

TEST_F(RenderJobs, FitToMapAspect) {
    struct Case {
        int mapW, mapH, outW, outH, wantW, wantH;
    };
    // The map is 2:1 in each case. 300 x 300 is limited by its width and gives 300 x 150; 400 x
    // 100 by its height and gives 200 x 100; 301 x 150 loses its one spare column.
    for (Case c : {Case{300, 150, 300, 300, 300, 150}, Case{300, 150, 400, 100, 200, 100},
                   Case{300, 150, 200, 100, 200, 100}, Case{300, 150, 301, 150, 300, 150}}) {
        ViewSettings r{};
        r.mapWidth = c.mapW, r.mapHeight = c.mapH, r.outputWidth = c.outW, r.outputHeight = c.outH;
        fitToMapAspect(r);
        EXPECT_EQ(r.outputWidth, c.wantW);
        EXPECT_EQ(r.outputHeight, c.wantH);
    }
}

TEST_F(RenderJobs, PreviewsRenderOnThePreviewMapAndRestartCleanly) {
    std::string loaded;
    // Only tells whether the preview file exists, so a job that reaches this step without having
    // written its picture gets the error 5.
    host.loadImageFile = [](RenderJob, const char* path) { return platform::fileExists(path) ? 0 : 5; };
    setRenderHost(host);
    EXPECT_EQ(startScreenPreview(), 0);
    EXPECT_EQ(startScreenPreview(), 0);  // stops the first, then starts again
    EXPECT_EQ(startMapPreview(), 0);
    ASSERT_TRUE(waitFor(renderBusy[JOB_SCREEN_PREVIEW], 0));
    ASSERT_TRUE(waitFor(renderBusy[JOB_MAP_PREVIEW], 0));
    EXPECT_EQ(renderResult[JOB_SCREEN_PREVIEW].load(), 0);
    EXPECT_EQ(renderResult[JOB_MAP_PREVIEW].load(), 0);
    Picture screen, map;
    ASSERT_TRUE(screen.load(folder.read("OCScrPrv.bmp")));
    EXPECT_EQ(screen.width, kScreenPreviewWidth);
    ASSERT_TRUE(map.load(folder.read("OCMapPrv.bmp")));
    EXPECT_EQ(map.width, 300);
    EXPECT_EQ(map.height, 150);

    // Checked without any wait: the picture is there and the busy flag down by the time the call
    // returns.
    EXPECT_EQ(renderCameraImage(), 0);
    EXPECT_TRUE(exists(folder.file("OCCamImg.bmp")));
    EXPECT_EQ(renderBusy[JOB_CAMERA_IMAGE].load(), 0);

    // Without the preview map the previews report 38.
    platform::deleteFile(folder.file("Test (144 km).map").c_str());
    // Starting still succeeds; the missing map shows up later, in the job's result.
    EXPECT_EQ(startMapPreview(), 0);
    ASSERT_TRUE(waitFor(renderBusy[JOB_MAP_PREVIEW], 0));
    EXPECT_EQ(renderResult[JOB_MAP_PREVIEW].load(), RENDER_NO_MAP);
}

}  // namespace
