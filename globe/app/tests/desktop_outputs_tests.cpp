// The wallpaper and screen-saver hand-over against Wine's real settings:
// SYSTEM.INI, WIN.INI (the desktop key), SystemParametersInfo and the program
// key's backups. Every test puts the prefix's settings back afterwards.

#include "globe/app/desktop_outputs.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "common/registry.h"
#include "common/win32_handles.h"
#include "globe/app/app_state.h"
#include "globe/engine/view_settings.h"
#include "globe/screensaver/interface/saver_interface.h"
#include "testing/bmp_writer.h"
#include "testing/desktop_settings.h"
#include "testing/temp_folder.h"

using namespace testing_support;

namespace {

// Calls the hand-over functions directly in the test process and compares the system's settings,
// the desktop key and the program key's backups with the expected state. The fixture saves the
// global app state and the desktop, deletes the program key and plays a user who chose a wallpaper
// and a screen saver. The two IsOurs checks are more than questions: they note a foreign choice as
// the backup that switching an output off later puts back. The flag wallpaperApplied links
// installing and restoring, so it is cleared before and after each test.
std::string shortPath(const std::string& path) {
    char result[MAX_PATH] = "";
    DWORD length = GetShortPathNameA(path.c_str(), result, MAX_PATH);
    return (length > 0 && length < MAX_PATH) ? result : path;
}

std::string upper(std::string text) {
    CharUpperBuffA(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

std::optional<std::string> programString(const char* name) {
    ScopedRegKey key;
    if (!registry::openKeyForReading(kSettingsKey, key.receive())) return std::nullopt;
    char text[MAX_PATH] = "";
    if (!registry::readString(key.get(), name, text, sizeof text)) return std::nullopt;
    return std::string(text);
}

// nullopt stands for a missing key, a missing value, another registry type and data longer than
// four bytes, which RegQueryValueExA refuses with ERROR_MORE_DATA.
std::optional<DWORD> programDword(const char* name) {
    ScopedRegKey key;
    if (!registry::openKeyForReading(kSettingsKey, key.receive())) return std::nullopt;
    DWORD value = 0, size = sizeof value, type = 0;
    if (RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return std::nullopt;
    return value;
}

// Creates the key when it is missing, since SetUp deletes it. For REG_SZ the size has to include
// the terminating zero, as in 11 for the ten characters of C:\old.scr.
void storeProgramValue(const char* name, DWORD type, const void* bytes, DWORD size) {
    ScopedRegKey key;
    ASSERT_TRUE(registry::createKey(kSettingsKey, kProductName, key.receive()));
    ASSERT_EQ(RegSetValueExA(key.get(), name, 0, type, static_cast<const BYTE*>(bytes), size), ERROR_SUCCESS);
}

class DesktopOutputs : public ::testing::Test {
protected:
    void SetUp() override {
        // app is a global that the functions under test read and change, so the whole state is
        // copied here and assigned back in TearDown.
        savedApp = app;
        savedDesktop = DesktopSettings::capture();
        // Without the key there is no backup from an earlier test, so one found later was written
        // by the test itself or by the code it calls.
        RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
        wallpaperApplied = false;
        app.options.multiMon = 0;

        // Files with long names, so that their short forms differ.
        folder.write("Orbiscape.bmp", solidBmp(4, 3, {10, 20, 30}));
        folder.write("Orbiscape.scr", "module");
        folder.write("My own wallpaper.bmp", solidBmp(4, 3, {200, 100, 0}));
        app.wallpaperImagePath = folder.file("Orbiscape.bmp");
        app.screenSaverFilePath = shortPath(folder.file("Orbiscape.scr"));
        userWallpaper = folder.file("My own wallpaper.bmp");
        app.outputSettings[OUTPUT_WALLPAPER].active = 1;
        app.outputSettings[OUTPUT_SCREENSAVER].active = 1;
        app.outputSettings[OUTPUT_SCREENSAVER].interval = 7;

        chooseWallpaper(userWallpaper);
        chooseScreenSaver("C:\\windows\\system32\\user.scr", 540);
    }
    void TearDown() override {
        savedDesktop.restore();
        RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
        app = savedApp;
        wallpaperApplied = false;
    }

    TempFolder folder;
    std::string userWallpaper;
    AppState savedApp;
    DesktopSettings savedDesktop;
};

}  // namespace

TEST_F(DesktopOutputs, AForeignScreenSaverIsBackedUpAndOursIsRecognisedInAnyCase) {
    // The check itself writes BackupSSPath and BackupSSTimeout, because the installed screen saver
    // is foreign. The backups asserted next have no other source, as SetUp deleted the key.
    EXPECT_FALSE(screenSaverIsOurs());
    EXPECT_EQ(programString("BackupSSPath"), "C:\\windows\\system32\\user.scr");
    EXPECT_EQ(programDword("BackupSSTimeout"), 540u);
    EXPECT_EQ(app.outputSettings[OUTPUT_SCREENSAVER].interval, 7) << "a foreign timeout leaves the record alone";

    // Once ours is installed, its timeout flows back into the record in minutes: 1200 / 60 is 20,
    // 659 / 60 is cut to 10, and 30 / 60 would be 0 and is raised to 1.
    struct Case {
        std::string installed;
        UINT seconds;
        std::int32_t interval;
    } cases[] = {
        {app.screenSaverFilePath, 1200, 20},
        {upper(app.screenSaverFilePath), 659, 10},  // whole minutes
        {app.screenSaverFilePath, 30, 1},           // never below the page's one minute
    };
    for (const Case& c : cases) {
        chooseScreenSaver(c.installed, c.seconds);
        EXPECT_TRUE(screenSaverIsOurs()) << c.installed;
        EXPECT_EQ(app.outputSettings[OUTPUT_SCREENSAVER].interval, c.interval) << c.seconds;
        EXPECT_EQ(programString("BackupSSPath"), "C:\\windows\\system32\\user.scr") << "ours is never the backup";
    }
}

TEST_F(DesktopOutputs, TheScreenSaverIsInstalledAndTheUsersComesBack) {
    chooseScreenSaver("C:\\windows\\system32\\user.scr", 540, false);
    ASSERT_FALSE(screenSaverIsOurs());
    applyScreenSaverMode(true);
    EXPECT_EQ(systemScreenSaver(), app.screenSaverFilePath);
    EXPECT_EQ(screenSaverTimeout(), 7u * 60);
    EXPECT_TRUE(screenSaverSwitchedOn());

    applyScreenSaverMode(false);
    EXPECT_EQ(systemScreenSaver(), "C:\\windows\\system32\\user.scr");
    EXPECT_EQ(screenSaverTimeout(), 540u);
    EXPECT_TRUE(screenSaverSwitchedOn()) << "the restore always switches the screen saver on";
}

TEST_F(DesktopOutputs, SwitchingOffLeavesAnotherScreenSaverAlone) {
    // An older backup is in place, so the test can tell that it is neither restored over the
    // user's newer choice nor kept.
    storeProgramValue("BackupSSPath", REG_SZ, "C:\\old.scr", 11);
    chooseScreenSaver("C:\\windows\\system32\\other.scr", 360);
    applyScreenSaverMode(false);
    EXPECT_EQ(systemScreenSaver(), "C:\\windows\\system32\\other.scr");
    EXPECT_EQ(screenSaverTimeout(), 360u);
    EXPECT_EQ(programString("BackupSSPath"), "C:\\windows\\system32\\other.scr") << "the check backs it up";
}

TEST_F(DesktopOutputs, WithoutABackupTheRestoreLeavesNoScreenSaver) {
    applyScreenSaverMode(true);
    // Deleting the whole key after the install takes the backup away, so the restore has no path
    // and ends with an empty screen saver setting instead of leaving ours in place.
    RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
    applyScreenSaverMode(false);
    EXPECT_EQ(systemScreenSaver(), "");
}

TEST_F(DesktopOutputs, ABackupThatIsNoPlainPathIsNotWrittenBack) {
    // A line break would put lines of its own into SYSTEM.INI.
    const char injected[] = "C:\\a.scr\r\n[boot]\r\nshell=evil.exe";
    applyScreenSaverMode(true);
    storeProgramValue("BackupSSPath", REG_SZ, injected, sizeof injected);
    // The timeout is restored independently of the path: the refused path gives an empty setting,
    // while the 600 seconds still reach the system.
    std::uint32_t seconds = 600;
    storeProgramValue("BackupSSTimeout", REG_DWORD, &seconds, sizeof seconds);
    applyScreenSaverMode(false);
    EXPECT_EQ(systemScreenSaver(), "");
    EXPECT_EQ(screenSaverTimeout(), 600u);
    char shell[MAX_PATH] = "";
    GetPrivateProfileStringA("boot", "shell", "", shell, MAX_PATH, "SYSTEM.INI");
    EXPECT_STRNE(shell, "evil.exe");

    // 3 + 400 + 4 characters make 407, more than MAX_PATH (260) allows, so this backup is refused
    // for its length alone.
    std::string overlong = "C:\\" + std::string(400, 'x') + ".bmp";
    applyWallpaperMode(true);
    storeProgramValue("BackupWPPath", REG_SZ, overlong.c_str(), static_cast<DWORD>(overlong.size() + 1));
    applyWallpaperMode(false);
    EXPECT_EQ(systemWallpaper(), "");
}

TEST_F(DesktopOutputs, TheWallpaperIsOursByItsShortOrLongPathInAnyCase) {
    EXPECT_FALSE(wallpaperIsOurs());
    EXPECT_EQ(programString("BackupWPPath"), userWallpaper);
    // Each round installs our picture under another spelling. The backup must still name the
    // user's file, or a later restore would put our own picture back as the user's.
    for (const std::string& installed :
         {app.wallpaperImagePath, shortPath(app.wallpaperImagePath), upper(app.wallpaperImagePath)}) {
        chooseWallpaper(installed);
        EXPECT_TRUE(wallpaperIsOurs()) << installed;
        EXPECT_EQ(programString("BackupWPPath"), userWallpaper) << "ours is never the backup";
    }
}

TEST_F(DesktopOutputs, TheWallpaperIsInstalledAndTheUsersComesBack) {
    ASSERT_FALSE(wallpaperIsOurs());
    // 0 is the success result. The install also turns wallpaperApplied true; with the flag false,
    // restoreUserOutputs leaves even our own wallpaper alone, as a later test checks.
    EXPECT_EQ(applyWallpaperMode(true), 0);
    EXPECT_TRUE(wallpaperApplied);
    EXPECT_EQ(systemWallpaper(), app.wallpaperImagePath);
    EXPECT_EQ(desktopValue("Wallpaper"), app.wallpaperImagePath);
    EXPECT_TRUE(wallpaperIsOurs());

    EXPECT_EQ(applyWallpaperMode(false), 0);
    EXPECT_FALSE(wallpaperApplied);
    EXPECT_EQ(systemWallpaper(), userWallpaper);
}

TEST_F(DesktopOutputs, MultiMonSpansTheVirtualScreenAndOffKeepsTheTiling) {
    app.options.multiMon = 1;
    // Style 2 and tiling 0 differ from what spanning needs, so the values 0 and 1 read below can
    // only come from applyWallpaperMode.
    setDesktopValue("WallpaperStyle", "2");
    setDesktopValue("TileWallpaper", "0");
    ASSERT_FALSE(wallpaperIsOurs());
    applyWallpaperMode(true);
    EXPECT_EQ(desktopValue("Wallpaper"), app.wallpaperImagePath);
    EXPECT_EQ(desktopValue("WallpaperStyle"), "0");
    EXPECT_EQ(desktopValue("TileWallpaper"), "1");
    EXPECT_EQ(desktopValue("WallpaperOriginX"), std::to_string(GetSystemMetrics(SM_XVIRTUALSCREEN)));
    EXPECT_EQ(desktopValue("WallpaperOriginY"), std::to_string(GetSystemMetrics(SM_YVIRTUALSCREEN)));
    EXPECT_EQ(systemWallpaper(), app.wallpaperImagePath) << "the system reloaded the wallpaper";

    applyWallpaperMode(false);
    // Switching off removes the two origin values but leaves style 0 and tiling 1 as installed;
    // the earlier 2 and 0 do not come back.
    EXPECT_EQ(desktopValue("WallpaperOriginX"), std::nullopt);
    EXPECT_EQ(desktopValue("WallpaperOriginY"), std::nullopt);
    EXPECT_EQ(desktopValue("WallpaperStyle"), "0");
    EXPECT_EQ(desktopValue("TileWallpaper"), "1");
    EXPECT_EQ(systemWallpaper(), userWallpaper);
}

TEST_F(DesktopOutputs, RestoringWhatThisRunNeverInstalledChangesNothing) {
    setDesktopValue("WallpaperOriginX", "5");
    chooseWallpaper(app.wallpaperImagePath);  // ours, left over from an earlier run
    storeProgramValue("BackupWPPath", REG_SZ, "C:\\old.bmp", 11);
    chooseScreenSaver("C:\\windows\\system32\\user.scr", 540);
    // Captured after all the preparations, so that the comparison covers just what
    // restoreUserOutputs does while wallpaperApplied is false.
    DesktopSettings before = DesktopSettings::capture();

    restoreUserOutputs();
    EXPECT_TRUE(DesktopSettings::capture() == before);
    EXPECT_EQ(systemWallpaper(), app.wallpaperImagePath);
    EXPECT_EQ(desktopValue("WallpaperOriginX"), "5");
    EXPECT_FALSE(wallpaperApplied);
}

// An output ends up installed when its record is active or when ours is found in the system
// already; in the second case the record is switched to active. The restore then gives the user's
// choice back in all four cases, also for a leftover, because the start has taken it over.
TEST_F(DesktopOutputs, StartAndEndOfTheProgram) {
    struct Case {
        const char* name;
        std::uint8_t wallpaperActive, screenSaverActive;
        bool oursInstalled;  // left over from a run that did not end
        bool wallpaperOurs, screenSaverOurs;
    } cases[] = {
        {"both active", 1, 1, false, true, true},
        {"only the wallpaper", 1, 0, false, true, false},
        {"nothing active", 0, 0, false, false, false},
        {"inactive but installed", 0, 0, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wallpaperApplied = false;
        chooseWallpaper(c.oursInstalled ? app.wallpaperImagePath : userWallpaper);
        chooseScreenSaver(c.oursInstalled ? app.screenSaverFilePath : "C:\\windows\\system32\\user.scr", 540);
        storeProgramValue("BackupWPPath", REG_SZ, userWallpaper.c_str(), static_cast<DWORD>(userWallpaper.size() + 1));
        storeProgramValue("BackupSSPath", REG_SZ, "C:\\windows\\system32\\user.scr", 30);
        app.outputSettings[OUTPUT_WALLPAPER].active = c.wallpaperActive;
        app.outputSettings[OUTPUT_SCREENSAVER].active = c.screenSaverActive;

        installDesktopOutputsAtStart();
        EXPECT_EQ(systemWallpaper() == app.wallpaperImagePath, c.wallpaperOurs);
        EXPECT_EQ(systemScreenSaver() == app.screenSaverFilePath, c.screenSaverOurs);
        EXPECT_EQ(app.outputSettings[OUTPUT_WALLPAPER].active, c.wallpaperOurs ? 1 : 0) << "installed ours: active";
        EXPECT_EQ(app.outputSettings[OUTPUT_SCREENSAVER].active, c.screenSaverOurs ? 1 : 0);

        restoreUserOutputs();
        EXPECT_EQ(systemWallpaper(), userWallpaper);
        EXPECT_EQ(systemScreenSaver(), "C:\\windows\\system32\\user.scr");
    }
}

TEST_F(DesktopOutputs, AWallpaperChosenMeanwhileIsBackedUpAndStays) {
    installDesktopOutputsAtStart();
    ASSERT_EQ(systemWallpaper(), app.wallpaperImagePath);
    // Starts as -1, so the 0 expected below proves that the refresh wrote a result and did not
    // merely return true.
    int result = -1;
    ASSERT_TRUE(refreshWallpaperOutput(&result)) << "nothing covers the desktop";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(app.outputSettings[OUTPUT_WALLPAPER].active, 1);

    folder.write("Chosen meanwhile.bmp", solidBmp(2, 2, {1, 2, 3}));
    std::string chosen = folder.file("Chosen meanwhile.bmp");
    chooseWallpaper(chosen);
    ASSERT_TRUE(refreshWallpaperOutput(&result));
    EXPECT_EQ(app.outputSettings[OUTPUT_WALLPAPER].active, 0) << "the wallpaper output is switched off";
    EXPECT_EQ(programString("BackupWPPath"), chosen);
    EXPECT_EQ(systemWallpaper(), chosen);

    // Later refreshes leave it alone, and so does the end of the program.
    ASSERT_TRUE(refreshWallpaperOutput(&result));
    EXPECT_EQ(systemWallpaper(), chosen);
    restoreUserOutputs();
    EXPECT_EQ(systemWallpaper(), chosen);
}

TEST_F(DesktopOutputs, TheRunningFlagIsFourNonZeroBytes) {
    EXPECT_FALSE(screenSaverRunning()) << "no program key";
    // The bytes are given with explicit lengths because they contain zeros that would end a C
    // string. One non-zero byte is enough, as in 0 0 0 2, but the value must be exactly four bytes
    // long: 1 0 and 1 0 0 0 0 count as not running.
    struct Case {
        std::string bytes;
        bool running;
    } cases[] = {
        {std::string("\1\0\0\0", 4), true}, {std::string("\0\0\0\0", 4), false},   {std::string("\0\0\0\2", 4), true},
        {std::string("\1\0", 2), false},    {std::string("\1\0\0\0\0", 5), false},
    };
    for (const Case& c : cases) {
        storeProgramValue(kScreenSaverActiveValue, REG_BINARY, c.bytes.data(), static_cast<DWORD>(c.bytes.size()));
        EXPECT_EQ(screenSaverRunning(), c.running) << c.bytes.size() << " bytes";
    }
}

TEST_F(DesktopOutputs, TheProgramAndDataFoldersArePublishedAsStrings) {
    recordProgramFolders("C:\\Program Files\\Orbiscape\\", "C:\\Users\\Ann\\AppData\\Local\\Tandemix\\Orbiscape\\");
    ScopedRegKey key;
    ASSERT_TRUE(registry::openKeyForReading(kSettingsKey, key.receive()));
    DWORD type = 0, size = 0;
    ASSERT_EQ(RegQueryValueExA(key.get(), "ProgramFolder", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, sizeof "C:\\Program Files\\Orbiscape\\") << "with its terminating zero";
    EXPECT_EQ(programString("ProgramFolder"), "C:\\Program Files\\Orbiscape\\");
    EXPECT_EQ(programString("DataFolder"), "C:\\Users\\Ann\\AppData\\Local\\Tandemix\\Orbiscape\\");
}

namespace {

LRESULT CALLBACK plainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// The window starts hidden, as WS_VISIBLE is absent, and WS_POPUP gives it no frame, so its
// rectangle is exactly the one asked for. Registering a class name a second time fails without
// harm: the first registration still serves.
HWND makeWindow(const char* className, int left, int top, int width, int height) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = plainWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = className;
    RegisterClassA(&windowClass);
    return CreateWindowExA(WS_EX_TOOLWINDOW, className, "", WS_POPUP, left, top, width, height, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

// Destroys the window also when an ASSERT leaves the test early; a leftover cover would make later
// visibility checks fail. A copy would destroy the same window twice.
struct WindowOwner {
    HWND window;
    ~WindowOwner() { DestroyWindow(window); }
};

}  // namespace

TEST_F(DesktopOutputs, TheDesktopIsVisibleUnlessWindowsCoverTheScreen) {
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    ASSERT_TRUE(desktopVisible()) << "nothing covers the screen before the test";

    WindowOwner cover{makeWindow("DesktopCoverTest", left, top, width, height)};
    ASSERT_NE(cover.window, nullptr);
    EXPECT_TRUE(desktopVisible()) << "a hidden window covers nothing";
    ShowWindow(cover.window, SW_SHOWNOACTIVATE);
    EXPECT_FALSE(desktopVisible());

    // The first window keeps its full size but is moved by 40 pixels, which frees a strip at the
    // left and top; the second is smaller and frees a strip at the right and bottom. One free
    // strip is enough to keep the desktop visible.
    struct Case {
        const char* name;
        int x, y, w, h;
        bool visible;
    } cases[] = {
        {"top-left corner free", left + 40, top + 40, width, height, true},
        {"bottom-right corner free", left, top, width - 40, height - 40, true},
        {"larger than the screen", left - 10, top - 10, width + 20, height + 20, false},
    };
    for (const Case& c : cases) {
        SetWindowPos(cover.window, nullptr, c.x, c.y, c.w, c.h, SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_EQ(desktopVisible(), c.visible) << c.name;
    }

    // Two windows that together leave nothing free.
    SetWindowPos(cover.window, nullptr, left, top, width / 2 + 1, height, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(desktopVisible());
    // The halves overlap by one pixel, so an odd width leaves no gap: at 1025 the left window
    // covers 0 to 512 and the right one starts at 512 and is 513 wide.
    WindowOwner rightHalf{makeWindow("DesktopCoverTest", left + width / 2, top, width - width / 2, height)};
    ShowWindow(rightHalf.window, SW_SHOWNOACTIVATE);
    EXPECT_FALSE(desktopVisible());
    ShowWindow(rightHalf.window, SW_HIDE);

    // The desktop's own window never counts, whatever it covers.
    ShowWindow(cover.window, SW_HIDE);
    // The window has the class name of the shell's desktop window, and that name is what exempts
    // it: the same rectangle under DesktopCoverTest hid the desktop above.
    WindowOwner desktop{makeWindow("Progman", left, top, width, height)};
    ASSERT_NE(desktop.window, nullptr);
    ShowWindow(desktop.window, SW_SHOWNOACTIVATE);
    EXPECT_TRUE(desktopVisible());

    // A full-screen surface keyed on black, as the plants are drawn on,
    // hides nothing; the same window made opaque hides everything.
    WindowOwner surface{makeWindow("DesktopCoverTest", left, top, width, height)};
    // SetLayeredWindowAttributes fails on a window without WS_EX_LAYERED, so the style is added
    // first.
    SetWindowLongA(surface.window, GWL_EXSTYLE, GetWindowLongA(surface.window, GWL_EXSTYLE) | WS_EX_LAYERED);
    ASSERT_TRUE(SetLayeredWindowAttributes(surface.window, RGB(0, 0, 0), 0, LWA_COLORKEY));
    ShowWindow(surface.window, SW_SHOWNOACTIVATE);
    EXPECT_TRUE(desktopVisible()) << "a colour-keyed surface counted as covering the desktop";
    // LWA_ALPHA alone drops the colour key, and alpha 255 is fully opaque, so the same window now
    // counts as a cover.
    ASSERT_TRUE(SetLayeredWindowAttributes(surface.window, 0, 255, LWA_ALPHA));
    EXPECT_FALSE(desktopVisible()) << "an opaque layered window left the desktop visible";
}
