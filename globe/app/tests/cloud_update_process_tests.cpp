// The real Orbiscape.exe fetching its clouds from a server on 127.0.0.1 that
// the "CloudServer" value names: the five-minute step of the scheduler
// (WM_TIMER 4096 sent 300 times) finds the composite stale, downloads it,
// rebuilds the cloud map of every resolution in the map list and has the
// wallpaper rendered again; the options dialog then shows the download.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/registry.h"
#include "common/win32_handles.h"
#include "globe/app/cloud_wiring.h"
#include "globe/app/tests/orbiscape_process_harness.h"
#include "globe/clouds/tests/composite_fixture.h"
#include "testing/loopback_server.h"

using namespace testing_support;
using namespace orbiscape_process;

namespace {

constexpr int kCloudUpdateTicks = 300;

// Day map only, the wallpaper on.
ViewSettings plainRecord(OutputIndex output, std::uint8_t active) {
    ViewSettings record = orbiscape_process::plainRecord(output, active, "Test (1080 km)");
    record.interval = 10;
    return record;
}

class CloudUpdateProcess : public InstalledProgram {
protected:
    void SetUp() override {
        InstalledProgram::SetUp();
        if (HasFatalFailure()) return;
        // Two day maps (a third name repeats a resolution) and the preview map.
        writeDayMap("Test (1080 km).map", 320, 160);
        writeDayMap("Other (2160 km).map", 320, 160);
        writeDayMap("Again (1080 km).map", 320, 160);
        writeDayMap("Test (144 km).map", 300, 150);
    }

    void storeSettings(std::int32_t cloudsMode, const std::string& server) {
        storeRecords(plainRecord(OUTPUT_WALLPAPER, 1), plainRecord(OUTPUT_SCREENSAVER, 0));
        ScopedRegKey key;
        ASSERT_TRUE(registry::createKey(kSettingsKey, kProductName, key.receive()));
        registry::writeBinary(key.get(), "CloudsMode", &cloudsMode, sizeof cloudsMode);
        registry::writeString(key.get(), kCloudServerValue, server.c_str());
    }

    void start() { InstalledProgram::start("-MINIMIZE", SW_SHOWMINNOACTIVE); }
    void tick(int count) {
        for (int i = 0; i < count; ++i) {
            DWORD_PTR result = 0;
            if (!SendMessageTimeoutA(dialog, WM_TIMER, kSchedulerTimer, 0, SMTO_NORMAL, 20000, &result))
                ADD_FAILURE() << "a tick was not handled within 20 s";
            ++ticks;
        }
    }
    HWND findOptionsDialog() const { return processDialog(running->processId(), "Options"); }

    int ticks = 0;
};

}  // namespace

TEST_F(CloudUpdateProcess, AStaleCompositeIsFetchedTheMapsRebuiltAndTheWallpaperRenderedAgain) {
    const std::string composite = cloud_testing::standardComposite().gif();
    LoopbackServer server;
    ServerScript answer;
    answer.chunks = {"HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(composite.size()) + "\r\n\r\n", composite};
    answer.pauseMs = 50;
    ASSERT_TRUE(server.start(0, answer)) << server.error();
    // A fresh composite: the start's own run has nothing to fetch.
    data.write("Clouds.net", "the composite of an hour ago");
    setWriteTimeMinutesAgo(data.file("Clouds.net"), 60);
    storeSettings(1, "127.0.0.1:" + std::to_string(server.port()));
    start();

    const std::string image = data.file("Orbiscape.bmp");
    std::uint64_t first = writeTime(image);
    ASSERT_TRUE(waitUntil([&] { return tick(1), writeTime(image) != first; }, 30000)) << "the start's own render";
    Sleep(500);
    tick(3);
    first = writeTime(image);
    EXPECT_EQ(data.read("Clouds.net"), "the composite of an hour ago");
    EXPECT_FALSE(platform::fileExists(data.file("Clouds (1080 km).map").c_str()));

    // Six hours and more later, the next five-minute step fetches it.
    setWriteTimeMinutesAgo(data.file("Clouds.net"), 361);
    tick(kCloudUpdateTicks - ticks % kCloudUpdateTicks);
    const std::vector<std::string> cloudMaps = {"Clouds (1080 km).map", "Clouds (2160 km).map", "Clouds (0 km).map",
                                                "Clouds (144 km).map"};
    bool mapsBeforeImage = false;
    ASSERT_TRUE(waitUntil(
        [&] {
            tick(1);
            if (writeTime(image) == first) return false;
            mapsBeforeImage = true;
            for (const std::string& name : cloudMaps)
                mapsBeforeImage = mapsBeforeImage && platform::fileExists(data.file(name).c_str());
            return true;
        },
        60000))
        << "no new wallpaper image";
    EXPECT_LT(ticks, 600) << "the wallpaper's own ten-minute render came first";
    EXPECT_TRUE(mapsBeforeImage) << "the wallpaper was rendered before every cloud map was there";
    server.join();
    EXPECT_EQ(server.request().rfind("GET /data/comp/latest_cmoll.gif HTTP/1.1\r\n", 0), 0u) << server.request();
    EXPECT_EQ(data.read("Clouds.net"), composite);
    EXPECT_EQ(data.read("Clouds.dat"), composite);

    // The main dialog's "Options..." button: its dialog shows the download.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_OPTIONS_BUTTON, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_OPTIONS_BUTTON)));
    HWND options = nullptr;
    // Shown only once its controls are loaded.
    ASSERT_TRUE(
        waitUntil([&] { return (options = findOptionsDialog()) != nullptr && IsWindowVisible(options); }, 20000));
    EXPECT_NE(controlText(options, IDC_OPTIONS_LAST_DOWNLOAD), "n/a");
    EXPECT_EQ(SendMessageA(GetDlgItem(options, IDC_OPTIONS_AUTOMATIC_CLOUDS), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(options, IDC_OPTIONS_UPDATE_NOW)));
    PostMessageA(options, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(waitUntil([&] { return !IsWindow(options); }, 20000));
}
