// The Preset dialog with the program's own template, driven by the messages
// a user's clicks send: presets are tried on at once, Cancel puts the page
// back, "Save As..." saves the page as it was before, and refused files show
// their message and change nothing.

#include "globe/views/preset_dialog.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "common/dialog_fields.h"
#include "common/program_support.h"
#include "globe/views/preset_file.h"
#include "resources/orbiscape_resource.h"
#include "testing/modal_dialog_driver.h"
#include "testing/temp_folder.h"
#include "testing/window_picture.h"

using testing_support::listEntries;
using testing_support::ModalDriver;
using testing_support::pressButton;
using testing_support::saveWindowPicture;
using testing_support::selectListText;
using testing_support::TempFolder;

namespace {

// The owner's window procedure is a plain function without access to the fixture, so the page
// under test reaches it through this pointer. It is null outside a running test, and reload
// messages are then ignored.
ViewSettings* shownPage = nullptr;
// What the owner, standing in for the main dialog, showed at each reload.
std::vector<ViewSettings> reloads;

LRESULT CALLBACK ownerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == MSG_SETTINGS_TO_CONTROLS) {
        // Takes a copy, because the same page is overwritten by the next preset tried on or by
        // Cancel.
        if (shownPage) reloads.push_back(*shownPage);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Comparing whole records byte by byte makes a change in a field that no test names count as well.
std::string bytesOf(const ViewSettings& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// Gives each test its own folder with the built-in presets, an owner window that records reloads
// and a page to edit. The tests script the dialog through run() and then compare the page, the
// reloads and the files.
class PresetDialog : public ::testing::Test {
protected:
    void SetUp() override {
        programSupport.instance = GetModuleHandleA(nullptr);
        programSupport.productName = "Orbiscape";
        programSupport.programDir = folder.dir();
        programSupport.dataDir = folder.dir();
        programSupport.mainWindow = nullptr;
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = ownerProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "PresetDialogTestOwner";
        // From the second test in the same process on, this call fails because the class is
        // already registered with the same procedure. That does no harm, so only the window's
        // creation below is checked.
        RegisterClassA(&windowClass);
        owner = CreateWindowExA(0, "PresetDialogTestOwner", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(owner, nullptr);
        // The files have to exist before a test opens the dialog, since the tests expect to find
        // them in its list.
        writeBuiltInPresets(folder.dir());
        page = defaultOutputSettings(OUTPUT_WALLPAPER);
        // Two fields are set by hand, so that the page carries settings of its own which Cancel
        // and "Save As..." have to preserve.
        page.interval = 42;
        page.zoom = 0.37;
        shownPage = &page;
        // The vector is global and outlives the fixture, so entries of an earlier test would spoil
        // the counts.
        reloads.clear();
    }
    void TearDown() override {
        // Cleared before the window goes, because the page is a member of the fixture and the
        // pointer must not outlast it.
        shownPage = nullptr;
        DestroyWindow(owner);
    }
    // Writes the record's raw bytes, cut to the given size. A size below the full record makes a
    // truncated file whose version, at the very front, is still readable.
    void writePreset(const char* name, float version, std::size_t size = sizeof(ViewSettings)) {
        ViewSettings record = defaultOutputSettings(OUTPUT_SCREENSAVER);
        record.version = version;
        folder.write(std::string(name) + ".ocp", bytesOf(record).substr(0, size));
    }
    // Returns only when the dialog has closed, so each script must end by pressing a button or
    // sending a message that closes it. The page is passed on directly and changes while the
    // script runs.
    INT_PTR run(ModalDriver& driver) {
        driver.caption = "Preset";
        return driver.run([&] { return runPresetDialog(owner, page); });
    }

    TempFolder folder;
    HWND owner = nullptr;
    ViewSettings page{};
};

}  // namespace

TEST_F(PresetDialog, SelectingTriesAPresetOnAtOnceAndCancelRestoresThePage) {
    const ViewSettings before = page;
    std::vector<std::string> listed;
    ModalDriver driver;
    driver.script = [&](HWND dialog) {
        // The entries are copied inside the script, because the list box no longer exists once
        // run() returns.
        listed = listEntries(dialog, IDC_PRESET_LIST);
        saveWindowPicture(dialog, "preset-dialog");
        selectListText(dialog, IDC_PRESET_LIST, "Default Globe View");
        selectListText(dialog, IDC_PRESET_LIST, "Orbiscape 1.0");
        pressButton(dialog, IDCANCEL);
    };
    EXPECT_EQ(run(driver), IDCANCEL);
    // Sorted, the four built-in presets.
    EXPECT_EQ(listed,
              (std::vector<std::string>{"Default Globe View", "Default Map View", "Map Only", "Orbiscape 1.0"}));
    // Two selections give exactly two reloads, so Cancel puts the page back without sending the
    // owner a further reload message. Whoever opened the dialog has to refresh its own controls
    // after IDCANCEL.
    ASSERT_EQ(reloads.size(), 2u) << "the owner reloads its controls at every selection";
    EXPECT_EQ(bytesOf(reloads[0]), bytesOf(defaultOutputSettings(OUTPUT_SCREENSAVER)));
    EXPECT_STREQ(reloads[1].mapName, "Scientific (10 km)");
    EXPECT_EQ(bytesOf(page), bytesOf(before));
    EXPECT_TRUE(driver.messages.empty());
}

TEST_F(PresetDialog, OkAndADoubleClickKeepTheLastPresetTriedOn) {
    // Zero stands for closing with the OK button. LBN_DBLCLK is not zero and is sent as the list
    // box would report a double click.
    for (WORD closing : {WORD(0), WORD(LBN_DBLCLK)}) {
        SCOPED_TRACE(closing);
        // Without this reset the second round would start with the "Map Only" record left by the
        // first and pass even if the double click kept nothing.
        page = defaultOutputSettings(OUTPUT_WALLPAPER);
        ModalDriver driver;
        driver.script = [&](HWND dialog) {
            selectListText(dialog, IDC_PRESET_LIST, "Map Only");
            if (closing)
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_PRESET_LIST, closing),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_PRESET_LIST)));
            else
                pressButton(dialog, IDOK);
        };
        EXPECT_EQ(run(driver), IDOK);
        EXPECT_EQ(bytesOf(page), bytesOf(defaultMapPreviewSettings()));
    }
}

TEST_F(PresetDialog, RefusedFilesAreListedByTheirVersionAndNeverChangeThePage) {
    // The three files separate listing from loading: 2.5 is listed but refused with a message, 3.0
    // is not even listed, and the 1000-byte file is listed for its version but cannot be loaded.
    writePreset("Newer", 2.5f);
    writePreset("Next", 3.0f);
    writePreset("Short", 2.1f, 1000);
    const ViewSettings before = page;
    std::vector<std::string> listed;
    ModalDriver driver;
    driver.script = [&](HWND dialog) {
        listed = listEntries(dialog, IDC_PRESET_LIST);
        selectListText(dialog, IDC_PRESET_LIST, "Newer");
        selectListText(dialog, IDC_PRESET_LIST, "Short");
        pressButton(dialog, IDOK);
    };
    // OK still returns IDOK when no preset could be loaded. The result alone does not tell the
    // caller that the page changed.
    EXPECT_EQ(run(driver), IDOK);
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Newer"), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Short"), listed.end());
    EXPECT_EQ(std::find(listed.begin(), listed.end(), "Next"), listed.end());
    // Only the wrong version is told; a short file has no effect.
    EXPECT_EQ(driver.messages, std::vector<std::string>{"This preset needs a different version of Orbiscape!"});
    EXPECT_EQ(bytesOf(page), bytesOf(before));
}

TEST_F(PresetDialog, SaveAsAfterTryingTwoPresetsSavesThePageFromBefore) {
    const ViewSettings before = page;
    ModalDriver driver;
    driver.savePath = folder.file("Mine.ocp");
    std::vector<std::string> listedAfterSave;
    driver.script = [&](HWND dialog) {
        selectListText(dialog, IDC_PRESET_LIST, "Default Globe View");
        selectListText(dialog, IDC_PRESET_LIST, "Orbiscape 1.0");
        pressButton(dialog, IDC_PRESET_SAVE_AS);
        // Read again while the dialog is still open, to show that the list picks up the new file
        // without being reopened.
        listedAfterSave = listEntries(dialog, IDC_PRESET_LIST);
        pressButton(dialog, IDOK);
    };
    EXPECT_EQ(run(driver), IDOK);
    EXPECT_EQ(driver.saveDialogs, 1);
    EXPECT_NE(std::find(listedAfterSave.begin(), listedAfterSave.end(), "Mine"), listedAfterSave.end());
    // The version is the one field a save changes. Everything else must be the page from before
    // the two selections, not the preset shown at the time of saving.
    ViewSettings expected = before;
    expected.version = 2.1f;
    EXPECT_EQ(folder.read("Mine.ocp"), bytesOf(expected));
    // OK kept the last preset tried on.
    EXPECT_STREQ(page.mapName, "Scientific (10 km)");
    EXPECT_TRUE(driver.messages.empty());
}

TEST_F(PresetDialog, DeleteAsksFirstAndRemovesTheFileOnlyOnOk) {
    // Written once, before the loop, so the order of the answers matters: the refused deletion has
    // to leave the file in place for the round that confirms it.
    writePreset("Spare", 2.1f);
    for (int answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer);
        ModalDriver driver;
        driver.messageBoxAnswer = answer;
        std::vector<std::string> listed;
        driver.script = [&](HWND dialog) {
            selectListText(dialog, IDC_PRESET_LIST, "Spare");
            pressButton(dialog, IDC_PRESET_DELETE);
            listed = listEntries(dialog, IDC_PRESET_LIST);
            // Cancel only takes back changes to the page. A confirmed deletion stands, as the
            // check of the file after run() shows.
            pressButton(dialog, IDCANCEL);
        };
        run(driver);
        EXPECT_EQ(driver.messages,
                  std::vector<std::string>{"The selected file will be deleted!\nDo you want to continue?"});
        // The file on disk and the list entry must agree: both stay after IDCANCEL and both are
        // gone after IDOK.
        const bool kept = answer == IDCANCEL;
        EXPECT_EQ(GetFileAttributesA(folder.file("Spare.ocp").c_str()) != INVALID_FILE_ATTRIBUTES, kept);
        EXPECT_EQ(std::find(listed.begin(), listed.end(), "Spare") != listed.end(), kept);
    }
}
