// The main dialog of the real Orbiscape.exe, driven from outside as a user
// would: controls found by id, the messages clicks, typing, slider moves,
// tab keys and mouse drags produce, and WM_TIMER 4096 to advance the
// scheduler. The results are read from the controls, the registry after OK
// or quitting, the rendered files and the desktop settings.

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/registry.h"
#include "common/win32_handles.h"
#include "globe/app/tests/orbiscape_process_harness.h"
#include "testing/bmp_writer.h"

using namespace testing_support;
using namespace orbiscape_process;

namespace {

// The tests store two records, start the program and work its dialog through window messages,
// since the dialog lives in another process. Messages are mostly sent where the effect is checked
// next, and posted where the handler opens a modal dialog, shows a box or ends the program. Time
// passes in ticks: a test sends the scheduler's WM_TIMER itself and watches the write time of the
// rendered picture to see that a render has happened. OK writes the records to the registry, so
// stored values are read after okButton or after quit.
constexpr char kUserWallpaper[] = "C:\\users\\Public\\mine-dialog.bmp";
constexpr char kUserScreenSaver[] = "C:\\windows\\system32\\user.scr";
constexpr char kMapName[] = "Test (10 km)";
constexpr double kPi = 3.14159265358979323846;

// Day map only: the tests need no night, cloud or city files.
ViewSettings plainRecord(OutputIndex output, std::uint8_t active) {
    return orbiscape_process::plainRecord(output, active, kMapName);
}

// A missing key leaves the record zero-filled, so its fields read as 0 rather than as defaults.
ViewSettings storedRecord(int output) {
    ViewSettings record{};
    ScopedRegKey key;
    if (registry::openKeyForReading(kSettingsKey, key.receive()))
        registry::readExactBinary(key.get(), output == 0 ? "Options0" : "Options1", &record, sizeof record);
    return record;
}

// A message box of the program: its text, or nullptr when none shows.
HWND findMessageBox(DWORD processId, std::string* text) {
    // Windows gives message boxes the dialog class #32770 and their text the control id 0xFFFF.
    // Other programs can own a window with this caption and a dialog may lack such a text, so both
    // the process and a non-empty text are required.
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
    return nullptr;
}

class MainDialogHarness : public InstalledProgram {
protected:
    void SetUp() override {
        InstalledProgram::SetUp();
        if (HasFatalFailure()) return;
        // A day map wider than a preview and its 300 x 150 preview map.
        writeDayMap("Test (10 km).map", 320, 160);
        writeDayMap("Test (144 km).map", 300, 150);
        ASSERT_TRUE(CreateDirectoryA("C:\\users\\Public", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        folder.write("mine.bmp", solidBmp(8, 6, {90, 60, 30}));
        ASSERT_TRUE(CopyFileA(folder.file("mine.bmp").c_str(), kUserWallpaper, FALSE));
        chooseWallpaper(kUserWallpaper);
        chooseScreenSaver(kUserScreenSaver, 540);
    }
    void TearDown() override {
        InstalledProgram::TearDown();
        DeleteFileA(kUserWallpaper);
    }

    // The sync returns once the program's thread answers, so a test does not read controls while
    // the dialog is still handling its start. A fatal failure in the base start returns early, as
    // there may then be no dialog to talk to.
    void start(const char* arguments = "", WORD show = SW_SHOWNORMAL) {
        InstalledProgram::start(arguments, show);
        if (HasFatalFailure()) return;
        sync();
    }
    HWND item(int id) const { return GetDlgItem(dialog, id); }
    // A message sent and handled, as the control's thread handles a user's
    // input. Sent rather than posted: a thread takes sent messages before
    // posted ones, so a later round trip would not prove a post handled.
    void deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const {
        // The timeout turns a program that hangs or sits in a modal dialog into a failure after 20
        // seconds; a plain SendMessageA would block the test for as long as that lasts.
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, 20000, &result))
            ADD_FAILURE() << "message " << message << " was not handled within 20 s";
    }
    // Returns once the dialog's thread is idle again.
    void sync() const {
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &result))
            ADD_FAILURE() << "the dialog did not answer within 20 s";
    }
    // Waits until the button's handler has returned. A button that opens a modal dialog must have
    // its message posted instead, or this would wait until that dialog closes.
    void click(int id) const { deliver(item(id), BM_CLICK, 0, 0); }
    bool isChecked(int id) const { return SendMessageA(item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    std::string text(int id) const { return controlText(dialog, id); }
    // A click into the edit gives it the focus on the program's own thread;
    // then the text is typed in one go.
    void typeInto(int id, const char* newText) const {
        HWND edit = item(id);
        deliver(edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        deliver(edit, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        // Windows carries the string of WM_SETTEXT over to the other process, and a single-line
        // edit reports the change to its parent, so the dialog reacts as it does to typing.
        SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(newText));
        sync();
    }
    void moveSlider(int position) const {
        HWND slider = item(IDC_ZOOM_SLIDER);
        SendMessageA(slider, TBM_SETPOS, TRUE, position);
        // TBM_SETPOS moves the thumb without telling the parent. The WM_HSCROLL that the trackbar
        // would send at the end of a drag is therefore sent by hand, or the zoom would stay as it
        // was.
        SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(slider));
        sync();
    }
    // The arrow keys move the tab control's selection, which then notifies
    // the dialog itself (TCN_SELCHANGE).
    void switchTab(int page) const {
        HWND tabs = item(IDC_TABS);
        SendMessageA(tabs, WM_KEYDOWN, page == 1 ? VK_RIGHT : VK_LEFT, 0);
        sync();
        ASSERT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), page);
    }
    // A tick stands for one second of the scheduler, whatever the clock says: 60 of them make up
    // an interval of one minute.
    void tick(int count) const {
        for (int i = 0; i < count; ++i) deliver(dialog, WM_TIMER, kSchedulerTimer, 0);
    }
    SIZE clientSize(HWND window) const {
        RECT rect{};
        GetClientRect(window, &rect);
        return {rect.right, rect.bottom};
    }
    void drag(HWND view, POINT from, POINT to) const {
        // The move to the midpoint comes first, so the view sees a drag in progress and not one
        // jump. Coordinates beyond the client area can be passed, as with a captured mouse.
        deliver(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        deliver(view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((to.x + from.x) / 2, (to.y + from.y) / 2));
        deliver(view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        deliver(view, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    }
    // OK stores both records and hides the dialog while the program runs on.
    void okButton() const { deliver(dialog, WM_COMMAND, IDOK, 0); }
    void quit() {
        std::string box;
        // An open message box is reported with its text first, which explains a program that then
        // does not end in time.
        if (findMessageBox(running->processId(), &box)) ADD_FAILURE() << "a message is showing: " << box;
        PostMessageA(dialog, WM_COMMAND, IDM_QUIT, 0);
        ASSERT_TRUE(running->waitForExit(30000)) << "the program did not end after IDM_QUIT";
    }
    // Both previews loaded: their files exist and the views have their sizes.
    bool previewsShown() const {
        return writeTime(data.file("OCScrPrv.bmp")) != 0 && writeTime(data.file("OCMapPrv.bmp")) != 0 &&
               IsWindowVisible(item(IDC_SCREEN_AREA_SELECTOR)) && IsWindowVisible(item(IDC_MAP_AREA_SELECTOR));
    }
};

}  // namespace

TEST_F(MainDialogHarness, ControlsShowTheRecordAndZoomFollowsSliderAndEdit) {
    ViewSettings wallpaper = plainRecord(OUTPUT_WALLPAPER, 0);
    wallpaper.zoom = 0.5;
    wallpaper.interval = 25;
    wallpaper.randomSize = 1;
    storeRecords(wallpaper, plainRecord(OUTPUT_SCREENSAVER, 0));
    start();
    EXPECT_EQ(text(IDC_ZOOM_EDIT), "50");
    EXPECT_EQ(text(IDC_INTERVAL_EDIT), "25");
    EXPECT_EQ(text(IDC_MAP_LIST), kMapName);
    EXPECT_TRUE(isChecked(IDC_RANDOM_SIZE));
    EXPECT_FALSE(isChecked(IDC_RANDOM_POSITION));
    EXPECT_EQ(text(IDC_PROJECTION_LIST), "Map");
    EXPECT_TRUE(isChecked(IDC_VIEW_SELECTED_AREA));
    EXPECT_EQ(text(IDC_ACTIVE_CHECK), "Update every");
    EXPECT_FALSE(IsWindowEnabled(item(IDC_INTERVAL_EDIT))) << "the interval follows the active check box";
    EXPECT_FALSE(IsWindowEnabled(item(IDC_SUN_LATITUDE_EDIT)));

    // The slider runs from 0 to 1000 for 0 to 200 percent, so 500 is 100 percent and 150 percent
    // is position 750. Position 0 gives 1 percent and not 0.
    struct Case {
        int position;
        const char* percent;
    };
    for (const Case& c : {Case{0, "1"}, Case{500, "100"}, Case{1000, "200"}}) {
        SCOPED_TRACE(c.position);
        moveSlider(c.position);
        EXPECT_EQ(text(IDC_ZOOM_EDIT), c.percent);
    }
    typeInto(IDC_ZOOM_EDIT, "150");
    EXPECT_EQ(SendMessageA(item(IDC_ZOOM_SLIDER), TBM_GETPOS, 0, 0), 750);
    typeInto(IDC_ZOOM_EDIT, "");
    EXPECT_EQ(SendMessageA(item(IDC_ZOOM_SLIDER), TBM_GETPOS, 0, 0), 750) << "an empty edit keeps the zoom";
    typeInto(IDC_VIEWPOINT_EDIT, "10 S 20 W");
    typeInto(IDC_INTERVAL_EDIT, "abc");
    okButton();
    ViewSettings stored = storedRecord(OUTPUT_WALLPAPER);
    EXPECT_NEAR(stored.zoom, 1.5, 1e-9) << "an empty edit stores no zoom of 0";
    // Latitude counts from the north pole and longitude from the date line eastwards: 10 S gives
    // 100 / 180 = 0.556 and 20 W gives 160 / 360 = 0.444.
    EXPECT_NEAR(stored.viewpointY, (90.0 + 10.0) / 180.0, 1e-9);
    EXPECT_NEAR(stored.viewpointX, (180.0 - 20.0) / 360.0, 1e-9);
    EXPECT_EQ(stored.interval, 10) << "a non-numeric interval stores 10 minutes";
    quit();
}

TEST_F(MainDialogHarness, AChangeOnTheWallpaperPageSurvivesASwitchToTheScreenSaverPage) {
    storeRecords(plainRecord(OUTPUT_WALLPAPER, 0), plainRecord(OUTPUT_SCREENSAVER, 0));
    start();
    click(IDC_RANDOM_POSITION);
    ASSERT_TRUE(isChecked(IDC_RANDOM_POSITION));
    // Each page shows its own record. The change made on page 0 has to be kept in the program's
    // memory during the switch, since OK has not been pressed yet.
    switchTab(1);
    EXPECT_EQ(text(IDC_ACTIVE_CHECK), "Activate after");
    EXPECT_FALSE(isChecked(IDC_RANDOM_POSITION)) << "the screen saver's own record";
    EXPECT_TRUE(isChecked(IDC_VIEW_FROM_SUN));
    EXPECT_EQ(text(IDC_SUN_LONGITUDE_EDIT), "90");
    EXPECT_EQ(text(IDC_SUN_LONGITUDE_LIST), "East");
    EXPECT_EQ(text(IDC_PROJECTION_LIST), "Globe");
    switchTab(0);
    EXPECT_TRUE(isChecked(IDC_RANDOM_POSITION));
    okButton();
    EXPECT_EQ(storedRecord(OUTPUT_WALLPAPER).randomPosition, 1);
    EXPECT_EQ(storedRecord(OUTPUT_SCREENSAVER).randomPosition, 0);
    quit();
}

TEST_F(MainDialogHarness, DraggingTheMarkerInViewFromSunSwitchesToTheSelectedArea) {
    storeRecords(plainRecord(OUTPUT_WALLPAPER, 0), plainRecord(OUTPUT_SCREENSAVER, 0));
    start();
    click(IDC_VIEW_FROM_SUN);
    ASSERT_TRUE(isChecked(IDC_VIEW_FROM_SUN));
    EXPECT_TRUE(IsWindowEnabled(item(IDC_SUN_LATITUDE_EDIT)));
    const std::string before = text(IDC_VIEWPOINT_EDIT);
    HWND map = item(IDC_MAP_AREA_SELECTOR);
    ASSERT_NE(map, nullptr);
    SIZE size = clientSize(map);
    // The drag ends at a quarter of the width and height, hence 0.25 for both. Whole-pixel
    // positions make the result inexact, so two pixels are allowed: 0.01 on a view 200 pixels
    // wide.
    drag(map, {size.cx / 2, size.cy / 2}, {size.cx / 4, size.cy / 4});
    EXPECT_TRUE(isChecked(IDC_VIEW_SELECTED_AREA));
    EXPECT_FALSE(isChecked(IDC_VIEW_FROM_SUN));
    EXPECT_NE(text(IDC_VIEWPOINT_EDIT), before);
    okButton();
    ViewSettings stored = storedRecord(OUTPUT_WALLPAPER);
    EXPECT_EQ(stored.viewMode, VIEW_SELECTED_AREA);
    EXPECT_NEAR(stored.viewpointX, 0.25, 2.0 / size.cx);
    EXPECT_NEAR(stored.viewpointY, 0.25, 2.0 / size.cy);
    quit();
}

TEST_F(MainDialogHarness, TheScreenRectanglesEdgeStopsBeforeItsOppositeAndADoubleClickResetsIt) {
    storeRecords(plainRecord(OUTPUT_WALLPAPER, 0), plainRecord(OUTPUT_SCREENSAVER, 0));
    start();
    HWND screen = item(IDC_SCREEN_AREA_SELECTOR);
    ASSERT_NE(screen, nullptr);
    SIZE size = clientSize(screen);
    ASSERT_GT(size.cx, 20);
    // Grabs the left edge one pixel inside and pulls it 40 pixels past the right border. The edge
    // stops at 0.9, a tenth of the width before the right edge at 1.0, so the area cannot become
    // empty or turn over.
    drag(screen, {1, size.cy / 2}, {size.cx + 40, size.cy / 2});
    okButton();
    ViewSettings stored = storedRecord(OUTPUT_WALLPAPER);
    EXPECT_NEAR(stored.areaLeft, 0.9, 1e-9);
    EXPECT_EQ(stored.areaRight, 1.0);
    EXPECT_EQ(stored.areaTop, 0.0);

    // OK has hidden the dialog, so it is opened again first; the double click then returns the
    // left edge from 0.9 to 0.
    deliver(dialog, WM_COMMAND, IDM_OPTIONS, 0);
    deliver(screen, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(size.cx / 2, size.cy / 2));
    okButton();
    EXPECT_EQ(storedRecord(OUTPUT_WALLPAPER).areaLeft, 0.0);
    quit();
}

TEST_F(MainDialogHarness, CancelAfterApplyRendersTheBackupAndLeavesTheDesktopAlone) {
    ViewSettings wallpaper = plainRecord(OUTPUT_WALLPAPER, 1);
    wallpaper.zoom = 0.5;
    storeRecords(wallpaper, plainRecord(OUTPUT_SCREENSAVER, 0));
    start();
    const std::string image = data.file("Orbiscape.bmp");
    std::uint64_t rendered = 0;
    // The start image, then the first render.
    ASSERT_TRUE(waitUntil([&] { return tick(1), (rendered = writeTime(image)) != 0; }, 30000));
    // The result is not checked: when the first picture seen was already the render, no second
    // write need follow and the wait just runs out. The time is read again afterwards in either
    // case.
    waitUntil([&] { return tick(1), writeTime(image) != rendered; }, 20000);
    rendered = writeTime(image);
    const DesktopSettings installed = seenByAProgram();
    ASSERT_EQ(installed.wallpaper, image);

    moveSlider(1000);
    // Posting returns at once, and the ticks sent by the loop keep the scheduler going until the
    // picture's write time changes.
    PostMessageA(dialog, WM_COMMAND, IDC_APPLY, 0);
    ASSERT_TRUE(waitUntil([&] { return tick(1), writeTime(image) != rendered; }, 30000)) << "Apply renders";
    rendered = writeTime(image);
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(waitUntil([&] { return tick(1), writeTime(image) != rendered; }, 30000))
        << "Cancel renders the backup again";
    // The render runs on its own threads and may finish before the dialog has
    // handled the rest of Cancel.
    EXPECT_TRUE(waitUntil([&] { return !IsWindowVisible(dialog); }, 5000));
    EXPECT_EQ(text(IDC_ZOOM_EDIT), "50");
    EXPECT_TRUE(seenByAProgram() == installed) << "the installed outputs stay as they were";
    quit();
    EXPECT_NEAR(storedRecord(OUTPUT_WALLPAPER).zoom, 0.5, 1e-9);
}

TEST_F(MainDialogHarness, OkWithBothOutputsOffStoresAndGivesTheUsersWallpaperBack) {
    storeRecords(plainRecord(OUTPUT_WALLPAPER, 1), plainRecord(OUTPUT_SCREENSAVER, 0));
    start();
    ASSERT_EQ(seenByAProgram().wallpaper, data.file("Orbiscape.bmp"));
    ASSERT_TRUE(isChecked(IDC_ACTIVE_CHECK));
    click(IDC_ACTIVE_CHECK);
    EXPECT_FALSE(IsWindowEnabled(item(IDC_INTERVAL_EDIT)));
    switchTab(1);
    EXPECT_FALSE(isChecked(IDC_ACTIVE_CHECK));
    // OK acts on the desktop at once: the user's wallpaper is checked while the program is still
    // running, before quit could have restored it.
    okButton();
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_EQ(storedRecord(OUTPUT_WALLPAPER).active, 0);
    EXPECT_EQ(storedRecord(OUTPUT_SCREENSAVER).active, 0);
    EXPECT_EQ(seenByAProgram().wallpaper, kUserWallpaper);
    quit();
}

TEST_F(MainDialogHarness, SixtyTicksRenderTheWallpaperAndTheRefreshNoticesTheUsersChoice) {
    ViewSettings wallpaper = plainRecord(OUTPUT_WALLPAPER, 1);
    // With one minute as the interval, the 60 ticks further down make the next render due.
    wallpaper.interval = 1;
    storeRecords(wallpaper, plainRecord(OUTPUT_SCREENSAVER, 0));
    start("-MINIMIZE", SW_SHOWMINNOACTIVE);
    const std::string image = data.file("Orbiscape.bmp");
    std::uint64_t first = writeTime(image);
    ASSERT_TRUE(waitUntil([&] { return tick(1), writeTime(image) != first; }, 30000)) << "the start's own render";
    // The start's render finishes and its refresh is done before the user acts.
    Sleep(500);
    tick(3);
    first = writeTime(image);
    // The user picks a wallpaper of their own meanwhile.
    chooseWallpaper(kUserWallpaper);
    tick(60);
    ASSERT_TRUE(waitUntil([&] { return tick(1), writeTime(image) != first; }, 30000)) << "a new wallpaper image";
    // Once the image is complete, the refresh of a later tick finds the
    // user's wallpaper and switches the output off.
    std::uint64_t seen = 0;
    // Counts rounds in a row with an unchanged write time. The file's time can move while it is
    // being written, so four equal readings are taken as the finished picture; a change, such as
    // the first reading against seen = 0, starts again at 0.
    int quietRounds = 0;
    waitUntil(
        [&] {
            tick(1);
            std::uint64_t now = writeTime(image);
            quietRounds = now == seen ? quietRounds + 1 : 0;
            seen = now;
            return quietRounds >= 4;
        },
        20000);
    tick(2);
    EXPECT_EQ(seenByAProgram().wallpaper, kUserWallpaper);
    quit();
    // The record is read after quitting, so it shows that the switch-off reached the registry and
    // not just the program's memory.
    EXPECT_EQ(storedRecord(OUTPUT_WALLPAPER).active, 0);
}

TEST_F(MainDialogHarness, ARenderErrorIsReportedOnce) {
    ViewSettings screenSaver = plainRecord(OUTPUT_SCREENSAVER, 1);
    // No file has this map name, so the render fails. Only the screen saver is active, which is
    // why the message names its image.
    std::snprintf(screenSaver.mapName, sizeof screenSaver.mapName, "%s", "Missing (10 km)");
    storeRecords(plainRecord(OUTPUT_WALLPAPER, 0), screenSaver);
    start("-MINIMIZE", SW_SHOWMINNOACTIVE);
    std::string message;
    HWND box = nullptr;
    // Posted, so that a tick showing the box does not hold the test up.
    ASSERT_TRUE(waitUntil(
        [&] {
            PostMessageA(dialog, WM_TIMER, kSchedulerTimer, 0);
            return (box = findMessageBox(running->processId(), &message)) != nullptr;
        },
        30000));
    EXPECT_EQ(message, "The screen saver image could not be updated!\nError code: 38.");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(box); }));
    // These ticks are sent, so a box shown by one of them would hold up its handler and fail the
    // send after 20 seconds. pumpFor then leaves time for a late report before the last ticks.
    tick(120);
    pumpFor(1500);
    tick(5);
    EXPECT_EQ(findMessageBox(running->processId(), &message), nullptr) << "shown again: " << message;
    quit();
}

TEST_F(MainDialogHarness, TheRefreshReappliesTheNewWallpaperWhileItIsStillOurs) {
    ViewSettings wallpaper = plainRecord(OUTPUT_WALLPAPER, 1);
    wallpaper.interval = 1;
    storeRecords(wallpaper, plainRecord(OUTPUT_SCREENSAVER, 0));
    start("-MINIMIZE", SW_SHOWMINNOACTIVE);
    const std::string image = data.file("Orbiscape.bmp");
    std::uint64_t first = writeTime(image);
    ASSERT_TRUE(waitUntil([&] { return tick(1), writeTime(image) != first; }, 30000)) << "the start's own render";
    Sleep(500);
    tick(3);
    // Our image under another spelling still counts as ours; only a refresh
    // that applies the wallpaper again writes the program's own spelling.
    std::string upper = image;
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    chooseWallpaper(upper);
    // Makes sure that the system really holds the upper-case spelling; otherwise the return to the
    // program's own spelling below would prove nothing.
    ASSERT_EQ(seenByAProgram().wallpaper, upper);
    first = writeTime(image);
    tick(60);
    ASSERT_TRUE(waitUntil([&] { return tick(1), writeTime(image) != first; }, 30000)) << "a new wallpaper image";
    EXPECT_TRUE(waitUntil([&] { return tick(1), seenByAProgram().wallpaper == image; }, 20000))
        << "the new image is applied again";
    quit();
    EXPECT_EQ(storedRecord(OUTPUT_WALLPAPER).active, 1);
}

namespace {

// A dialog of the program by its caption, once it shows.
HWND waitForDialog(DWORD processId, const char* caption) {
    // Visibility is required because a dialog exists before it is shown and may still be filling
    // its controls. After 20 seconds without a match the result is nullptr.
    HWND found = nullptr;
    waitUntil(
        [&] {
            for (HWND window = FindWindowA("#32770", caption); window;
                 window = FindWindowExA(nullptr, window, "#32770", caption)) {
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                if (owner == processId && IsWindowVisible(window)) found = window;
            }
            return found != nullptr;
        },
        20000);
    return found;
}

// Binary mode keeps line-end bytes as they are. A file that cannot be opened gives an empty
// string, which fails the size checks.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_F(MainDialogHarness, EachAdvancedButtonOpensItsLayersDialogOnTheCurrentPage) {
    ViewSettings wallpaper = plainRecord(OUTPUT_WALLPAPER, 0);
    wallpaper.nightView = wallpaper.clouds = wallpaper.cities = wallpaper.background = wallpaper.antiAliasing = 1;
    storeRecords(wallpaper, plainRecord(OUTPUT_SCREENSAVER, 0));
    start();
    struct Case {
        int button;
        const char* caption;
    };
    const Case cases[] = {{IDC_DAY_ADVANCED, "Day view"},
                          {IDC_NIGHT_ADVANCED, "Night view"},
                          {IDC_CLOUDS_ADVANCED, "Clouds"},
                          {IDC_BACKGROUND_ADVANCED, "Background"},
                          {IDC_ANTI_ALIASING_ADVANCED, "Anti-Aliasing"},
                          {IDC_CITIES_ADVANCED, "Cities"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // Posted: the click runs the modal dialog inside the program.
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), reinterpret_cast<LPARAM>(item(c.button)));
        HWND layer = waitForDialog(running->processId(), c.caption);
        ASSERT_NE(layer, nullptr);
        if (c.button == IDC_DAY_ADVANCED) {
            // "Brightness:" to its right end, then OK.
            HWND slider = GetDlgItem(layer, IDC_LAYER_SLIDER_3);
            // Position 200 comes back at the end of the test as a stored brightness of 100.
            SendMessageA(slider, TBM_SETPOS, TRUE, 200);
            deliver(layer, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(slider));
            deliver(layer, WM_COMMAND, IDOK, 0);
        } else {
            // Cancel closes the other five without a change; each dialog must be gone before the
            // next button is tried.
            deliver(layer, WM_COMMAND, IDCANCEL, 0);
        }
        // The modal loop destroys the dialog after the handler has returned,
        // so its end is waited for rather than assumed.
        EXPECT_TRUE(waitUntil([&] { return !IsWindow(layer); }, 20000));
        sync();
    }
    // The layer dialog's OK changes the page's record; this OK of the main dialog is the one after
    // which the registry is read.
    okButton();
    EXPECT_EQ(storedRecord(OUTPUT_WALLPAPER).dayBrightness, 100);
    quit();
}

TEST_F(MainDialogHarness, APresetIsTriedOnTheMainDialogAtOnceAndCancelRestoresThePage) {
    ViewSettings globe = plainRecord(OUTPUT_SCREENSAVER, 0);
    // Based on the screen saver's record because that shows a globe; the wallpaper page shows a
    // map, so projection and zoom both reveal the preset.
    globe.zoom = 0.8;
    globe.version = 2.1f;
    data.write("Globe Test.ocp", std::string(reinterpret_cast<const char*>(&globe), sizeof globe));
    storeRecords(plainRecord(OUTPUT_WALLPAPER, 0), plainRecord(OUTPUT_SCREENSAVER, 0));
    start();
    ASSERT_EQ(text(IDC_PROJECTION_LIST), "Map");
    const std::string zoomBefore = text(IDC_ZOOM_EDIT);

    PostMessageA(item(IDC_PRESET_BUTTON), BM_CLICK, 0, 0);
    HWND presets = waitForDialog(running->processId(), "Preset");
    ASSERT_NE(presets, nullptr) << "Preset... opens the Preset dialog";
    HWND list = GetDlgItem(presets, IDC_PRESET_LIST);
    // The list is sorted: "Default Globe View", "Default Map View", "Globe Test", "Map Only",
    // "Orbiscape 1.0". Its texts cannot be read from another process.
    ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 5);
    const WPARAM index = 2;
    deliver(list, LB_SETCURSEL, index, 0);
    // LB_SETCURSEL does not notify the parent, so the selection message a user's click would cause
    // is sent separately.
    deliver(presets, WM_COMMAND, MAKEWPARAM(IDC_PRESET_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    EXPECT_EQ(text(IDC_PROJECTION_LIST), "Globe") << "the main dialog shows the preset at once";
    EXPECT_EQ(text(IDC_ZOOM_EDIT), "80");

    PostMessageA(presets, WM_COMMAND, IDCANCEL, 0);
    waitUntil([&] { return !IsWindow(presets); }, 20000);
    sync();
    EXPECT_EQ(text(IDC_PROJECTION_LIST), "Map");
    EXPECT_EQ(text(IDC_ZOOM_EDIT), zoomBefore);
    quit();
}

TEST_F(MainDialogHarness, BuiltInPresetsAndRoutesAreWrittenAgainAtEveryStart) {
    // Both files are planted with wrong contents: one ten bytes longer than a record, and a route
    // of the right size filled with y. The start has to put the built-in contents in their place.
    data.write("Map Only.ocp", std::string(sizeof(ViewSettings) + 10, 'x'));
    data.write("Around the Equator.occ", std::string(640, 'y'));
    storeRecords(plainRecord(OUTPUT_WALLPAPER, 0), plainRecord(OUTPUT_SCREENSAVER, 0));
    start();
    const ViewSettings preview = defaultMapPreviewSettings();
    // Just the length of one record is compared, so this says nothing about bytes behind it in the
    // file.
    EXPECT_EQ(fileBytes(data.file("Map Only.ocp")).substr(0, sizeof preview),
              std::string(reinterpret_cast<const char*>(&preview), sizeof preview));
    EXPECT_EQ(fileBytes(data.file("Default Map View.ocp")).size(), sizeof(ViewSettings));
    const std::string route = fileBytes(data.file("Around the Equator.occ"));
    ASSERT_EQ(route.size(), 640u);
    std::int32_t endMark = 0;
    // Reads the minutes of the third point, where -1 marks the end, so the route has two points.
    // memcpy is used because a string's bytes need not be aligned for a 32-bit integer.
    std::memcpy(&endMark, route.data() + 2 * sizeof(CameraPathPoint) + offsetof(CameraPathPoint, minutes),
                sizeof endMark);
    EXPECT_EQ(endMark, -1);
    EXPECT_EQ(fileBytes(data.file("Around the World in 80 Minutes.occ")).size(), 640u);
    quit();
}

TEST_F(MainDialogHarness, DefineOpensTheCameraPathDialogOverTheCameraImageAndOkKeepsTheRoute) {
    ViewSettings wallpaper = plainRecord(OUTPUT_WALLPAPER, 0);
    wallpaper.viewMode = VIEW_CAMERA_PATH;
    storeRecords(wallpaper, plainRecord(OUTPUT_SCREENSAVER, 0));
    start();
    ASSERT_TRUE(IsWindowEnabled(item(IDC_DEFINE_PATH)));
    PostMessageA(item(IDC_DEFINE_PATH), BM_CLICK, 0, 0);
    HWND paths = waitForDialog(running->processId(), "Camera path");
    ASSERT_NE(paths, nullptr) << "Define... opens the Camera path dialog";
    EXPECT_NE(writeTime(data.file("OCCamImg.bmp")), 0u) << "the camera image is rendered for the map";
    HWND list = GetDlgItem(paths, IDC_PATH_PRESETS);
    // Counted from the end: with three entries the index is 3 - 2 = 1.
    const LRESULT index = SendMessageA(list, LB_GETCOUNT, 0, 0) - 2;  // sorted: the 80-minute route is second
    deliver(list, LB_SETCURSEL, index, 0);
    // The double click loads the route into the list of way points, where 19 entries are then
    // expected.
    deliver(paths, WM_COMMAND, MAKEWPARAM(IDC_PATH_PRESETS, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
    EXPECT_EQ(SendMessageA(GetDlgItem(paths, IDC_PATH_WAYPOINTS), LB_GETCOUNT, 0, 0), 19);
    PostMessageA(paths, WM_COMMAND, IDOK, 0);
    waitUntil([&] { return !IsWindow(paths); }, 20000);
    // The camera dialog's OK gives the 19 points to the page's record, and the main dialog's OK
    // stores them, so both are needed in this order.
    okButton();
    EXPECT_EQ(storedRecord(OUTPUT_WALLPAPER).pathPointCount, 19);
    quit();
}
