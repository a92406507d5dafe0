// The render jobs as the program connects them: its paths and output size,
// the first requests at start-up, and waits that keep windows answering.

#include <windows.h>

#include <gtest/gtest.h>

#include "common/program_support.h"
#include "globe/app/app_state.h"
#include "globe/app/render_wiring.h"
#include "globe/engine/random_table.h"
#include "globe/render/render_jobs.h"
#include "globe/render/tests/render_fixture.h"

using namespace render_testing;

namespace {

// Shared between the render thread and the test thread, hence atomic. The gate starts open, so a
// test that never closes it is not held up.
std::atomic<std::int32_t> gateOpen{1};
std::atomic<std::int32_t> gateHeld{0};
// Runs on the thread that reports the progress. A report below 100 raises gateHeld and then blocks
// until the gate opens, which freezes a render half-way; a report of 100 returns at once and
// leaves gateHeld alone.
void holdAtFirstRow(void*, int percent) {
    if (percent == 100) return;
    gateHeld = 1;
    while (!gateOpen.load()) Sleep(2);
}
ProgressSink gate{holdAtFirstRow, nullptr};

constexpr UINT kOpenGate = WM_USER + 7;
// The gate opens here only when the posted message is dispatched, and that happens on the thread
// that created the window. An open gate therefore proves that this thread pumped messages while it
// waited.
LRESULT CALLBACK gateWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kOpenGate) {
        gateOpen = 1;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Polls for about ten seconds at the least (2000 rounds of 5 ms) and then reads the flag once
// more, so the result tells a timeout from success.
bool waitFor(const std::atomic<std::int32_t>& flag, std::int32_t value) {
    for (int i = 0; i < 2000 && flag.load() != value; ++i) Sleep(5);
    return flag.load() == value;
}

// Gives each test its own folder with one small map, a 96 by 54 output and no pending requests.
// The global app state and both program folders are saved first and put back afterwards, because
// the render code works on globals.
class RenderWiring : public ::testing::Test {
protected:
    void SetUp() override {
        saved = app;
        savedFolder = programSupport.programDir;
        savedDataFolder = programSupport.dataDir;
        buildRandomTable(-1);
        programSupport.programDir = folder.dir();
        programSupport.dataDir = folder.dir();
        auto colour = [](int, int) { return std::vector<std::uint8_t>{30, 60, 90}; };
        folder.write("Test (10 km).map", colourMap(64, 32, colour));
        app.wallpaperImagePath = folder.file("Orbiscape.bmp");
        app.screenSaverImagePath = folder.file("OCScrsvr.bmp");
        app.outputWidth = 96;
        app.outputHeight = 54;
        for (int index : {0, 1}) {
            app.outputSettings[index] = plainRecord(PROJECTION_MAP, 0, 0);
            renderRequested[index] = 0;
        }
        connectRenderJobs(&gate);
    }
    void TearDown() override {
        // The gate must open before the jobs are stopped: a test that failed early may have left a
        // render blocked in holdAtFirstRow, which could not end. The globals are restored only
        // after the stop, as a running job may still use them.
        gateOpen = 1;
        stopAllRenderJobs(100);
        app = saved;
        programSupport.programDir = savedFolder;
        programSupport.dataDir = savedDataFolder;
        setRenderHost(RenderHost{});
    }
    testing_support::TempFolder folder;
    AppState saved;
    std::string savedFolder;
    std::string savedDataFolder;
};

TEST_F(RenderWiring, FirstRequestsWaitForTheTimerThenRenderAtTheOutputSize) {
    queueRenderJobs(2);  // what the start-up asks for
    EXPECT_EQ(renderRequested[OUTPUT_WALLPAPER].load(), 1);
    EXPECT_EQ(renderRequested[OUTPUT_SCREENSAVER].load(), 1);
    EXPECT_EQ(renderBusy[JOB_WALLPAPER].load() + renderBusy[JOB_SCREENSAVER].load(), 0);

    // Two rounds of request and wait serve both outputs even when one call starts a single job.
    for (int call = 0; call < 2; ++call) {
        EXPECT_EQ(requestRenderJobs(-1, -1, false), 0);  // what the timer calls
        ASSERT_TRUE(waitFor(renderBusy[JOB_WALLPAPER], 0));
        ASSERT_TRUE(waitFor(renderBusy[JOB_SCREENSAVER], 0));
    }
    EXPECT_EQ(renderResult[JOB_WALLPAPER].load(), 0);
    EXPECT_EQ(renderResult[JOB_SCREENSAVER].load(), 0);
    // The exchange reads the flag and clears it in one step, so it does not stay set for a later
    // test.
    EXPECT_EQ(wallpaperReady.exchange(0), 1);
    Picture wallpaper;
    ASSERT_TRUE(wallpaper.load(folder.read("Orbiscape.bmp")));
    EXPECT_EQ(wallpaper.width, 96);
    EXPECT_EQ(wallpaper.height, 54);
    EXPECT_TRUE(platform::fileExists(app.screenSaverImagePath.c_str()));
}

TEST_F(RenderWiring, AWaitingRequestKeepsWindowsAnswering) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = gateWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "OrbiscapeGateTest";
    RegisterClassA(&windowClass);
    HWND window =
        CreateWindowA("OrbiscapeGateTest", "", 0, 0, 0, 0, 0, nullptr, nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);

    // A text that no render could produce, so any overwriting by the aborted job shows.
    folder.write("Orbiscape.bmp", "old wallpaper");
    gateOpen = 0;
    gateHeld = 0;
    ASSERT_EQ(requestRenderJobs(0, 0, false), 0);
    // Waiting for gateHeld makes sure that the wallpaper render is really in progress, and not
    // merely requested, when the second request comes.
    ASSERT_TRUE(waitFor(gateHeld, 1));
    // Only the message pump of the wait can open the gate; without it the
    // wait would run out its 100 rounds with the render still busy.
    PostMessageA(window, kOpenGate, 0, 0);
    EXPECT_EQ(requestRenderJobs(1, 1, true), 0);
    EXPECT_EQ(gateOpen.load(), 1);
    // The aborted wallpaper left the old image and is wanted again; the
    // screen saver, first now, was started.
    EXPECT_EQ(folder.read("Orbiscape.bmp"), "old wallpaper");
    EXPECT_EQ(renderRequested[OUTPUT_WALLPAPER].load(), 1);
    ASSERT_TRUE(waitFor(renderBusy[JOB_SCREENSAVER], 0));
    EXPECT_TRUE(platform::fileExists(app.screenSaverImagePath.c_str()));
    DestroyWindow(window);
}

}  // namespace
