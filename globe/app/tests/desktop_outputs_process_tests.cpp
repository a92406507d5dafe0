// The real Orbiscape.exe hands its outputs to Wine's desktop at start and
// gives the user's own wallpaper and screen saver back when it quits.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/registry.h"
#include "common/stored_handle.h"
#include "common/win32_handles.h"
#include "globe/app/app_state.h"
#include "globe/engine/view_settings.h"
#include "globe/render/tests/render_fixture.h"
#include "resources/orbiscape_resource.h"
#include "testing/bmp_writer.h"
#include "testing/desktop_settings.h"
#include "testing/program_runner.h"
#include "testing/temp_folder.h"

using namespace testing_support;

namespace {

constexpr char kUserWallpaper[] = "C:\\users\\Public\\mine.bmp";
constexpr char kUserScreenSaver[] = "C:\\windows\\system32\\user.scr";

std::string windowsFile(const char* name) {
    char folder[MAX_PATH] = "";
    GetWindowsDirectoryA(folder, MAX_PATH);
    std::string path = folder;
    if (path.back() != '\\') path += '\\';
    return path + name;
}

std::string shortPath(const std::string& path) {
    char result[MAX_PATH] = "";
    DWORD length = GetShortPathNameA(path.c_str(), result, MAX_PATH);
    return (length > 0 && length < MAX_PATH) ? result : path;
}

std::string programString(const char* name) {
    ScopedRegKey key;
    char text[MAX_PATH] = "";
    if (registry::openKeyForReading(kSettingsKey, key.receive()))
        registry::readString(key.get(), name, text, sizeof text);
    return text;
}

std::uint32_t programNumber(const char* name) {
    ScopedRegKey key;
    std::uint32_t value = 0;
    if (registry::openKeyForReading(kSettingsKey, key.receive()))
        registry::readExactBinary(key.get(), name, &value, sizeof value);
    return value;
}

void storeRecords(std::uint8_t wallpaperActive, std::uint8_t screenSaverActive, std::int32_t interval) {
    ViewSettings wallpaper = defaultOutputSettings(OUTPUT_WALLPAPER);
    ViewSettings screenSaver = defaultOutputSettings(OUTPUT_SCREENSAVER);
    wallpaper.active = wallpaperActive;
    screenSaver.active = screenSaverActive;
    screenSaver.interval = interval;
    ScopedRegKey key;
    ASSERT_TRUE(registry::createKey(kSettingsKey, kProductName, key.receive()));
    registry::writeBinary(key.get(), "Options0", &wallpaper, sizeof wallpaper);
    registry::writeBinary(key.get(), "Options1", &screenSaver, sizeof screenSaver);
}

// The settings as a program started now sees them: this process's own
// SystemParametersInfo answers may be older.
DesktopSettings seenByAProgram() {
    return DesktopSettings::parse(outputOf(windowsPathOf(DESKTOP_PROBE_EXE)));
}

HWND waitForMainDialog() {
    HWND dialog = nullptr;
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
    return dialog;
}

class DesktopHandOver : public ::testing::Test {
protected:
    void SetUp() override {
        desktop = DesktopSettings::capture();
        RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
        program = folder.file("Orbiscape.exe");
        ASSERT_TRUE(CopyFileA(windowsPathOf(ORBISCAPE_EXE).c_str(), program.c_str(), FALSE));
        // The default records' map and its preview map, so that the dialog
        // finds a complete installation.
        auto grey = [](int, int) { return std::vector<std::uint8_t>{100, 110, 120}; };
        folder.write("Photographic (10 km).map", render_testing::colourMap(320, 160, grey));
        folder.write("Photographic (144 km).map", render_testing::colourMap(300, 150, grey));
        // The module where an installer puts it, so that it has a short path.
        module = windowsFile("Orbiscape.scr");
        placedModule = GetFileAttributesA(module.c_str()) == INVALID_FILE_ATTRIBUTES;
        if (placedModule) {
            ASSERT_TRUE(CopyFileA(windowsPathOf(ORBISCAPE_SCR).c_str(), module.c_str(), TRUE));
        }
        ASSERT_TRUE(CreateDirectoryA("C:\\users\\Public", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        std::string picture = solidBmp(8, 6, {90, 60, 30});
        HANDLE file = CreateFileA(kUserWallpaper, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, picture.data(), static_cast<DWORD>(picture.size()), &written, nullptr);
        CloseHandle(file);

        chooseWallpaper(kUserWallpaper);
        chooseScreenSaver(kUserScreenSaver, 540);
    }
    void TearDown() override {
        desktop.restore();
        RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
        DeleteFileA(kUserWallpaper);
        if (placedModule) DeleteFileA(module.c_str());
    }
    static void quit(HWND dialog, RunningProgram& running) {
        PostMessageA(dialog, WM_COMMAND, IDM_QUIT, 0);
        ASSERT_TRUE(running.waitForExit(20000)) << "the program did not end after IDM_QUIT";
    }

    TempFolder folder;
    DesktopSettings desktop;
    std::string program;
    std::string module;
    bool placedModule = false;
};

}  // namespace

TEST_F(DesktopHandOver, TheProgramInstallsItsOutputsAndGivesTheUsersBackWhenItQuits) {
    storeRecords(1, 1, 7);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run == 1 ? "first run" : "started again");
        RunningProgram running(program, "-MINIMIZE");
        HWND dialog = waitForMainDialog();
        ASSERT_NE(dialog, nullptr);

        DesktopSettings installed = seenByAProgram();
        EXPECT_EQ(installed.wallpaper, windowsFile("Orbiscape.bmp"));
        EXPECT_EQ(programString("BackupWPPath"), kUserWallpaper);
        EXPECT_EQ(installed.screenSaver, shortPath(module));
        EXPECT_NE(installed.screenSaver, module) << "the short form of the module's path";
        EXPECT_EQ(installed.timeout, 7u * 60);
        EXPECT_TRUE(installed.screenSaverOn);
        EXPECT_EQ(programString("BackupSSPath"), kUserScreenSaver);
        EXPECT_EQ(programNumber("BackupSSTimeout"), 540u);
        EXPECT_EQ(programString("ProgramFolder"), folder.dir()) << "where the screen saver finds the program";

        quit(dialog, running);
        DesktopSettings restored = seenByAProgram();
        EXPECT_EQ(restored.wallpaper, kUserWallpaper);
        EXPECT_EQ(restored.screenSaver, kUserScreenSaver);
        EXPECT_EQ(restored.timeout, 540u);
        EXPECT_TRUE(restored.screenSaverOn);
    }
}

TEST_F(DesktopHandOver, InactiveOutputsLeaveTheDesktopAsItWas) {
    storeRecords(0, 0, 7);
    DesktopSettings before = seenByAProgram();
    ASSERT_EQ(before.wallpaper, kUserWallpaper);
    RunningProgram running(program, "-MINIMIZE");
    HWND dialog = waitForMainDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(seenByAProgram() == before) << "at start";
    EXPECT_EQ(programString("BackupWPPath"), kUserWallpaper) << "the checks still note the user's choice";
    quit(dialog, running);
    EXPECT_TRUE(seenByAProgram() == before) << "at exit";
}
