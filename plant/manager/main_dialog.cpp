/*
 * Runs the manager's main dialog and carries its choices into the settings, the plants and the
 * registry. WM_INITDIALOG publishes the window in the shared state, fills the plant list and sets
 * the controls from the settings. From then on the controls may differ from the settings until OK
 * reads them back. Closing and Cancel only hide the window, so the process goes on until Quit
 * posts the message that ends the loop.
 */
#include "plant/manager/main_dialog.h"

#include <commctrl.h>

#include "base/file_url.h"
#include "common/program_support.h"
#include "common/single_instance.h"
#include "plant/manager/desktop_checks.h"
#include "plant/manager/manager_state.h"
#include "plant/manager/plant_list.h"
#include "resources/leafkeeper_resource.h"

namespace {

HWND plantList(HWND dialog) {
    return GetDlgItem(dialog, IDC_PLANT_LIST);
}

void check(HWND dialog, int control, bool on) {
    CheckDlgButton(dialog, control, on ? BST_CHECKED : BST_UNCHECKED);
}

// The result is 1 or 0 because the settings store it as a 32-bit number.
std::uint32_t checked(HWND dialog, int control) {
    return IsDlgButtonChecked(dialog, control) == BST_CHECKED ? 1 : 0;
}

// A unit other than 0 or 1 leaves both temperature buttons unmarked, and onOk then keeps that
// value.
void settingsToControls(HWND dialog) {
    const ManagerSettings& s = manager.settings;
    check(dialog, IDC_AUTOSTART, s.autoStart != 0);
    check(dialog, IDC_IDLE_CPU, s.processorTime != 0);
    check(dialog, IDC_FOLLOW_SCREEN, s.followScreen != 0);
    check(dialog, IDC_COMPATIBILITY, s.compatibilityMode != 0);
    check(dialog, IDC_CELSIUS, s.tempUnit == 0);
    check(dialog, IDC_FAHRENHEIT, s.tempUnit == 1);
}

// The window is recorded in the shared state first. The list needs its column and image list from
// setUpPlantList before fillPlantList adds rows.
void initialise(HWND dialog) {
    manager.mainDialog = dialog;
    programSupport.mainWindow = dialog;
    emboldenDialog(dialog);
    SendDlgItemMessageA(dialog, IDC_VERSION_TEXT, WM_SETFONT, reinterpret_cast<WPARAM>(programSupport.boldDialogFont),
                        FALSE);
    recordRunningInstance(managerInstanceGuard(), dialog);
    if (manager.link) manager.link->attach(dialog, IDC_WEB_LINK, webLinkUrl().c_str());
    HICON icon = LoadIconA(manager.instance, MAKEINTRESOURCEA(IDI_PROGRAM));
    SetClassLongPtrA(dialog, GCLP_HICON, reinterpret_cast<LONG_PTR>(icon));
    setUpPlantList(plantList(dialog));
    fillPlantList(plantList(dialog));
    settingsToControls(dialog);
}

void onOk(HWND dialog) {
    ManagerSettings& s = manager.settings;
    // Copied before the controls are read, since the comparison at the end needs the old values.
    const ManagerSettings before = s;
    s.autoStart = checked(dialog, IDC_AUTOSTART);
    s.processorTime = checked(dialog, IDC_IDLE_CPU);
    s.followScreen = checked(dialog, IDC_FOLLOW_SCREEN);
    s.compatibilityMode = checked(dialog, IDC_COMPATIBILITY);
    if (checked(dialog, IDC_CELSIUS)) s.tempUnit = 0;
    if (checked(dialog, IDC_FAHRENHEIT)) s.tempUnit = 1;
    // Must come before saving: it puts the ticked plants into the start list that
    // saveManagerSettings writes. When web content covers the desktop it changes nothing, and the
    // previous start list is saved again.
    applyPlants(plantList(dialog));
    saveManagerSettings(s, manager.programDir.c_str(), manager.keyPath.c_str());
    // The servers read these only when they start.
    const bool restartNeeded = s.processorTime != before.processorTime || s.followScreen != before.followScreen ||
                               s.compatibilityMode != before.compatibilityMode || s.tempUnit != before.tempUnit;
    // The dialog stays open after the restart message and hides only when no restart is needed.
    if (restartNeeded)
        showMessage(IDS_RESTART_NEEDED, MB_OK | MB_ICONEXCLAMATION);
    else
        ShowWindow(dialog, SW_HIDE);
}

// Saves the settings as they are in memory; ticks and options changed since the last OK are not
// read from the controls and are lost.
void quit() {
    saveManagerSettings(manager.settings, manager.programDir.c_str(), manager.keyPath.c_str());
    PostQuitMessage(0);
}

INT_PTR CALLBACK mainDialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Comes before the switch so that a second copy of the program, searching for this one, gets
    // its answer whatever the message number is.
    if (answerInstanceQuery(managerInstanceGuard(), dialog, message)) return TRUE;
    switch (message) {
        case WM_INITDIALOG:
            initialise(dialog);
            // The default button rather than the first stop, the web link.
            SetFocus(GetDlgItem(dialog, IDOK));
            // FALSE tells the dialog manager to leave the focus where it was just set.
            return FALSE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                    onOk(dialog);
                    return TRUE;
                case IDCANCEL:
                    // Nothing is undone: the controls keep what the user set.
                    ShowWindow(dialog, SW_HIDE);
                    return TRUE;
                case IDC_ADD_PLANT:
                    addPlantFile(dialog, plantList(dialog));
                    return TRUE;
                case IDC_DELETE_PLANT:
                    deletePlant(plantList(dialog));
                    return TRUE;
                case IDC_QUIT:
                    quit();
                    return TRUE;
                case IDC_HELP_BUTTON:
                    openHelp(nullptr);
                    return TRUE;
                default:
                    return FALSE;
            }
        case WM_QUIT:
            quit();
            return TRUE;
        case WM_CLOSE:
            ShowWindow(dialog, SW_HIDE);
            return TRUE;
        case WM_WININICHANGE:
            // Another program may have emptied the entry along with the wallpaper, so it is
            // checked again after every such change.
            if (wParam == SPI_SETDESKWALLPAPER) ensureWallpaperValue();
            return FALSE;
        case WM_CTLCOLORSTATIC:
            // A control that picks its own colours answers for itself.
            return static_cast<INT_PTR>(SendMessageA(reinterpret_cast<HWND>(lParam), message, wParam, lParam));
        case WM_DESTROY:
            if (manager.link) manager.link->detach();
            // The message loop tests this handle and must not pass messages to a destroyed window.
            // The comparison keeps another dialog's handle untouched.
            if (manager.mainDialog == dialog) manager.mainDialog = nullptr;
            if (programSupport.mainWindow == dialog) programSupport.mainWindow = nullptr;
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

// WM_INITDIALOG is handled inside this call, so the list is already filled when the handle comes
// back and applyPlants can use it at once.
HWND createMainDialog() {
    return CreateDialogParamA(manager.instance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, mainDialogProcedure, 0);
}

// With "C:\Leaf\" as program folder, the path turned into a URL is "C:\Leaf\Leafkeeper.htm".
std::string webLinkUrl() {
    return fileUrlOfPath(manager.programDir + kManagerProductName + ".htm");
}
