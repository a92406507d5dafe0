#include "globe/app/main_dialog.h"

#include <commctrl.h>

#include "common/program_support.h"
#include "common/single_instance.h"
#include "globe/app/app_state.h"
#include "globe/app/settings_store.h"
#include "globe/engine/view_settings.h"
#include "globe/render/render_jobs.h"
#include "resources/orbiscape_resource.h"

int currentPage = OUTPUT_WALLPAPER;

namespace {

constexpr UINT_PTR kSchedulerTimer = 4096;
constexpr UINT kSchedulerPeriodMs = 1000;

int tickCount = 0;
bool uiBusy = false;

void selectPage(HWND dialog, int page) {
    currentPage = page;
    TabCtrl_SetCurSel(GetDlgItem(dialog, IDC_TABS), page);
}

void addTab(HWND tabs, int index, const char* caption) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(caption);
    SendMessageA(tabs, TCM_INSERTITEMA, index, reinterpret_cast<LPARAM>(&item));
}

void loadControls(HWND dialog) {
    uiBusy = true;
    SetDlgItemTextA(dialog, IDC_ACTIVE_CHECK, currentPage == OUTPUT_WALLPAPER ? "Update every" : "Activate after");
    uiBusy = false;
}

void storeControls(HWND dialog) {}

BOOL initDialog(HWND dialog) {
    app.mainDialog = dialog;
    programSupport.mainWindow = dialog;
    SetClassLongPtrA(dialog, GCLP_HICON,
                     reinterpret_cast<LONG_PTR>(LoadIconA(app.instance, MAKEINTRESOURCEA(IDI_PROGRAM))));
    HWND tabs = GetDlgItem(dialog, IDC_TABS);
    addTab(tabs, 0, "Wallpaper");
    addTab(tabs, 1, "Screen Saver");
    // The tab control is created first so that it lies below the controls of the page.
    SetWindowPos(tabs, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

    HMENU systemMenu = GetSystemMenu(dialog, FALSE);
    AppendMenuA(systemMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(systemMenu, MF_STRING, IDM_QUIT, "&Quit Orbiscape");

    SendMessageA(tabs, WM_SETFONT, reinterpret_cast<WPARAM>(programSupport.boldDialogFont), FALSE);
    emboldenDialog(dialog);
    SetTimer(dialog, kSchedulerTimer, kSchedulerPeriodMs, nullptr);
    PostMessageA(dialog, MSG_SETTINGS_TO_CONTROLS, 0, 0);
    return TRUE;
}

void quit(HWND dialog) {
    storeControls(dialog);
    saveSettings();
    KillTimer(dialog, kSchedulerTimer);
    DestroyWindow(dialog);
    app.mainDialog = nullptr;
    programSupport.mainWindow = nullptr;
    PostQuitMessage(0);
}

void showOptions(HWND dialog, LPARAM page) {
    if (page == -1) {
        selectPage(dialog, OUTPUT_SCREENSAVER);
        loadControls(dialog);
    }
    ShowWindow(dialog, SW_SHOWNORMAL);
    SetForegroundWindow(dialog);
}

void onTimer(HWND dialog) {
    if (uiBusy) return;
    uiBusy = true;
    ++tickCount;
    requestRenderJobs(-1, -1, false);
    uiBusy = false;
}

bool onCommand(HWND dialog, WORD id, WORD code, LPARAM lParam) {
    switch (id) {
        case IDM_OPTIONS:
            showOptions(dialog, lParam);
            return true;
        case IDM_QUIT:
            quit(dialog);
            return true;
        case IDOK:
            storeControls(dialog);
            saveSettings();
            ShowWindow(dialog, SW_HIDE);
            return true;
        case IDCANCEL:
            ShowWindow(dialog, SW_HIDE);
            return true;
        case IDC_HELP_BUTTON:
            openHelp(nullptr);
            return true;
    }
    return false;
}

INT_PTR CALLBACK mainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (answerInstanceQuery(kOrbiscapeInstance, dialog, message)) return TRUE;
    switch (message) {
        case WM_INITDIALOG:
            return initDialog(dialog);
        case WM_COMMAND:
            return onCommand(dialog, LOWORD(wParam), HIWORD(wParam), lParam);
        case WM_SYSCOMMAND:
            if (LOWORD(wParam) == IDM_QUIT) {
                quit(dialog);
                return TRUE;
            }
            return FALSE;
        case WM_CLOSE:
            ShowWindow(dialog, SW_HIDE);
            return TRUE;
        case WM_HELP:
            openHelp(nullptr);
            return TRUE;
        case WM_TIMER:
            if (wParam == kSchedulerTimer) onTimer(dialog);
            return TRUE;
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            if (header->idFrom == IDC_TABS && header->code == TCN_SELCHANGE) {
                storeControls(dialog);
                currentPage = TabCtrl_GetCurSel(header->hwndFrom);
                loadControls(dialog);
            }
            return TRUE;
        }
        case MSG_SETTINGS_TO_CONTROLS:
            loadControls(dialog);
            return TRUE;
        case MSG_CONTROLS_TO_SETTINGS:
            storeControls(dialog);
            return TRUE;
        case MSG_RENDER_REQUEST:
            requestRenderJobs(static_cast<int>(wParam), static_cast<int>(wParam), lParam == 1);
            return TRUE;
        case WM_QUERYENDSESSION:
        case WM_QUIT:
            if (app.mainDialog) quit(dialog);
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 1);
            return TRUE;
    }
    return FALSE;
}

}  // namespace

HWND createMainDialog() {
    return CreateDialogParamA(app.instance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, mainDialogProc, 0);
}
