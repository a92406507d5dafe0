// Runs the real Orbiscape.exe and drives it as the desktop would: a second
// start hands its request over, the quit command saves and clears the record.

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/autostart.h"
#include "common/registry.h"
#include "common/stored_handle.h"
#include "common/win32_handles.h"
#include "globe/app/app_state.h"
#include "globe/engine/view_settings.h"
#include "globe/render/tests/render_fixture.h"
#include "resources/orbiscape_resource.h"
#include "testing/map_package_builder.h"
#include "testing/temp_folder.h"

namespace {

// ORBISCAPE_EXE is fixed at build time, so its form depends on the build host. A path such as
// "/build/Orbiscape.exe" becomes "Z:\build\Orbiscape.exe"; one that already begins with a drive
// letter, or is empty, is returned unchanged.
std::string builtProgramPath() {
    std::string path = ORBISCAPE_EXE;
    if (!path.empty() && path[0] == '/') {
        // Wine sees the build tree's Unix path on drive Z:.
        for (char& c : path)
            if (c == '/') c = '\\';
        path.insert(0, "Z:");
    }
    return path;
}

// A start that asks for no particular show command gets SW_SHOWDEFAULT.
constexpr WORD kNoShowRequest = 0xFFFF;

// Owns the process and thread handles of one started program. Tests keep it as a local, so it is
// destroyed before TearDown deletes the settings key.
class RunningProgram {
public:
    RunningProgram(const std::string& program, const std::string& arguments, WORD showCommand) {
        // With no separate application name, Windows takes the program from the first word of the
        // command line. The quotes keep a folder name with spaces in one piece.
        std::string commandLine(1, '"');
        commandLine += program;
        commandLine += "\" " + arguments;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        // Without STARTF_USESHOWWINDOW the wShowWindow field is ignored, so the marker value
        // itself is never passed on as a show command.
        if (showCommand != kNoShowRequest) {
            startup.dwFlags = STARTF_USESHOWWINDOW;
            startup.wShowWindow = showCommand;
        }
        started_ = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                  &process_) != 0;
    }
    ~RunningProgram() {
        if (!started_) return;
        // A failed ASSERT can leave the test body with the program still running. The zero timeout
        // only asks whether it has ended; if not, it is terminated so that it does not outlive its
        // test.
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 1);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    bool started() const { return started_; }
    // True when the process ended within the time.
    bool waitForExit(DWORD milliseconds) {
        // The started_ test comes first because after a failed start there is no process handle to
        // wait on; the answer is then false.
        return started_ && WaitForSingleObject(process_.hProcess, milliseconds) == WAIT_OBJECT_0;
    }
    DWORD processId() const { return process_.dwProcessId; }
    // Meaningful only after waitForExit has returned true: for a live process Windows reports
    // STILL_ACTIVE (259) instead.
    DWORD exitCode() {
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

private:
    bool started_ = false;
    PROCESS_INFORMATION process_{};
};

// Fetches the 32-bit form in which the program records its main dialog. False means there is no
// settings key or no fitting "Running" value, which the tests take as the sign of a finished exit.
bool readRunning(std::uint32_t* handle) {
    ScopedRegKey key;
    if (!registry::openKeyForReading(kSettingsKey, key.receive())) return false;
    return registry::readExactBinary(key.get(), "Running", handle, sizeof *handle);
}

// The main dialog once the program has recorded it, or nullptr after 30 s.
HWND waitForMainDialog(std::uint32_t notThis = 0) {
    for (int round = 0; round < 300; ++round) {
        std::uint32_t handle = 0;
        // A zero value counts as not yet recorded. The notThis argument lets a test that planted a
        // value of its own wait until the program has replaced it.
        if (readRunning(&handle) && handle != 0 && handle != notThis) {
            HWND window = windowFromStoredHandle(handle);
            if (IsWindow(window)) return window;
        }
        Sleep(100);
    }
    return nullptr;
}

// Checks before every pause and once more after the last, so the default 10000 ms gives 200 checks
// 50 ms apart and a final one. A true condition ends the wait early; a caller that expects false
// pays for the whole time.
bool waitUntil(const std::function<bool()>& condition, int milliseconds = 10000) {
    for (int waited = 0; waited < milliseconds; waited += 50) {
        if (condition()) return true;
        Sleep(50);
    }
    return condition();
}

// Windows moves a key's last write time forward when one of its values is set, so two equal times
// mean nothing was stored in between. The result is zero if the key cannot be opened.
FILETIME keyWriteTime() {
    FILETIME time{};
    ScopedRegKey key;
    if (registry::openKeyForReading(kSettingsKey, key.receive()))
        RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, &time);
    return time;
}

// Each test runs its own copy of the program in a folder of its own, so that
// it meets only the data files the test puts there.
class OrbiscapeProcess : public ::testing::Test {
protected:
    void SetUp() override {
        // A key or shortcut left by an earlier run would change how the program starts, so both go
        // before the test as well as after it.
        RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
        DeleteFileA(autostartLinkPath(kProductName).c_str());
        program = folder.file("Orbiscape.exe");
        ASSERT_TRUE(CopyFileA(builtProgramPath().c_str(), program.c_str(), FALSE));
        // The default records' map and its preview map: without them the
        // dialog reports a broken installation when it loads its controls.
        auto grey = [](int, int) { return std::vector<std::uint8_t>{100, 110, 120}; };
        folder.write("Photographic (10 km).map", render_testing::colourMap(320, 160, grey));
        folder.write("Photographic (144 km).map", render_testing::colourMap(300, 150, grey));
    }
    void TearDown() override {
        RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
        DeleteFileA(autostartLinkPath(kProductName).c_str());
    }
    // The command is posted, not sent, so the test does not block inside the program's shutdown. A
    // failed ASSERT here leaves only this function, which keeps the exit code from being read
    // while the process still runs.
    static void quit(HWND dialog, RunningProgram& program) {
        PostMessageA(dialog, WM_COMMAND, IDM_QUIT, 0);
        ASSERT_TRUE(program.waitForExit(20000)) << "the program did not end after IDM_QUIT";
        EXPECT_EQ(program.exitCode(), 0u);
    }

    testing_support::TempFolder folder;
    std::string program;
};

}  // namespace

TEST_F(OrbiscapeProcess, ASecondStartHandsOverAndEnds) {
    // The option has to win over SW_SHOWNORMAL, which on its own would show the dialog.
    RunningProgram first(program, "-MINIMIZE", SW_SHOWNORMAL);
    ASSERT_TRUE(first.started());
    HWND dialog = waitForMainDialog();
    ASSERT_NE(dialog, nullptr) << "the first instance never recorded its main dialog";
    EXPECT_FALSE(IsWindowVisible(dialog)) << "started minimised";
    char caption[32] = "";
    GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Orbiscape");

    // Taken only once the dialog is recorded, so the first instance's own write of "Running" lies
    // before it.
    FILETIME before = keyWriteTime();
    {
        RunningProgram second(program, "", SW_SHOWNORMAL);
        ASSERT_TRUE(second.waitForExit(20000)) << "a plain second start must end";
        EXPECT_EQ(second.exitCode(), 0u);
    }
    EXPECT_TRUE(waitUntil([&] { return IsWindowVisible(dialog) != 0; })) << "the plain start shows the dialog";
    HWND tabs = GetDlgItem(dialog, IDC_TABS);
    EXPECT_EQ(TabCtrl_GetCurSel(tabs), 0);

    // Hidden again so that the next visible state can only come from the next start.
    ShowWindow(dialog, SW_HIDE);
    {
        RunningProgram second(program, "-CONFIGURESS", SW_SHOWNORMAL);
        ASSERT_TRUE(second.waitForExit(20000));
    }
    EXPECT_TRUE(waitUntil([&] { return IsWindowVisible(dialog) && TabCtrl_GetCurSel(tabs) == 1; }))
        << "-CONFIGURESS shows the Screen Saver page";

    ShowWindow(dialog, SW_HIDE);
    {
        RunningProgram second(program, "-SCREEENSAVER", SW_SHOWNORMAL);
        ASSERT_TRUE(second.waitForExit(20000));
    }
    // An absence cannot be waited for, so the first instance gets a moment to act on the request
    // before the dialog is checked.
    Sleep(300);
    EXPECT_FALSE(IsWindowVisible(dialog)) << "-SCREEENSAVER only asks for a render";

    FILETIME after = keyWriteTime();
    EXPECT_EQ(CompareFileTime(&before, &after), 0) << "the second starts wrote to the registry";
    std::uint32_t recorded = 0;
    ASSERT_TRUE(readRunning(&recorded));
    // The record still names the first dialog: none of the later starts put its own window there.
    EXPECT_EQ(windowFromStoredHandle(recorded), dialog);

    // Must follow the time comparison, because quitting writes the settings and removes "Running".
    quit(dialog, first);
    EXPECT_FALSE(readRunning(&recorded)) << "\"Running\" is removed at exit";
    ScopedRegKey key;
    ASSERT_TRUE(registry::openKeyForReading(kSettingsKey, key.receive()));
    ViewSettings saved;
    EXPECT_TRUE(registry::readExactBinary(key.get(), "Options0", &saved, sizeof saved)) << "settings saved at exit";
    EXPECT_NE(GetFileAttributesA(autostartLinkPath(kProductName).c_str()), INVALID_FILE_ATTRIBUTES)
        << "an active output keeps the autostart shortcut";
}

TEST_F(OrbiscapeProcess, AStaleRecordDoesNotStopAStart) {
    // A live window of the test process, so the planted handle passes a plain IsWindow check and
    // the program needs more than that to see that it is not its dialog.
    HWND unrelated =
        CreateWindowA("STATIC", "not Orbiscape", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(unrelated, nullptr);
    std::uint32_t stale = storedWindowHandle(unrelated);
    {
        ScopedRegKey key;
        ASSERT_TRUE(registry::createKey(kSettingsKey, kProductName, key.receive()));
        registry::writeBinary(key.get(), "Running", &stale, sizeof stale);
    }
    RunningProgram running(program, "", SW_SHOWNORMAL);
    ASSERT_TRUE(running.started());
    // Without the argument the wait would return the planted window at once, since it exists.
    HWND dialog = waitForMainDialog(stale);
    ASSERT_NE(dialog, nullptr) << "the start went ahead and overwrote the stale record";
    EXPECT_TRUE(waitUntil([&] { return IsWindowVisible(dialog) != 0; })) << "a normal start shows the dialog";
    // Closing only hides; the program lives on.
    SendMessageA(dialog, WM_CLOSE, 0, 0);
    // WM_CLOSE was sent, not posted, so it has been handled by now and no waiting is needed.
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_FALSE(running.waitForExit(300));
    quit(dialog, running);
    // Kept until the program has quit, so that the stale handle names an existing window
    // throughout the start.
    DestroyWindow(unrelated);
}

TEST_F(OrbiscapeProcess, EndingTheSessionQuitsAndSaves) {
    RunningProgram running(program, "-minimize", SW_SHOWNORMAL);
    HWND dialog = waitForMainDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(IsWindowVisible(dialog)) << "option words ignore case";
    DWORD_PTR answer = 0;
    // Only the query is sent, with no WM_ENDSESSION after it, so the exit checked below has to
    // follow from the query alone. The timeout keeps a hung program from blocking the test for
    // good.
    SendMessageTimeoutA(dialog, WM_QUERYENDSESSION, 0, 0, SMTO_BLOCK, 10000, &answer);
    ASSERT_TRUE(running.waitForExit(20000));
    std::uint32_t recorded = 0;
    EXPECT_FALSE(readRunning(&recorded));
}

TEST_F(OrbiscapeProcess, TheShowCommandDecidesWhetherTheDialogShows) {
    struct Case {
        WORD showCommand;
        bool visible;
    } cases[] = {{SW_SHOWMINNOACTIVE, false}, {kNoShowRequest, true}};
    for (const Case& c : cases) {
        RunningProgram running(program, "", c.showCommand);
        HWND dialog = waitForMainDialog();
        ASSERT_NE(dialog, nullptr);
        if (c.visible)
            EXPECT_TRUE(waitUntil([&] { return IsWindowVisible(dialog) != 0; })) << c.showCommand;
        else
            EXPECT_FALSE(waitUntil([&] { return IsWindowVisible(dialog) != 0; }, 1000)) << c.showCommand;
        // Each case must end before the next begins, or the next start would hand over to this
        // instance and end.
        quit(dialog, running);
    }
}

TEST(OrbiscapeResources, MessagesAreWordForWord) {
    // Loaded as a data file, the program runs no code; only its resources can be read.
    HMODULE program = LoadLibraryExA(builtProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr);
    struct Message {
        UINT id;
        const char* text;
    } messages[] = {
        {10, "The main window could not be opened.\nError code: %d\nClick OK to quit."},
        {13, "Could not open the map file!\nError code: %d\nPlease reinstall the program\nor the map file!"},
        {15, "The wallpaper image could not be updated!\nError code: %d."},
        {16, "The screen saver image could not be updated!\nError code: %d."},
        {17, "The screen preview could not be updated!\nError code: %d."},
        {18, "The map preview could not be updated!\nError code: %d."},
        {19, "The selected file will be deleted!\nDo you want to continue?"},
        {20, "The preset could not be saved!"},
        {21, "This preset needs a different version of Orbiscape!"},
        {23, "The camera path could not be saved!"},
    };
    for (const Message& m : messages) {
        // Emptied for each message, so a missing string compares as "" and not as the text before
        // it.
        char text[1024] = "";
        LoadStringA(program, m.id, text, sizeof text);
        EXPECT_STREQ(text, m.text) << "string " << m.id;
    }
    EXPECT_NE(LoadIconA(program, MAKEINTRESOURCEA(IDI_PROGRAM)), nullptr);
    FreeLibrary(program);
}

TEST_F(OrbiscapeProcess, PreparesItsMapPackagesAtStart) {
    // SetUp put this file there; without it the program has to make the preview itself.
    DeleteFileA(folder.file("Photographic (144 km).map").c_str());
    folder.write("Photographic (20 km).ocd", testing_support::colourPackage());
    // Made before, whole and as large as the day map, so the preparation has
    // no cloud map to make.
    folder.write("Clouds (20 km).map",
                 render_testing::greyMap(1080, 540, 3, [](int x, int y) { return std::uint8_t((x + y) & 0xFF); }));
    RunningProgram running(program, "-MINIMIZE", SW_SHOWNORMAL);
    HWND dialog = waitForMainDialog();
    ASSERT_NE(dialog, nullptr);
    // The files are read as soon as the dialog is recorded, so they must be complete by then.
    // Three bytes a pixel and 12 more make 1080 x 540 x 3 + 12 = 1749612 bytes here and 135012 for
    // the preview.
    EXPECT_EQ(folder.read("Photographic (20 km).map").size(), 1080u * 540 * 3 + 12);
    EXPECT_EQ(folder.read("Photographic (144 km).map").size(), 300u * 150 * 3 + 12);
    quit(dialog, running);
}

namespace {
// The message box of a program: a dialog with the product caption and the
// text in its static control 0xFFFF.
HWND waitForMessageBox(DWORD processId, std::string* text) {
    // Up to 400 rounds of 50 ms, about 20 seconds. Each round walks through all dialogs with this
    // caption, as another process may own one, and passes over those without text in the control.
    for (int round = 0; round < 400; ++round) {
        for (HWND window = FindWindowA("#32770", "Orbiscape"); window;
             window = FindWindowExA(nullptr, window, "#32770", "Orbiscape")) {
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            char buffer[512] = "";
            if (owner == processId && GetDlgItemTextA(window, 0xFFFF, buffer, sizeof buffer) > 0) {
                *text = buffer;
                return window;
            }
        }
        Sleep(50);
    }
    return nullptr;
}
}  // namespace

TEST_F(OrbiscapeProcess, ABrokenPackageIsReportedAndNothingIsSaved) {
    // Two tiles claimed, one stored.
    folder.write("Broken (20 km).ocd", testing_support::PackageBuilder()
                                           .information(MAP_TYPE_COLOR, 1080, 540)
                                           .tile(MAP_TYPE_COLOR, TILE_PNG, 1, testing_support::tilePng(3, 1, 2))
                                           .bytes());
    RunningProgram running(program, "", SW_SHOWNORMAL);
    ASSERT_TRUE(running.started());
    std::string text;
    HWND box = waitForMessageBox(running.processId(), &text);
    ASSERT_NE(box, nullptr) << "no message about the map";
    // This is string 13 with its %d filled in.
    EXPECT_EQ(text, "Could not open the map file!\nError code: 28\nPlease reinstall the program\nor the map file!");
    // The box holds up the program until it is answered; pressing OK lets it go on to its exit.
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(running.waitForExit(20000));
    EXPECT_EQ(running.exitCode(), 0u);
    ScopedRegKey key;
    // The key may exist without the value, so only a stored "Options0" counts as a save; the value
    // is queried only if the key could be opened.
    EXPECT_FALSE(registry::openKeyForReading(kSettingsKey, key.receive()) &&
                 RegQueryValueExA(key.get(), "Options0", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
        << "a failed preparation saves nothing";
    // The failed conversion must not leave a map behind under the package's name.
    EXPECT_FALSE(platform::fileExists(folder.file("Broken (20 km).map").c_str()));
}
