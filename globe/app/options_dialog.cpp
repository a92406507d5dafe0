/*
 * Edits the program options in a modal dialog that works directly on app.options and app.cloudUrl.
 * Two messages carry the values: one fills the controls from the options, the other stores the
 * controls back. Some changes are stored while the dialog is still open, so a copy taken at the
 * start lets Cancel undo them. OK checks the web address first and stores the rest only if it
 * passes. Status and cloud messages refresh the display while the dialog is open. The state is
 * file-wide, which allows for one open dialog at a time.
 */
#include "globe/app/options_dialog.h"

#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <string>

#include "common/program_support.h"
#include "common/win32_handles.h"
#include "globe/app/app_state.h"
#include "globe/app/cloud_wiring.h"
#include "globe/app/tray_icon.h"
#include "globe/clouds/cloud_update.h"
#include "globe/clouds/status_line.h"
#include "globe/clouds/status_window_win32.h"
#include "globe/clouds/web_address.h"
#include "globe/controls/dialog_controls.h"
#include "resources/orbiscape_resource.h"

namespace {

constexpr UINT_PTR kClockTimer = 1;
constexpr UINT kClockPeriodMs = 1000;
// 24 * 60, the limit in both directions: the two number fields run from -1440 to 1440, both in
// their spin controls and when they are read.
constexpr int kMinuteLimit = 1440;
constexpr char kHelpTopic[] = "ProgramOptions";
// The list ends with 0.
const int kUpdateNowControls[] = {IDC_OPTIONS_UPDATE_NOW, 0};
// In "CloudsMode" order.
const int kCloudButtons[] = {IDC_OPTIONS_RANDOM_CLOUDS, IDC_OPTIONS_AUTOMATIC_CLOUDS, IDC_OPTIONS_MANUAL_CLOUDS};

// Set once the controls are filled and cleared first on destruction, so openOptionsDialog() does
// not hand out a half-built window. Atomic, so that other threads may ask too.
std::atomic<HWND> openDialog{nullptr};
DialogStatusWindow statusWindow;
// What Cancel puts back; "MultiMon" is not among them.
ProgramOptions optionsAtOpen;
std::string cloudUrlAtOpen;

void setChecked(HWND dialog, int id, std::int32_t value) {
    CheckDlgButton(dialog, id, value ? BST_CHECKED : BST_UNCHECKED);
}

std::int32_t checked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0;
}

void showLastDownload(HWND dialog) {
    // fileTimeText() may write up to MAX_PATH characters, so this buffer must not be made smaller.
    char text[MAX_PATH] = "";
    char path[MAX_PATH] = "";
    std::snprintf(path, sizeof path, "%s%s", programSupport.dataDir.c_str(), kDownloadedCloudFile);
    if (fileTimeText(path, text) != 0) std::snprintf(text, sizeof text, "n/a");
    SetDlgItemTextA(dialog, IDC_OPTIONS_LAST_DOWNLOAD, text);
}

void showUtc(HWND dialog) {
    const std::time_t now = std::time(nullptr);
    // This text stays when gmtime() cannot convert the time.
    char text[16] = "00:00:00";
    if (const std::tm* utc = std::gmtime(&now))
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", utc->tm_hour, utc->tm_min, utc->tm_sec);
    SetDlgItemTextA(dialog, IDC_OPTIONS_UTC, text);
}

void loadControls(HWND dialog) {
    const ProgramOptions& o = app.options;
    setChecked(dialog, IDC_OPTIONS_USE_IDLE, o.useIdle);
    setChecked(dialog, IDC_OPTIONS_TRAY_ICON, o.trayIcon);
    setChecked(dialog, IDC_OPTIONS_SHOW_OLD, o.showOld);
    setChecked(dialog, IDC_OPTIONS_MULTI_MON, o.multiMon);
    setIntText(dialog, IDC_OPTIONS_TIME_BIAS, o.timeBias);
    setIntText(dialog, IDC_OPTIONS_TRANS_MOVE, o.transMove);
    // The mode is the index into kCloudButtons: mode 1 checks the automatic button and clears the
    // other two. Update Now is enabled for modes 1 and 2 and disabled for mode 0.
    for (int mode = 0; mode < 3; ++mode) setChecked(dialog, kCloudButtons[mode], o.cloudsMode == mode);
    enableControls(dialog, o.cloudsMode > 0, kUpdateNowControls);
    showLastDownload(dialog);
}

void storeControls(HWND dialog) {
    ProgramOptions& o = app.options;
    o.useIdle = checked(dialog, IDC_OPTIONS_USE_IDLE);
    o.trayIcon = checked(dialog, IDC_OPTIONS_TRAY_ICON);
    o.showOld = checked(dialog, IDC_OPTIONS_SHOW_OLD);
    o.multiMon = checked(dialog, IDC_OPTIONS_MULTI_MON);
    o.timeBias = readIntClamped(dialog, IDC_OPTIONS_TIME_BIAS, -kMinuteLimit, kMinuteLimit);
    o.transMove = readIntClamped(dialog, IDC_OPTIONS_TRANS_MOVE, -kMinuteLimit, kMinuteLimit);
    // When none of the buttons is checked, cloudsMode keeps its value.
    for (int mode = 0; mode < 3; ++mode)
        if (checked(dialog, kCloudButtons[mode])) o.cloudsMode = mode;
}

// Copies field by field instead of assigning the whole record, so multiMon and any field the
// dialog does not edit keep their current values.
void restoreOptions() {
    ProgramOptions& o = app.options;
    o.useIdle = optionsAtOpen.useIdle;
    o.timeBias = optionsAtOpen.timeBias;
    o.transMove = optionsAtOpen.transMove;
    o.showOld = optionsAtOpen.showOld;
    o.trayIcon = optionsAtOpen.trayIcon;
    o.cloudsMode = optionsAtOpen.cloudsMode;
    app.cloudUrl = cloudUrlAtOpen;
}

// Returns the control's text without blanks and tabs at either end; a field holding nothing else
// gives an empty string.
std::string controlText(HWND dialog, int id) {
    char text[kMaxWebAddressLength + 2] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    std::string result = text;
    while (!result.empty() && (result.back() == ' ' || result.back() == '\t')) result.pop_back();
    while (!result.empty() && (result.front() == ' ' || result.front() == '\t')) result.erase(0, 1);
    return result;
}

// The typed address: kept when it is one the download can fetch; otherwise
// the user is told why, and the dialog stays open on the field.
bool storeCloudUrl(HWND dialog) {
    const std::string typed = controlText(dialog, IDC_OPTIONS_CLOUD_URL);
    WebAddress address;
    // An empty field is allowed and skips the parser; it selects the default picture. On a parse
    // error app.cloudUrl is left as it was.
    const int parsed = typed.empty() ? WEB_ADDRESS_OK : parseWebAddress(typed, &address);
    if (parsed != WEB_ADDRESS_OK) {
        showMessage(parsed == WEB_ADDRESS_NOT_WEB ? IDS_CLOUD_URL_NOT_WEB : IDS_CLOUD_URL_MALFORMED,
                    MB_OK | MB_ICONEXCLAMATION);
        SetFocus(GetDlgItem(dialog, IDC_OPTIONS_CLOUD_URL));
        SendDlgItemMessageA(dialog, IDC_OPTIONS_CLOUD_URL, EM_SETSEL, 0, -1);
        return false;
    }
    // The default picture (or nothing) is no choice of its own: it follows "CloudServer".
    app.cloudUrl = typed.empty() || typed == defaultCloudUrl() ? std::string() : typed;
    return true;
}

void onInit(HWND dialog) {
    emboldenDialog(dialog);
    // The bar starts empty; the text stays what the last step reported.
    reportStatus(nullptr, 0);
    statusWindow.attach(dialog, IDC_STATUS_TEXT, IDC_STATUS_PROGRESS);
    // Taken before any control can be stored, since a click on a cloud button already changes
    // app.options.
    optionsAtOpen = app.options;
    cloudUrlAtOpen = app.cloudUrl;
    SendDlgItemMessageA(dialog, IDC_OPTIONS_CLOUD_URL, EM_LIMITTEXT, kMaxWebAddressLength, 0);
    SetDlgItemTextA(dialog, IDC_OPTIONS_CLOUD_URL,
                    app.cloudUrl.empty() ? defaultCloudUrl().c_str() : app.cloudUrl.c_str());
    for (int spin : {IDC_OPTIONS_TIME_BIAS_SPIN, IDC_OPTIONS_TRANS_MOVE_SPIN})
        SendDlgItemMessageA(dialog, spin, UDM_SETRANGE32, static_cast<WPARAM>(-kMinuteLimit), kMinuteLimit);
    // GetSystemMetrics() returns 0 for a metric the system does not know; the multi-monitor choice
    // is then greyed out.
    EnableWindow(GetDlgItem(dialog, IDC_OPTIONS_MULTI_MON), GetSystemMetrics(SM_CXVIRTUALSCREEN) != 0);
    // Sent, not posted, so the controls are filled before the handle is published below.
    SendMessageA(dialog, MSG_SETTINGS_TO_CONTROLS, 0, 0);
    SetTimer(dialog, kClockTimer, kClockPeriodMs, nullptr);
    // Shows the time as soon as messages are handled instead of one period later.
    PostMessageA(dialog, WM_TIMER, kClockTimer, 0);
    openDialog.store(dialog);
}

void onCommand(HWND dialog, WORD id, WORD code) {
    switch (id) {
        case IDC_OPTIONS_RANDOM_CLOUDS:
        case IDC_OPTIONS_AUTOMATIC_CLOUDS:
        case IDC_OPTIONS_MANUAL_CLOUDS:
            if (code != BN_CLICKED) return;
            // Posted, so that the button is checked before the store reads it.
            PostMessageA(dialog, MSG_CONTROLS_TO_SETTINGS, 0, 0);
            // Has to follow the store: loading first would put the old mode back over the click.
            // Loading afterwards also brings the Update Now button in line with the new mode.
            PostMessageA(dialog, MSG_SETTINGS_TO_CONTROLS, 0, 0);
            return;
        case IDC_OPTIONS_TRANS_MOVE:
            // A typed value takes effect at once; a spin click while the edit has the focus is stored the same way.
            if (code == EN_CHANGE && GetFocus() == GetDlgItem(dialog, IDC_OPTIONS_TRANS_MOVE) && !keyDown(VK_LBUTTON))
                PostMessageA(dialog, MSG_CONTROLS_TO_SETTINGS, 0, 0);
            return;
        case IDC_OPTIONS_UPDATE_NOW:
            // Holding Ctrl during the click asks for a forced update.
            startCloudUpdate(keyDown(VK_CONTROL) ? CLOUD_TRIGGER_FORCED : CLOUD_TRIGGER_UPDATE_NOW);
            return;
        case IDC_HELP_BUTTON:
            openHelp(kHelpTopic);
            return;
        case IDOK:
            // Comes first, so a refused address leaves the dialog open with the other settings not
            // yet stored.
            if (!storeCloudUrl(dialog)) return;
            // Sent, so app.options is already up to date for the cloud update and the tray icon
            // below.
            SendMessageA(dialog, MSG_CONTROLS_TO_SETTINGS, 0, 0);
            // A changed source takes effect now rather than in five minutes.
            startCloudUpdate(CLOUD_TRIGGER_ROUTINE);
            updateTrayIcon(app.options.trayIcon ? -1 : -2);
            EndDialog(dialog, 1);
            return;
        case IDCANCEL:
            restoreOptions();
            // The mode may have been changed while the dialog was open, so the routine update is
            // started again with the restored values in place.
            startCloudUpdate(CLOUD_TRIGGER_ROUTINE);
            EndDialog(dialog, 2);
            return;
        default:
            return;
    }
}

INT_PTR CALLBACK optionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            onInit(dialog);
            return TRUE;
        case MSG_SETTINGS_TO_CONTROLS:
            loadControls(dialog);
            return TRUE;
        case MSG_CONTROLS_TO_SETTINGS:
            storeControls(dialog);
            return TRUE;
        case MSG_STATUS_CHANGED:
            statusWindow.refresh();
            return TRUE;
        // A finished run may have replaced the downloaded file, so its time is read again along
        // with the status.
        case MSG_CLOUD_RUN_FINISHED:
            showLastDownload(dialog);
            statusWindow.refresh();
            return TRUE;
        case WM_TIMER:
            if (wParam == kClockTimer) showUtc(dialog);
            return TRUE;
        case WM_HELP:
            openHelp(kHelpTopic);
            return TRUE;
        case WM_COMMAND:
            onCommand(dialog, LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_DESTROY:
            // Cleared before the rest is taken down, so callers stop getting a window that is
            // going away.
            openDialog.store(nullptr);
            KillTimer(dialog, kClockTimer);
            statusWindow.detach();
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

// Blocks until the dialog closes and returns 1 for OK, 2 for Cancel, or -1 when the dialog cannot
// be created.
INT_PTR runOptionsDialog(HWND owner) {
    return DialogBoxParamA(app.instance, MAKEINTRESOURCEA(IDD_OPTIONS), owner, optionsDialogProc, 0);
}

// Null before the dialog has finished its setup and again once its destruction begins.
HWND openOptionsDialog() {
    return openDialog.load();
}

// Writes the file's last write time, in local time and in the C locale's date format, to a buffer
// that must hold MAX_PATH characters. Returns 0, or -1 when the file cannot be read or its time
// cannot be converted.
int fileTimeText(const char* path, char* text) {
    // Sharing for writing lets the time be read while another handle has the file open for
    // writing.
    ScopedHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return -1;
    FILETIME written, local;
    SYSTEMTIME fields;
    if (!GetFileTime(file.get(), nullptr, nullptr, &written) || !FileTimeToLocalFileTime(&written, &local) ||
        !FileTimeToSystemTime(&local, &fields))
        return -1;
    std::tm calendar{};
    calendar.tm_sec = fields.wSecond;
    calendar.tm_min = fields.wMinute;
    calendar.tm_hour = fields.wHour;
    calendar.tm_mday = fields.wDay;
    // std::tm counts months from 0 and years from 1900: March 2024 arrives as 3 and 2024 and
    // becomes 2 and 124. The weekday needs no change, as both count from Sunday as 0.
    calendar.tm_mon = fields.wMonth - 1;
    calendar.tm_year = fields.wYear - 1900;
    calendar.tm_wday = fields.wDayOfWeek;
    if (std::strftime(text, MAX_PATH, "%c", &calendar) == 0) return -1;
    return 0;
}
