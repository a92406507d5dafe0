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
#include "common/stored_handle.h"
#include "common/win32_handles.h"
#include "globe/app/app_state.h"
#include "globe/app/cloud_wiring.h"
#include "globe/clouds/tests/composite_fixture.h"
#include "globe/engine/view_settings.h"
#include "globe/render/tests/render_fixture.h"
#include "resources/orbiscape_resource.h"
#include "testing/desktop_settings.h"
#include "testing/loopback_server.h"
#include "testing/program_runner.h"
#include "testing/temp_folder.h"

using namespace testing_support;

namespace {

constexpr UINT_PTR kSchedulerTimer = 4096;
constexpr int kCloudUpdateTicks = 300;

std::string windowsFile(const char* name) {
    char folder[MAX_PATH] = "";
    GetWindowsDirectoryA(folder, MAX_PATH);
    std::string path = folder;
    if (path.back() != '\\') path += '\\';
    return path + name;
}

std::uint64_t writeTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

void setWriteTimeMinutesAgo(const std::string& path, int minutes) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER ticks{{now.dwLowDateTime, now.dwHighDateTime}};
    ticks.QuadPart -= static_cast<ULONGLONG>(minutes) * 60 * 10000000;
    FILETIME then{ticks.LowPart, ticks.HighPart};
    ScopedHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file);
    ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &then));
}

// Day map only, the wallpaper on.
ViewSettings plainRecord(OutputIndex output, std::uint8_t active) {
    ViewSettings record = defaultOutputSettings(output);
    std::snprintf(record.mapName, sizeof record.mapName, "%s", "Test (1080 km)");
    record.active = active;
    record.interval = 10;
    record.nightView = 0;
    record.clouds = 0;
    record.cities = 0;
    record.background = 0;
    record.antiAliasing = 0;
    record.urbanAreas = 0;
    return record;
}

class CloudUpdateProcess : public ::testing::Test {
protected:
    void SetUp() override {
        desktop = DesktopSettings::capture();
        RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
        program = folder.file("Orbiscape.exe");
        ASSERT_TRUE(CopyFileA(windowsPathOf(ORBISCAPE_EXE).c_str(), program.c_str(), FALSE));
        auto colour = [](int x, int y) {
            return std::vector<std::uint8_t>{static_cast<std::uint8_t>(40 + x % 200), static_cast<std::uint8_t>(90 + y),
                                             160};
        };
        // Two day maps (a third name repeats a resolution) and the preview map.
        folder.write("Test (1080 km).map", render_testing::colourMap(320, 160, colour));
        folder.write("Other (2160 km).map", render_testing::colourMap(320, 160, colour));
        folder.write("Again (1080 km).map", render_testing::colourMap(320, 160, colour));
        folder.write("Test (144 km).map", render_testing::colourMap(300, 150, colour));
        module = windowsFile("Orbiscape.scr");
        placedModule = GetFileAttributesA(module.c_str()) == INVALID_FILE_ATTRIBUTES;
        if (placedModule) {
            ASSERT_TRUE(CopyFileA(windowsPathOf(ORBISCAPE_SCR).c_str(), module.c_str(), TRUE));
        }
    }
    void TearDown() override {
        if (running && running->running() && dialog) {
            PostMessageA(dialog, WM_COMMAND, IDM_QUIT, 0);
            running->waitForExit(20000);
        }
        running.reset();
        desktop.restore();
        RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
        if (placedModule) DeleteFileA(module.c_str());
    }

    void storeSettings(std::int32_t cloudsMode, const std::string& server) {
        ScopedRegKey key;
        ASSERT_TRUE(registry::createKey(kSettingsKey, kProductName, key.receive()));
        const ViewSettings wallpaper = plainRecord(OUTPUT_WALLPAPER, 1);
        const ViewSettings screenSaver = plainRecord(OUTPUT_SCREENSAVER, 0);
        registry::writeBinary(key.get(), "Options0", &wallpaper, sizeof wallpaper);
        registry::writeBinary(key.get(), "Options1", &screenSaver, sizeof screenSaver);
        const std::int32_t trayIcon = 0;
        registry::writeBinary(key.get(), "TrayIcon", &trayIcon, sizeof trayIcon);
        registry::writeBinary(key.get(), "CloudsMode", &cloudsMode, sizeof cloudsMode);
        registry::writeString(key.get(), kCloudServerValue, server.c_str());
    }

    void start() {
        running = std::make_unique<RunningProgram>(program, "-MINIMIZE", SW_SHOWMINNOACTIVE);
        ASSERT_TRUE(running->started());
        waitUntil(
            [&] {
                std::uint32_t stored = 0;
                ScopedRegKey key;
                if (!registry::openKeyForReading(kSettingsKey, key.receive()) ||
                    !registry::readExactBinary(key.get(), "Running", &stored, sizeof stored) || stored == 0)
                    return false;
                dialog = windowFromStoredHandle(stored);
                return IsWindow(dialog) != 0;
            },
            30000);
        ASSERT_TRUE(IsWindow(dialog)) << "no main dialog";
    }
    void tick(int count) {
        for (int i = 0; i < count; ++i) {
            DWORD_PTR result = 0;
            if (!SendMessageTimeoutA(dialog, WM_TIMER, kSchedulerTimer, 0, SMTO_NORMAL, 20000, &result))
                ADD_FAILURE() << "a tick was not handled within 20 s";
            ++ticks;
        }
    }
    std::string text(HWND window, int id) const {
        char buffer[300] = "";
        SendMessageA(GetDlgItem(window, id), WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
        return buffer;
    }
    HWND findOptionsDialog() const {
        for (HWND window = FindWindowA("#32770", "Options"); window;
             window = FindWindowExA(nullptr, window, "#32770", "Options")) {
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == running->processId()) return window;
        }
        return nullptr;
    }

    TempFolder folder;
    DesktopSettings desktop;
    std::string program;
    std::string module;
    bool placedModule = false;
    std::unique_ptr<RunningProgram> running;
    HWND dialog = nullptr;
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
    folder.write("Clouds.net", "the composite of an hour ago");
    setWriteTimeMinutesAgo(folder.file("Clouds.net"), 60);
    storeSettings(1, "127.0.0.1:" + std::to_string(server.port()));
    start();

    const std::string image = windowsFile("Orbiscape.bmp");
    std::uint64_t first = writeTime(image);
    ASSERT_TRUE(waitUntil([&] { return tick(1), writeTime(image) != first; }, 30000)) << "the start's own render";
    Sleep(500);
    tick(3);
    first = writeTime(image);
    EXPECT_EQ(folder.read("Clouds.net"), "the composite of an hour ago");
    EXPECT_FALSE(platform::fileExists(folder.file("Clouds (1080 km).map").c_str()));

    // Six hours and more later, the next five-minute step fetches it.
    setWriteTimeMinutesAgo(folder.file("Clouds.net"), 361);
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
                mapsBeforeImage = mapsBeforeImage && platform::fileExists(folder.file(name).c_str());
            return true;
        },
        60000))
        << "no new wallpaper image";
    EXPECT_LT(ticks, 600) << "the wallpaper's own ten-minute render came first";
    EXPECT_TRUE(mapsBeforeImage) << "the wallpaper was rendered before every cloud map was there";
    server.join();
    EXPECT_EQ(server.request(), "GET /data/comp/latest_cmoll.gif HTTP/1.0\r\n\r\n");
    EXPECT_EQ(folder.read("Clouds.net"), composite);
    EXPECT_EQ(folder.read("Clouds.dat"), composite);

    // The main dialog's "Options..." button: its dialog shows the download.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_OPTIONS_BUTTON, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_OPTIONS_BUTTON)));
    HWND options = nullptr;
    // Shown only once its controls are loaded.
    ASSERT_TRUE(
        waitUntil([&] { return (options = findOptionsDialog()) != nullptr && IsWindowVisible(options); }, 20000));
    EXPECT_NE(text(options, IDC_OPTIONS_LAST_DOWNLOAD), "n/a");
    EXPECT_EQ(SendMessageA(GetDlgItem(options, IDC_OPTIONS_AUTOMATIC_CLOUDS), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(options, IDC_OPTIONS_UPDATE_NOW)));
    PostMessageA(options, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(waitUntil([&] { return !IsWindow(options); }, 20000));
}
