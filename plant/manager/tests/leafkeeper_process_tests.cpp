// Runs the real Leafkeeper.exe from a program folder of its own and watches
// it as the desktop, a second start and the logon would: the hand-over to the
// hidden dialog, the start by the autostart shortcut's show command, Quit,
// and the wallpaper entry.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>

#include "common/registry.h"
#include "common/stored_handle.h"
#include "plant/manager/manager_settings.h"
#include "plant/manager/plant_servers.h"
#include "plant/manager/tests/manager_fixture.h"
#include "resources/leafkeeper_resource.h"
#include "testing/desktop_settings.h"
#include "testing/recording_browser.h"

using manager_testing::ProgramFolder;
using testing_support::RunningProgram;
using testing_support::waitUntil;

namespace {

// Starts at 0xFFFFFFFF so that a key that cannot be opened is not taken for 0, the value that
// stands for no running instance.
std::uint32_t runningValue() {
    HKEY key = nullptr;
    std::uint32_t value = 0xFFFFFFFF;
    if (registry::openKeyForReading(kManagerKeyPath, &key)) {
        registry::readExactBinary(key, "Running", &value, sizeof value);
        RegCloseKey(key);
    }
    return value;
}

// The product's key as a first start with two plants ticked finds it; the
// user's own key is put back afterwards.
class LeafkeeperProcess : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before createKey: otherwise the test's values would be written into the
        // user's own key and end up in the saved copy.
        RegRenameKeySaved();
        HKEY key = nullptr;
        ASSERT_TRUE(registry::createKey(kManagerKeyPath, kManagerProductName, &key));
        StartPlants plants{};
        // 13 bytes are the 12 characters of the name and its zero; the other three bytes of the
        // slot are zero from the initialiser.
        std::memcpy(plants.slots[0], "GERANIUM.PLT", 13);
        std::memcpy(plants.slots[1], "ROVUZ10E.PLT", 13);
        registry::writeBinary(key, "StartPlants", &plants, sizeof plants);
        std::uint32_t off = 0;
        registry::writeBinary(key, "AutoStart", &off, sizeof off);
        RegCloseKey(key);
    }
    void TearDown() override {
        // Runs after a failed ASSERT too, so servers that a broken-off test left behind are closed
        // here. folder_ is destroyed only after TearDown, when they have let go of its files.
        closePlants(nullptr);
        // The test's key goes before the copy back, because RegCopyTreeA adds to what is there: a
        // value the user never had would stay.
        RegDeleteTreeA(HKEY_CURRENT_USER, kManagerKeyPath);
        if (saved_) {
            HKEY key = nullptr;
            registry::createKey(kManagerKeyPath, kManagerProductName, &key);
            RegCopyTreeA(saved_, nullptr, key);
            RegCloseKey(key);
            RegCloseKey(saved_);
            RegDeleteTreeA(HKEY_CURRENT_USER, kSavedKey);
        }
    }
    // Copies the user's key to kSavedKey and then deletes the original. saved_ stays open and
    // tells TearDown that there is something to put back; when the user has no such key it stays
    // null and TearDown only deletes the test's key.
    void RegRenameKeySaved() {
        HKEY existing = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kManagerKeyPath, 0, KEY_READ, &existing) != ERROR_SUCCESS) return;
        registry::createKey(kSavedKey, kManagerProductName, &saved_);
        RegCopyTreeA(existing, nullptr, saved_);
        RegCloseKey(existing);
        RegDeleteTreeA(HKEY_CURRENT_USER, kManagerKeyPath);
    }
    std::string program() const { return folder_.file("Leafkeeper.exe"); }
    // "#32770" is the window class Windows gives to standard dialog boxes.
    HWND mainDialog(DWORD processId) { return testing_support::processWindow(processId, "#32770"); }
    bool running(const char* file) { return isPlantRunning(folder_.plantPath(file)); }

    static constexpr char kSavedKey[] = "Software\\Tandemix\\LeafkeeperSavedByTest";
    HKEY saved_ = nullptr;
    // Must stay declared before copied_: members are initialised in this order, and the copy goes
    // into this folder.
    ProgramFolder folder_{{"ROVUZ10E.PLT", "GERANIUM.PLT", "ECHEVERI.PLT"}};
    // A member initialiser cannot use ASSERT_TRUE, so the result is kept and each test checks it
    // first.
    bool copied_ = CopyFileA(testing_support::windowsPathOf(LEAFKEEPER_EXE).c_str(),
                             folder_.file("Leafkeeper.exe").c_str(), FALSE) != 0;
};

}  // namespace

TEST_F(LeafkeeperProcess, TheShortcutsShowCommandStartsThePlantsAndASecondStartShowsTheHiddenDialog) {
    ASSERT_TRUE(copied_);
    // The command line is empty; only the show command tells this start from a normal one.
    RunningProgram first(program(), "", SW_SHOWMINNOACTIVE);
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(waitUntil([&] { return running("GERANIUM.PLT") && running("ROVUZ10E.PLT"); }, 30000));
    // Checked after the two ticked plants run, so it cannot pass merely because no server has
    // started yet.
    EXPECT_FALSE(running("ECHEVERI.PLT"));
    HWND dialog = mainDialog(first.processId());
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(IsWindowVisible(dialog)) << "an autostart leaves the dialog hidden";
    // The record holds the dialog's window handle as a 32-bit number, which is how another process
    // can find the dialog.
    EXPECT_EQ(windowFromStoredHandle(runningValue()), dialog);

    RunningProgram second(program(), "");
    ASSERT_TRUE(second.waitForExit(20000)) << "the second start hands over and ends";
    EXPECT_TRUE(waitUntil([&] { return IsWindowVisible(dialog) != FALSE; }));
    EXPECT_TRUE(first.running());
    EXPECT_EQ(windowFromStoredHandle(runningValue()), dialog) << "the second start leaves the record alone";

    // Quit: every plant closes and the record says no instance runs.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_QUIT, BN_CLICKED), 0);
    // The checks below need no waiting of their own, since the program closes its plants before it
    // ends.
    ASSERT_TRUE(first.waitForExit(30000));
    EXPECT_FALSE(running("GERANIUM.PLT"));
    EXPECT_FALSE(running("ROVUZ10E.PLT"));
    EXPECT_EQ(runningValue(), 0u);
}

TEST_F(LeafkeeperProcess, ANormalStartShowsTheDialogAndStartsNothingUntilOk) {
    ASSERT_TRUE(copied_);
    RunningProgram manager(program(), "", SW_SHOWNORMAL);
    HWND dialog = nullptr;
    // Looks the dialog up again on each try, as the process may not have created it yet, and
    // leaves the handle in dialog for the steps below.
    ASSERT_TRUE(waitUntil([&] { return (dialog = mainDialog(manager.processId())) && IsWindowVisible(dialog); }));
    // That nothing starts cannot be waited for as an event, so the test gives a wrongly started
    // server 1.5 seconds to show up.
    testing_support::pumpFor(1500);
    EXPECT_FALSE(running("GERANIUM.PLT"));
    // Posted, not sent, so the test goes on at once while the manager starts its servers in its
    // own process.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_TRUE(waitUntil([&] { return running("GERANIUM.PLT") && running("ROVUZ10E.PLT"); }, 30000));
    EXPECT_TRUE(waitUntil([&] { return !IsWindowVisible(dialog); }));
    // A WM_QUIT sent to the dialog ends the program like Quit.
    SendMessageTimeoutA(dialog, WM_QUIT, 0, 0, SMTO_NORMAL, 5000, nullptr);
    ASSERT_TRUE(manager.waitForExit(30000));
    EXPECT_FALSE(running("ROVUZ10E.PLT"));
    EXPECT_EQ(runningValue(), 0u);
}

TEST_F(LeafkeeperProcess, AnEmptyWallpaperEntryGetsTheProductNameAtStartAndAfterARemoval) {
    ASSERT_TRUE(copied_);
    // Read before the first change, because this is the user's own setting and the last line
    // writes it back.
    const std::optional<std::string> before = testing_support::desktopValue("Wallpaper");
    testing_support::setDesktopValue("Wallpaper", std::string());
    RunningProgram manager(program(), "", SW_SHOWNORMAL);
    EXPECT_TRUE(waitUntil([&] { return testing_support::desktopValue("Wallpaper") == std::string("Leafkeeper"); }));
    HWND dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = mainDialog(manager.processId())) != nullptr; }));

    // Another program removes the wallpaper and says so.
    testing_support::setDesktopValue("Wallpaper", std::string());
    // The text goes along as the message's lParam. Windows carries the string of this system
    // message into the other process, so a pointer from here works there.
    static const char kChanged[] = "HKEY_CURRENT_USER\\Control Panel\\Desktop\\Wallpaper";
    // Sent, not posted: the call returns once the dialog has handled the message, so the value can
    // be checked right after it without waiting.
    SendMessageTimeoutA(dialog, WM_WININICHANGE, SPI_SETDESKWALLPAPER, reinterpret_cast<LPARAM>(kChanged), SMTO_NORMAL,
                        5000, nullptr);
    EXPECT_EQ(testing_support::desktopValue("Wallpaper"), std::string("Leafkeeper"));

    // A real wallpaper is left as it is.
    testing_support::setDesktopValue("Wallpaper", std::string("C:\\windows\\flowers.bmp"));
    // The same message as before; only the value differs, so this shows that the manager fills in
    // its name for an empty entry and keeps a path.
    SendMessageTimeoutA(dialog, WM_WININICHANGE, SPI_SETDESKWALLPAPER, reinterpret_cast<LPARAM>(kChanged), SMTO_NORMAL,
                        5000, nullptr);
    EXPECT_EQ(testing_support::desktopValue("Wallpaper"), std::string("C:\\windows\\flowers.bmp"));

    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_QUIT, BN_CLICKED), 0);
    EXPECT_TRUE(manager.waitForExit(30000));
    testing_support::setDesktopValue("Wallpaper", before);
}

TEST_F(LeafkeeperProcess, F1OpensTheHelpPageAndTheSpaceBarOnTheWebLinkOpensItsUrl) {
    ASSERT_TRUE(copied_);
    // The page has to lie beside the program under this name, where F1 and the link look for it.
    ASSERT_TRUE(CopyFileA(testing_support::windowsPathOf(LEAFKEEPER_HELP_PAGE).c_str(),
                          folder_.file("Leafkeeper.htm").c_str(), FALSE));
    // Takes over .htm files before the program starts, so both pages opened below are recorded and
    // can be read from opened().
    testing_support::RecordingBrowser browser(URL_RECORDER_EXE);
    browser.handleExtension(".htm");
    RunningProgram manager(program(), "", SW_SHOWNORMAL);
    HWND dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = mainDialog(manager.processId())) && IsWindowVisible(dialog); }));

    PostMessageA(dialog, WM_KEYDOWN, VK_F1, 1);
    // The lParam is that of a real key release: repeat count 1, with the two top bits saying that
    // the key was down and is now going up.
    PostMessageA(dialog, WM_KEYUP, VK_F1, 0xC0000001);
    ASSERT_TRUE(waitUntil([&] { return browser.opened().size() >= 1; }));
    // F1 hands the page over by its short 8.3 path, while the link below arrives with the long
    // one, so the two expectations differ.
    char shortPath[MAX_PATH] = "";
    GetShortPathNameA(folder_.file("Leafkeeper.htm").c_str(), shortPath, MAX_PATH);
    EXPECT_EQ(browser.opened()[0], shortPath);

    // The dialog's keyboard handling puts the focus on the link, as Tab would.
    HWND link = GetDlgItem(dialog, IDC_WEB_LINK);
    // TRUE makes wParam the handle of the control to focus instead of a direction. Both windows
    // belong to one thread, so the focus moves before the space bar message is taken.
    PostMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(link), TRUE);
    PostMessageA(link, WM_KEYDOWN, VK_SPACE, 1);
    ASSERT_TRUE(waitUntil([&] { return browser.opened().size() >= 2; }));
    // The shell hands a file URL to the page's browser as the file itself.
    EXPECT_EQ(browser.opened()[1], folder_.file("Leafkeeper.htm"));

    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_QUIT, BN_CLICKED), 0);
    EXPECT_TRUE(manager.waitForExit(30000));
}
