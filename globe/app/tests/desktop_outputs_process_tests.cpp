// The real Orbiscape.exe hands its outputs to Wine's desktop at start and
// gives the user's own wallpaper and screen saver back when it quits.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/registry.h"
#include "common/win32_handles.h"
#include "globe/app/tests/orbiscape_process_harness.h"
#include "globe/render/tests/render_fixture.h"
#include "testing/bmp_writer.h"

using namespace testing_support;
using namespace orbiscape_process;

namespace {

// Checks the hand-over from outside: both tests store two output records, start the program and
// compare the desktop with what the user had chosen before. SetUp plays the user by choosing a
// wallpaper and a screen saver, so that the program finds foreign ones to back up. The desktop is
// read through seenByAProgram and the backups through the program's registry key, because the test
// shares no memory with the program. Records must be stored before the program starts, and quit
// must have returned before the restored desktop is read.
constexpr char kUserWallpaper[] = "C:\\users\\Public\\mine.bmp";
constexpr char kUserScreenSaver[] = "C:\\windows\\system32\\user.scr";

// GetShortPathNameA returns 0 on failure and the needed size, at least MAX_PATH here, when the
// buffer is too small; both fall back to the path as given.
std::string shortPath(const std::string& path) {
    char result[MAX_PATH] = "";
    DWORD length = GetShortPathNameA(path.c_str(), result, MAX_PATH);
    return (length > 0 && length < MAX_PATH) ? result : path;
}

// A missing key gives an empty string, so a comparison with an expected path then fails instead of
// stopping the test.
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

// The interval goes into the screen saver's record only and counts minutes: 7 is expected back as
// a timeout of 420 seconds. The records are written as raw structure bytes.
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

class DesktopHandOver : public InstalledProgram {
protected:
    void SetUp() override {
        InstalledProgram::SetUp();
        if (HasFatalFailure()) return;
        // The default records' map and its preview map, so that the dialog
        // finds a complete installation.
        auto grey = [](int, int) { return std::vector<std::uint8_t>{100, 110, 120}; };
        data.write("Photographic (10 km).map", render_testing::colourMap(320, 160, grey));
        data.write("Photographic (144 km).map", render_testing::colourMap(300, 150, grey));
        // The folder may be left from an earlier test, so an existing one is as good as a new one.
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
        InstalledProgram::TearDown();
        DeleteFileA(kUserWallpaper);
    }
    // The ASSERT leaves only this helper, so a caller goes on after a program that did not end.
    // IDM_QUIT is posted, which returns at once and leaves the waiting to waitForExit.
    static void quit(HWND dialog, RunningProgram& running) {
        PostMessageA(dialog, WM_COMMAND, IDM_QUIT, 0);
        ASSERT_TRUE(running.waitForExit(20000)) << "the program did not end after IDM_QUIT";
    }
};

}  // namespace

TEST_F(DesktopHandOver, TheProgramInstallsItsOutputsAndGivesTheUsersBackWhenItQuits) {
    storeRecords(1, 1, 7);
    // The second run starts from the desktop the first one restored, so it fails if the first left
    // the program's own paths behind as the user's choice.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run == 1 ? "first run" : "started again");
        RunningProgram running(program, "-MINIMIZE");
        HWND dialog = waitForInstanceWindow(kSettingsKey);
        ASSERT_NE(dialog, nullptr);

        DesktopSettings installed = seenByAProgram();
        EXPECT_EQ(installed.wallpaper, data.file("Orbiscape.bmp"));
        EXPECT_EQ(programString("BackupWPPath"), kUserWallpaper);
        EXPECT_EQ(installed.screenSaver, shortPath(module));
        EXPECT_NE(installed.screenSaver, module) << "the short form of the module's path";
        EXPECT_EQ(installed.timeout, 7u * 60);
        EXPECT_TRUE(installed.screenSaverOn);
        EXPECT_EQ(programString("BackupSSPath"), kUserScreenSaver);
        EXPECT_EQ(programNumber("BackupSSTimeout"), 540u);
        EXPECT_EQ(programString("ProgramFolder"), folder.dir()) << "where the screen saver finds the program";
        EXPECT_EQ(programString("DataFolder"), data.dir()) << "where the screen saver finds the picture";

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
    // Taken before the start, so that both later comparisons are with the user's own desktop and
    // not with one the program has touched.
    DesktopSettings before = seenByAProgram();
    ASSERT_EQ(before.wallpaper, kUserWallpaper);
    RunningProgram running(program, "-MINIMIZE");
    HWND dialog = waitForInstanceWindow(kSettingsKey);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(seenByAProgram() == before) << "at start";
    EXPECT_EQ(programString("BackupWPPath"), kUserWallpaper) << "the checks still note the user's choice";
    quit(dialog, running);
    EXPECT_TRUE(seenByAProgram() == before) << "at exit";
}
