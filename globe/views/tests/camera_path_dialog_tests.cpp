// The Camera path dialog with the program's own template, driven by the
// messages a user's actions send: the route files, New / Delete / Clear,
// the in-place cell editor, dragging a waypoint over the camera image, and
// OK as the only way the page changes.

#include "globe/views/camera_path_dialog.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

#include "common/program_support.h"
#include "globe/render/render_jobs.h"
#include "globe/render/tests/render_fixture.h"
#include "globe/views/camera_path_file.h"
#include "globe/views/path_map_geometry.h"
#include "globe/views/waypoint_text.h"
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

constexpr double kDegree = 0.017453292519943295;
constexpr char kMapName[] = "Test (10 km)";

// The render host is given pointers to these records, so they live at file scope and SetUp refills
// them for each test.
ViewSettings outputs[OUTPUT_COUNT];
ViewSettings mapPreview;

// Leaves width and height as the caller set them for other jobs, and also while there is no map or
// it has no size yet.
void cameraImageSize(RenderJob job, std::int32_t* width, std::int32_t* height) {
    ImageView* view = job == JOB_CAMERA_IMAGE ? cameraPathMap() : nullptr;
    if (view && view->displayedWidth() > 0 && view->displayedHeight() > 0) {
        *width = view->displayedWidth();
        *height = view->displayedHeight();
    }
}
// Loads the picture into the open dialog's map view. Without such a view, or for another job, it
// returns 0.
int loadCameraImage(RenderJob job, const char* path) {
    ImageView* view = job == JOB_CAMERA_IMAGE ? cameraPathMap() : nullptr;
    return view ? view->loadImageFile(path) : 0;
}

// Dispatches what is queued and returns without waiting for more. The render host calls it as its
// message pump, and scripts call it before they look at the map.
void pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// A preview map of the whole Earth: the real picture when the environment
// names one (VIEWS_PREVIEW_MAP, for screenshots), else a gradient.
std::string previewMap() {
    if (const char* path = std::getenv("VIEWS_PREVIEW_MAP")) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that is missing or empty falls through to the gradient, so a wrong path does not
        // stop the tests.
        if (!bytes.empty()) return bytes;
    }
    // Over 300 by 150 pixels the first byte runs from 60 to 209 and the second from 100 to 249, so
    // neither wraps.
    return render_testing::colourMap(300, 150, [](int x, int y) {
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(60 + x / 2), static_cast<std::uint8_t>(100 + y), 90};
    });
}

// Gives each test its own folder with a map and the built-in routes, a render host, and a page
// without waypoints. A script runs while the dialog is open and mostly collects what it sees in
// local variables. The expectations then follow once run has returned and the page has its final
// state.
class CameraPathDialog : public ::testing::Test {
protected:
    void SetUp() override {
        programSupport.instance = GetModuleHandleA(nullptr);
        programSupport.productName = "Orbiscape";
        programSupport.programDir = folder.dir();
        programSupport.dataDir = folder.dir();
        // The folder gets only this 144 km map although the outputs name the 10 km one, so the
        // camera image has no other map file to draw from.
        folder.write("Test (144 km).map", previewMap());
        writeBuiltInCameraPaths(folder.dir());
        for (int output = 0; output < OUTPUT_COUNT; ++output) {
            outputs[output] = defaultOutputSettings(static_cast<OutputIndex>(output));
            std::snprintf(outputs[output].mapName, sizeof outputs[output].mapName, "%s", kMapName);
        }
        mapPreview = defaultMapPreviewSettings();
        RenderHost host;
        host.programFolder = folder.dir();
        host.outputSettings = outputs;
        host.mapPreviewSettings = &mapPreview;
        host.imageViewSize = cameraImageSize;
        host.loadImageFile = loadCameraImage;
        host.pumpMessages = pump;
        setRenderHost(host);
        // Copied after the loop above, so the page carries the test map's name too.
        page = outputs[OUTPUT_WALLPAPER];
        // Starts empty, so every waypoint found later was put there by the script.
        page.pathPointCount = 0;
    }
    // Runs before the fixture's members are destroyed, so the host is cleared while the folder
    // still exists.
    void TearDown() override { setRenderHost(RenderHost{}); }

    // Returns only when the script has closed the dialog, so a script has to end with OK or
    // Cancel. The result is the id of that button.
    INT_PTR run(ModalDriver& driver) {
        driver.caption = "Camera path";
        return driver.run([&] { return runCameraPathDialog(nullptr, page); });
    }

    TempFolder folder;
    ViewSettings page{};
};

// The map view; the hidden static it covers has the same id.
HWND mapOf(HWND) {
    return cameraPathMap() ? cameraPathMap()->window() : nullptr;
}

// A double-click on a cell of the waypoint list: the cursor over the
// column, then the notification the list sends.
HWND openCell(HWND dialog, int row, int column) {
    HWND list = GetDlgItem(dialog, IDC_PATH_WAYPOINTS);
    // LBN_DBLCLK alone selects nothing. A real double-click would have selected the row first, so
    // that is done by hand.
    SendMessageA(list, LB_SETCURSEL, row, 0);
    RECT rowRect{};
    SendMessageA(list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rowRect));
    // The middles of the columns between the tab stops 27, 58 and 90 dialog units.
    const int middles[4] = {13, 42, 74, 100};
    RECT cell{middles[column], 0, 0, 0};
    // Turns dialog units into pixels for the dialog's font, so the column middles hold at any font
    // size. Only the left edge is used.
    MapDialogRect(dialog, &cell);
    POINT point{rowRect.left + cell.left, (rowRect.top + rowRect.bottom) / 2};
    // The notification carries no position, so the column can only be told from the cursor, and
    // SetCursorPos wants screen coordinates.
    ClientToScreen(list, &point);
    SetCursorPos(point.x, point.y);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_PATH_WAYPOINTS, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
    // The cell editor is a child of the list and not of the dialog. The result is null when no
    // editor has opened.
    return GetDlgItem(list, IDC_PATH_CELL_EDIT);
}

std::string windowText(HWND window) {
    char text[300] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

void typeAndEnter(HWND edit, const char* text) {
    SetWindowTextA(edit, text);
    // Sent straight to the edit, the character bypasses the dialog's keyboard handling, where
    // Enter would press the default button.
    SendMessageA(edit, WM_CHAR, VK_RETURN, 0);
}

}  // namespace

// Follows a route from its file through the list to the page. The rows are rounded for display,
// while the page must receive the exact numbers.
TEST_F(CameraPathDialog, ARouteFileFillsTheListAndOkCopiesItIntoThePage) {
    std::vector<std::string> routes, rows;
    bool mapShown = false;
    ModalDriver driver;
    driver.script = [&](HWND dialog) {
        routes = listEntries(dialog, IDC_PATH_PRESETS);
        selectListText(dialog, IDC_PATH_PRESETS, "Around the World in 80 Minutes", LBN_DBLCLK);
        rows = listEntries(dialog, IDC_PATH_WAYPOINTS);
        pump();
        mapShown = cameraPathMap() && cameraPathMap()->hasImage() && IsWindowVisible(mapOf(dialog));
        saveWindowPicture(dialog, "camera-path-dialog");
        pressButton(dialog, IDOK);
    };
    EXPECT_EQ(run(driver), IDOK);
    // The route list shows file names without extension, in just this order, so the folder must
    // hold no other route file.
    EXPECT_EQ(routes,
              (std::vector<std::string>{"Around the Equator", "Around the World in 80 Minutes", "From Pole to Pole"}));
    ASSERT_EQ(rows.size(), 19u);
    // The first row shows the start as a time of day. Later rows show the minutes taken from the
    // waypoint before, such as the 7 in row 11.
    EXPECT_EQ(rows[0], "52\xB0 N\t0\xB0 W   \t08:45\t100");
    EXPECT_EQ(rows[11], "37\xB0 N\t180\xB0 E   \t7\t100");
    EXPECT_TRUE(mapShown) << "the camera image is the map's background";
    EXPECT_NE(GetFileAttributesA(folder.file("OCCamImg.bmp").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(page.pathPointCount, 19);
    // The list shows this latitude as 52, yet 51.5 degrees arrive in the page, so the rounding
    // stays in the text.
    EXPECT_DOUBLE_EQ(page.cameraPath[0].latitude, 51.5 * kDegree);
    EXPECT_EQ(cameraPathMap(), nullptr) << "closing destroys the map";
}

// Starts from the four waypoints of a built-in route: New makes five, Delete leaves four, and many
// more New presses fill the path. The page is compared byte for byte after Cancel.
TEST_F(CameraPathDialog, NewDeleteAndClearEditOnlyTheWorkingCopyUntilOk) {
    std::vector<std::string> afterNew, afterDelete, afterClear;
    int countAtFull = 0;
    ModalDriver driver;
    driver.script = [&](HWND dialog) {
        selectListText(dialog, IDC_PATH_PRESETS, "From Pole to Pole", LBN_DBLCLK);
        pressButton(dialog, IDC_PATH_NEW);
        afterNew = listEntries(dialog, IDC_PATH_WAYPOINTS);
        SendMessageA(GetDlgItem(dialog, IDC_PATH_WAYPOINTS), LB_SETCURSEL, 1, 0);
        // LB_SETCURSEL does not notify the parent, so the selection change is reported by hand, as
        // a click would do it.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_PATH_WAYPOINTS, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_PATH_WAYPOINTS)));
        pressButton(dialog, IDC_PATH_DELETE);
        afterDelete = listEntries(dialog, IDC_PATH_WAYPOINTS);
        // Sixteen presses fill the path from 4 to its capacity of 20, and the other fourteen must
        // add nothing.
        for (int i = 0; i < 30; ++i) pressButton(dialog, IDC_PATH_NEW);
        countAtFull = static_cast<int>(listEntries(dialog, IDC_PATH_WAYPOINTS).size());
        pressButton(dialog, IDC_PATH_CLEAR);
        afterClear = listEntries(dialog, IDC_PATH_WAYPOINTS);
        pressButton(dialog, IDC_PATH_DELETE);  // nothing to delete
        pressButton(dialog, IDCANCEL);
    };
    const ViewSettings before = page;
    EXPECT_EQ(run(driver), IDCANCEL);
    ASSERT_EQ(afterNew.size(), 5u);
    // A new waypoint goes to the end of the list and starts at 0 N, 0 E with 10 minutes and zoom
    // 100.
    EXPECT_EQ(afterNew[4], "0\xB0 N\t0\xB0 E   \t10\t100");
    ASSERT_EQ(afterDelete.size(), 4u);
    // The second waypoint (90 S, 0 E) went; the later ones moved up.
    EXPECT_EQ(afterDelete[1], "90\xB0 S\t180\xB0 E   \t0\t100");
    EXPECT_EQ(countAtFull, 20);
    EXPECT_TRUE(afterClear.empty());
    EXPECT_EQ(std::memcmp(&page, &before, sizeof page), 0) << "Cancel leaves the page alone";
}

TEST_F(CameraPathDialog, CellsAreEditedInPlacePerColumn) {
    // One edit of one cell: the text the editor opens with, the text typed over it, and the whole
    // row afterwards, which also shows that the other columns stayed as they were.
    struct Case {
        int row, column;
        const char* typed;
        const char* initial;
        const char* after;  // the row afterwards
    };
    // In row 0 the minutes column is a time of day, so 25:70 ends at 23:59. In row 1 it is a plain
    // number of minutes. The text "abc" leaves the zoom at 100. The last case must stay last,
    // because the check after the loop reads the page it leaves behind.
    const Case cases[] = {
        {0, COLUMN_MINUTES, "25:70", "00:00", "0\xB0 N\t180\xB0 W   \t23:59\t100"},
        {0, COLUMN_LATITUDE, "45 S", "0\xB0 N", "45\xB0 S\t180\xB0 W   \t00:00\t100"},
        {0, COLUMN_LONGITUDE, "-45", "180\xB0 W", "0\xB0 N\t45\xB0 E   \t00:00\t100"},
        {0, COLUMN_ZOOM, "29", "100", "0\xB0 N\t180\xB0 W   \t00:00\t29"},
        {1, COLUMN_ZOOM, "abc", "100", "0\xB0 N\t180\xB0 E   \t60\t100"},
        {1, COLUMN_MINUTES, "0", "60", "0\xB0 N\t180\xB0 E   \t0\t100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case ends with OK, which puts the route into the page, so the next one has to start
        // empty again.
        page.pathPointCount = 0;
        std::string initial, row;
        bool editorOpen = false, stillSelected = false;
        ModalDriver driver;
        driver.script = [&](HWND dialog) {
            selectListText(dialog, IDC_PATH_PRESETS, "Around the Equator", LBN_DBLCLK);
            HWND edit = openCell(dialog, c.row, c.column);
            editorOpen = edit != nullptr;
            if (edit) {
                initial = windowText(edit);
                if (c.row == 1 && c.column == COLUMN_MINUTES) saveWindowPicture(dialog, "camera-path-cell-edit");
                typeAndEnter(edit, c.typed);
            }
            row = listEntries(dialog, IDC_PATH_WAYPOINTS)[c.row];
            // A list box cannot change a string in place. Rewriting a row means deleting and
            // inserting it, which loses the selection unless it is set again.
            stillSelected = SendMessageA(GetDlgItem(dialog, IDC_PATH_WAYPOINTS), LB_GETCURSEL, 0, 0) == c.row;
            pressButton(dialog, IDOK);
        };
        run(driver);
        ASSERT_TRUE(editorOpen);
        EXPECT_EQ(initial, c.initial);
        EXPECT_EQ(row, c.after);
        EXPECT_TRUE(stillSelected);
        // The route has two waypoints, and editing a cell neither adds nor removes one.
        EXPECT_EQ(page.pathPointCount, 2);
    }
    // Relies on the last case of the table, which typed 0 into the minutes of row 1.
    EXPECT_EQ(page.cameraPath[1].minutes, 0) << "0 minutes make a jump";
}

TEST_F(CameraPathDialog, EscapeInACellKeepsTheWaypoint) {
    std::string row;
    ModalDriver driver;
    driver.script = [&](HWND dialog) {
        selectListText(dialog, IDC_PATH_PRESETS, "Around the Equator", LBN_DBLCLK);
        HWND edit = openCell(dialog, 1, COLUMN_ZOOM);
        ASSERT_NE(edit, nullptr);
        SetWindowTextA(edit, "7");
        // Goes to the edit itself, so it ends the cell and not the dialog. The OK that follows
        // then shows that the typed 7 was dropped.
        SendMessageA(edit, WM_CHAR, VK_ESCAPE, 0);
        row = listEntries(dialog, IDC_PATH_WAYPOINTS)[1];
        pressButton(dialog, IDOK);
    };
    run(driver);
    EXPECT_EQ(row, "0\xB0 N\t180\xB0 E   \t60\t100");
    // The record holds the zoom as a factor, so 1.0 is what the list shows as 100.
    EXPECT_EQ(page.cameraPath[1].zoom, 1.0);
}

TEST_F(CameraPathDialog, DraggingAWaypointMovesItAndRewritesItsRow) {
    std::string row;
    int selected = -1;
    ModalDriver driver;
    driver.script = [&](HWND dialog) {
        selectListText(dialog, IDC_PATH_PRESETS, "From Pole to Pole", LBN_DBLCLK);
        // Lets queued messages through first, so that the map's size is settled before pixels are
        // computed from it.
        pump();
        HWND map = mapOf(dialog);
        RECT client{};
        GetClientRect(map, &client);
        // Waypoint 1 (90 S, 0 E) sits at the middle of the bottom edge.
        const MapPixel from = waypointPixel(-90 * kDegree, 0, client.right, client.bottom);
        // Three quarters across is -180 + 270 = 90 E, and a quarter down is 90 - 45 = 45 N.
        const POINT to{client.right * 3 / 4, client.bottom / 4};
        // Pressed two pixels above the waypoint's own pixel, which keeps the press off the bottom
        // edge and needs a grab that allows a small miss.
        SendMessageA(map, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y - 2));
        // A stop on the way, so that the waypoint has to follow the last move and not the first.
        SendMessageA(map, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x / 2, to.y));
        SendMessageA(map, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        SendMessageA(map, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
        // Moves after the release are no drag.
        SendMessageA(map, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
        row = listEntries(dialog, IDC_PATH_WAYPOINTS)[1];
        saveWindowPicture(dialog, "camera-path-drag");
        selected = static_cast<int>(SendMessageA(GetDlgItem(dialog, IDC_PATH_WAYPOINTS), LB_GETCURSEL, 0, 0));
        pressButton(dialog, IDOK);
    };
    run(driver);
    // Compared with the row formatted from the page and not with fixed text, since the pixel
    // reached may round to a neighbouring degree.
    EXPECT_EQ(row, formatWaypointRow(page.cameraPath[1], 1));
    // The script never selected a row, so grabbing the waypoint on the map must have done it.
    EXPECT_EQ(selected, 1);
    // One pixel of a map about 300 pixels wide is 1.2 degrees.
    EXPECT_NEAR(page.cameraPath[1].latitude, 45 * kDegree, 0.03);
    EXPECT_NEAR(page.cameraPath[1].longitude, 90 * kDegree, 0.03);
    EXPECT_EQ(page.cameraPath[0].latitude, 90 * kDegree) << "only the grabbed waypoint moves";
}

TEST_F(CameraPathDialog, SaveAsWritesTheWorkingCopyAndDeleteAsksFirst) {
    ModalDriver driver;
    // Prepared answers for the dialogs that open on top: this path for Save As and OK for the
    // question before deleting.
    driver.savePath = folder.file("Mine.occ");
    driver.messageBoxAnswer = IDOK;
    std::vector<std::string> afterSave, afterDelete;
    driver.script = [&](HWND dialog) {
        for (int i = 0; i < 3; ++i) pressButton(dialog, IDC_PATH_NEW);
        pressButton(dialog, IDC_PATH_SAVE_AS);
        afterSave = listEntries(dialog, IDC_PATH_PRESETS);
        // Only selects the route, where other tests send a double-click to load one. Delete then
        // acts on the selection.
        selectListText(dialog, IDC_PATH_PRESETS, "From Pole to Pole", LBN_SELCHANGE);
        pressButton(dialog, IDC_PATH_PRESET_DELETE);
        afterDelete = listEntries(dialog, IDC_PATH_PRESETS);
        pressButton(dialog, IDCANCEL);
    };
    run(driver);
    EXPECT_EQ(driver.saveDialogs, 1);
    // The three built-in routes and the new one.
    EXPECT_EQ(afterSave.size(), 4u);
    EXPECT_EQ(afterDelete.size(), 3u);
    EXPECT_EQ(driver.messages,
              std::vector<std::string>{"The selected file will be deleted!\nDo you want to continue?"});
    // Cancel discarded the working copy, but the file was written at Save As. It is loaded here to
    // show that it holds the three new waypoints.
    ViewSettings loaded = page;
    ASSERT_EQ(loadCameraPath(folder.dir(), "Mine", loaded), CAMERA_PATH_OK);
    EXPECT_EQ(loaded.pathPointCount, 3);
    EXPECT_EQ(loaded.cameraPath[2].minutes, 10);
}
