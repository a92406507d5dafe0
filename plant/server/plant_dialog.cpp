/*
 * Runs the plant dialog from opening to closing. On opening, the plant's values, or those of a
 * request still pending, are copied into the shared plantDialogSession, and the pages work on
 * these copies instead of the plant. MSG_PLANT_UPDATE brings the worker's progress into the copies
 * while the dialog is open. OK and the Leafkeeper button turn them into a care request for the
 * worker; Cancel drops them and restores the plant's rectangle. The end of the edit is then
 * reported to the drawing library's target, which may belong to another process.
 */
#include "plant/server/plant_dialog.h"

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <cstring>
#include <optional>
#include <string>

#include "common/control_tooltips.h"
#include "common/program_support.h"
#include "common/registry.h"
#include "common/stored_handle.h"
#include "plant/server/plant_dialog_pages.h"
#include "plant/server/server_state.h"
#include "plant/server/server_window.h"
#include "resources/lkserver_resource.h"

// One session for the whole process, reset by initialise, so only one dialog can be open at a
// time.
PlantDialogSession plantDialogSession;

namespace {

// Another process's target that hangs is not waited for longer.
constexpr UINT kEditEndedMilliseconds = 2000;
constexpr char kManagerProgram[] = "Leafkeeper.exe";

// This table and the three below are indexed by page number, as are the tab images; a new page
// needs an entry in each, in the same order.
constexpr int kPageTemplates[PAGE_COUNT] = {IDD_CARE_PAGE, IDD_OPTIONS_PAGE, IDD_INFO_PAGE};
constexpr DLGPROC kPageProcedures[PAGE_COUNT] = {carePageProcedure, optionsPageProcedure, infoPageProcedure};
constexpr const char* kPageTitles[PAGE_COUNT] = {"Care", "Options", "Info"};
constexpr const char* kHelpTopics[PAGE_COUNT] = {"PlantCare", "PlantOptions", "PlantInfo"};

// What the dialog owns besides its windows, released when it closes.
struct DialogResources {
    HWND tooltips = nullptr;
    HIMAGELIST tabImages = nullptr;
};
DialogResources dialogResources;

// The handle is copied out of the shared block once, so that the window tested is the window
// returned even if another process changes the field meanwhile.
HWND targetWindow() {
    SharedDrawBlock* block = Scenehook_SharedMem;
    if (!block) return nullptr;
    std::uint32_t target = 0;
    std::memcpy(&target, &block->target, sizeof target);
    HWND window = windowFromStoredHandle(target);
    return IsWindow(window) ? window : nullptr;
}

// Beside the plant, inside the target window's client area (the screen
// without a target).
void placeBesidePlant(HWND dialog) {
    // The position is worked out in target coordinates and converted back at the end. With the
    // target's origin at x = -1920, a plant at screen x 100 lies at 2020, and a result of 2100
    // puts the dialog at screen x 180.
    RECT frame;
    GetWindowRect(dialog, &frame);
    const std::int32_t width = frame.right - frame.left, height = frame.bottom - frame.top;
    HWND target = targetWindow();
    RECT client{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    POINT origin{0, 0};
    if (target) {
        GetClientRect(target, &client);
        ClientToScreen(target, &origin);
    }
    const ScreenRect plant = server.view.rect();
    const ScreenRect p{plant.left - origin.x, plant.top - origin.y, plant.right - origin.x, plant.bottom - origin.y};
    const DialogPoint at =
        plantDialogPosition(width, height, ScreenRect{client.left, client.top, client.right, client.bottom}, p,
                            DialogPoint{frame.left - origin.x, frame.top - origin.y});
    SetWindowPos(dialog, nullptr, at.x + origin.x, at.y + origin.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Hides the other pages first, since all of them occupy the same area. TabCtrl_SetCurSel sends no
// TCN_SELCHANGE, so this does not call itself through onNotify. The page must be within 0 ..
// PAGE_COUNT - 1.
void showPage(HWND dialog, int page) {
    PlantDialogSession& session = plantDialogSession;
    for (int i = 0; i < PAGE_COUNT; ++i)
        if (i != page && session.pages[i]) ShowWindow(session.pages[i], SW_HIDE);
    session.selectedPage = page;
    server.options.selTabIndex = static_cast<std::uint32_t>(page);
    TabCtrl_SetCurSel(GetDlgItem(dialog, IDC_PAGE_TABS), page);
    if (session.pages[page]) ShowWindow(session.pages[page], SW_SHOW);
}

void createPages(HWND dialog) {
    HWND tabs = GetDlgItem(dialog, IDC_PAGE_TABS);
    // Cuts the bitmap into images 16 pixels wide, with magenta as the transparent colour. If it
    // cannot be loaded, the tabs get image -1 and show text only.
    dialogResources.tabImages = ImageList_LoadImageA(server.instance, MAKEINTRESOURCEA(IDB_TAB_IMAGES), 16, 0,
                                                     RGB(255, 0, 255), IMAGE_BITMAP, LR_CREATEDIBSECTION);
    if (dialogResources.tabImages) TabCtrl_SetImageList(tabs, dialogResources.tabImages);
    for (int i = 0; i < PAGE_COUNT; ++i) {
        TCITEMA item{};
        item.mask = TCIF_TEXT | TCIF_IMAGE;
        item.pszText = const_cast<char*>(kPageTitles[i]);
        item.iImage = dialogResources.tabImages ? i : -1;
        SendMessageA(tabs, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
    }
    // The display area in the dialog's coordinates, its top one pixel lower.
    RECT area;
    GetClientRect(tabs, &area);
    TabCtrl_AdjustRect(tabs, FALSE, &area);
    // The rectangle is mapped as two points, its top-left and bottom-right corners.
    MapWindowPoints(tabs, dialog, reinterpret_cast<POINT*>(&area), 2);
    area.top += 1;
    for (int i = 0; i < PAGE_COUNT; ++i) {
        HWND page =
            CreateDialogParamA(server.instance, MAKEINTRESOURCEA(kPageTemplates[i]), dialog, kPageProcedures[i], 0);
        plantDialogSession.pages[i] = page;
        // A page that could not be created stays null in the session, and the dialog works on with
        // the others; users of the handles therefore test them.
        if (!page) continue;
        // The pages are siblings of the tab control, not its children, so they must lie above it
        // to be seen.
        SetWindowPos(page, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                     SWP_NOACTIVATE);
        emboldenDialog(page);
    }
}

void initialise(HWND dialog) {
    emboldenDialog(dialog);
    server.options = readPlantOptions();
    // Clears what the last session left, and must come before createPages: each page's
    // WM_INITDIALOG runs inside its creation and reads the working copies filled here.
    plantDialogSession = PlantDialogSession{};
    WorkingCopies& working = plantDialogSession.working;
    // The snapshot and the pending request are taken in one call, so that both describe the same
    // moment.
    const PlantWorker::CareState state = server.worker.careState();
    const PlantSnapshot& plant = state.plant;
    // Values of the last OK the worker has not stored yet are what the user sees.
    working = state.pending ? loadWorkingCopies(*state.pending, server.view.rect())
                            : loadWorkingCopies(plant, server.view.rect());

    SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(server.plantIcon.get()));
    SendMessageA(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(server.smallPlantIcon.get()));
    dialogResources.tooltips = createTooltipWindow(dialog);
    SetWindowTextA(dialog, plant.plantName.c_str());
    placeBesidePlant(dialog);

    createPages(dialog);
    addControlTooltips(dialog, dialogResources.tooltips, server.instance);
    const std::uint32_t stored = server.options.selTabIndex;
    // The stored index comes from outside the dialog; one that names no page, such as 7, opens the
    // Care page.
    showPage(dialog, stored < PAGE_COUNT ? static_cast<int>(stored) : PAGE_CARE);
}

// Runs after Cancel as well as OK. If the key cannot be opened, the choice of page is silently not
// kept.
void writeSelectedPage() {
    ScopedRegKey key;
    if (registry::createKey(kLeafkeeperKey, kLeafkeeperKeyClass, key.receive()))
        registry::writeDword(key.get(), "SelTabIndex", static_cast<DWORD>(plantDialogSession.selectedPage));
}

void startManager() {
    // The manager lies beside the server, as the product installs them.
    const std::string path = programSupport.programDir + kManagerProgram;
    // ShellExecuteA reports success by a value above 32; anything lower is an error code, which
    // goes into the message.
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteA(nullptr, "open", path.c_str(), nullptr, programSupport.programDir.c_str(), SW_SHOWNORMAL));
    if (result <= 32)
        showMessage(IDS_MANAGER_MISSING, MB_OK | MB_ICONEXCLAMATION, path.c_str(), static_cast<int>(result));
}

// Any command but IDCANCEL counts as OK, so the Leafkeeper button stores the changes too. The
// order matters: the pages are destroyed before the working copies are read, and the main window
// is told before the dialog itself goes.
void closeDialog(HWND dialog, int command) {
    PlantDialogSession& session = plantDialogSession;
    const bool ok = command != IDCANCEL;
    // The pages go first; the Options page stores what it shows as it goes.
    TabCtrl_SetImageList(GetDlgItem(dialog, IDC_PAGE_TABS), nullptr);
    // The tab control does not own its image list, so the list is destroyed here, after being
    // detached.
    if (dialogResources.tabImages) ImageList_Destroy(dialogResources.tabImages);
    dialogResources.tabImages = nullptr;
    for (HWND& page : session.pages) {
        if (page) DestroyWindow(page);
        page = nullptr;
    }
    if (ok) {
        // Measured before the request is handed over: a snapshot published afterwards could
        // already contain the new values, and the change would no longer show.
        const int changeLevel = careChangeLevel(session.working, server.worker.snapshot());
        server.worker.storeCare(careRequest(session.working));
        // Posted rather than sent, so that the main window handles it after this closing is
        // through.
        if (changeLevel != 0) PostMessageA(server.mainWindow, MSG_PLANT_UPDATE, static_cast<WPARAM>(changeLevel), 0);
    } else {
        // Resizes made meanwhile, and the default size and position, undone.
        adoptPlantRect(session.working.rectAtOpening);
    }
    // Sent, not posted, so the main window has dealt with it before the dialog is destroyed.
    SendMessageA(server.mainWindow, server.libraryMessage, SH_DIALOG_CLOSED, 0);
    writeSelectedPage();
    // The dialog is modeless, made by CreateDialogParamA, so it ends with DestroyWindow and not
    // EndDialog.
    DestroyWindow(dialog);
    dialogResources.tooltips = nullptr;
    // Comes last, so that a message about a manager that will not start appears when the dialog is
    // already gone.
    if (command == IDC_LEAFKEEPER_BUTTON) startManager();
}

void onNotify(HWND dialog, const NMHDR& header) {
    if (header.idFrom != IDC_PAGE_TABS || header.code != TCN_SELCHANGE) return;
    const int page = TabCtrl_GetCurSel(header.hwndFrom);
    // The tab control answers -1 when no tab is selected.
    if (page >= 0 && page < PAGE_COUNT) showPage(dialog, page);
}

INT_PTR CALLBACK plantDialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            initialise(dialog);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                case IDCANCEL:
                case IDC_LEAFKEEPER_BUTTON:
                    closeDialog(dialog, LOWORD(wParam));
                    return TRUE;
                case IDC_HELP_BUTTON:
                    // Takes the same path as F1, which arrives as WM_HELP.
                    PostMessageA(dialog, WM_HELP, 0, 0);
                    return TRUE;
            }
            return FALSE;
        case WM_CLOSE:
            closeDialog(dialog, IDCANCEL);
            return TRUE;
        case WM_HELP:
            // The index fits the table because both callers of showPage check it first.
            openHelp(kHelpTopics[plantDialogSession.selectedPage]);
            return TRUE;
        case WM_NOTIFY:
            onNotify(dialog, *reinterpret_cast<const NMHDR*>(lParam));
            return TRUE;
        case MSG_PLANT_UPDATE:
            // The worker's consumption shows, and OK keeps it.
            synchronise(plantDialogSession.working, server.worker.snapshot());
            for (int page : {PAGE_CARE, PAGE_INFO})
                if (plantDialogSession.pages[page])
                    SendMessageA(plantDialogSession.pages[page], MSG_PLANT_UPDATE, 0, 0);
            return TRUE;
    }
    return FALSE;
}

}  // namespace

// Paints the filled part and the rest as two rectangles that do not overlap, which together cover
// the whole item; the bars are invalidated without erasing. With a width of 200 and a fill of 50,
// 0 to 50 gets the colour and 50 to 200 the button face. The fill must not exceed the width, as it
// is not limited here.
void paintLevel(const DRAWITEMSTRUCT& item, std::int32_t fill, COLORREF colour) {
    RECT rest = item.rcItem;
    if (fill > 0) {
        RECT filled = item.rcItem;
        filled.right = filled.left + fill;
        rest.left = filled.right;
        ScopedGdiObject<HBRUSH> brush(CreateSolidBrush(colour));
        FillRect(item.hDC, &filled, brush.get());
    }
    // A system colour brush belongs to the system and is not deleted, unlike the brush created
    // above.
    if (rest.left < rest.right) FillRect(item.hDC, &rest, GetSysColorBrush(COLOR_BTNFACE));
}

// A second request only brings the open dialog forward. An edit in progress without a dialog
// blocks opening.
void openPlantDialog() {
    if (server.plantDialog) {
        SetForegroundWindow(server.plantDialog);
        return;
    }
    if (server.view.editing()) return;
    server.view.beginEdit();
    // WM_INITDIALOG runs inside this call, so server.plantDialog is still null while the dialog
    // initialises.
    server.plantDialog = CreateDialogParamA(server.instance, MAKEINTRESOURCEA(IDD_PLANT_DIALOG), server.mainWindow,
                                            plantDialogProcedure, 0);
    if (!server.plantDialog) {
        // Takes back the edit begun above, as no dialog will ever report its closing.
        plantDialogClosed();
        return;
    }
    // Given to the host only now, when the pages and working copies are in place to receive
    // updates.
    server.workerHost.setDialog(server.plantDialog);
    ShowWindow(server.plantDialog, SW_SHOW);
    SetForegroundWindow(server.plantDialog);
}

// Also serves when no dialog came into being. The handles are cleared first, so that nothing goes
// on using a closing window. If endEdit returns false, the library is not told.
void plantDialogClosed() {
    server.plantDialog = nullptr;
    server.workerHost.setDialog(nullptr);
    if (!server.view.endEdit()) return;
    SharedDrawBlock* block = Scenehook_SharedMem;
    if (!block) return;
    std::uint32_t target = 0;
    std::memcpy(&target, &block->target, sizeof target);
    DWORD_PTR ignored = 0;
    // The target may belong to another process, hence the time limit. The result is ignored
    // because the edit has already ended on this side.
    SendMessageTimeoutA(windowFromStoredHandle(target), server.libraryMessage, SH_EDIT_ENDED, 0,
                        SMTO_NORMAL | SMTO_ABORTIFHUNG, kEditEndedMilliseconds, &ignored);
}

// Closes as with OK. The command is sent, so the changes have been handed to the worker by the
// time this returns.
void closePlantDialog() {
    if (server.plantDialog) {
        // The dialog stores its changes and reports SH_DIALOG_CLOSED itself.
        SendMessageA(server.plantDialog, WM_COMMAND, IDOK, 0);
        return;
    }
    if (server.view.editing()) plantDialogClosed();
}
