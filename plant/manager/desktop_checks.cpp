/*
 * Looks at the desktop before plants are drawn on it and warns the user or repairs the wallpaper
 * entry. The two warnings share one modal dialog procedure, which writes the user's choice
 * straight into the setting that guards the warning. That change stays in memory until the
 * manager's settings are saved. The wallpaper repair works on the registry alone and then informs
 * the other windows.
 */
#include "plant/manager/desktop_checks.h"

#include <cstring>

#include "common/program_support.h"
#include "common/win32_handles.h"
#include "plant/manager/manager_state.h"
#include "resources/leafkeeper_resource.h"

namespace {

constexpr char kWebViewClass[] = "Internet Explorer_Server";
constexpr UINT kBroadcastTimeoutMs = 2000;

// The buffer holds 24 characters and a terminator, so longer class names are cut and the test is a
// match on the first 24, ignoring case. Returning FALSE ends the enumeration at the first hit.
BOOL CALLBACK findWebView(HWND window, LPARAM found) {
    char className[sizeof kWebViewClass] = "";
    GetClassNameA(window, className, sizeof className);
    if (_strnicmp(className, kWebViewClass, sizeof kWebViewClass - 1) != 0) return TRUE;
    *reinterpret_cast<bool*>(found) = true;
    return FALSE;
}

INT_PTR CALLBACK warningProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
            SendDlgItemMessageA(dialog, IDC_WARNING_TITLE, WM_SETFONT,
                                reinterpret_cast<WPARAM>(programSupport.boldDialogFont), FALSE);
            return TRUE;
        case WM_COMMAND:
            // Cancel, which Escape also sends, stores the box just as OK does.
            if (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL) return FALSE;
            [[fallthrough]];
        case WM_CLOSE: {
            auto* guarded = reinterpret_cast<std::uint32_t*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
            if (guarded) *guarded = IsDlgButtonChecked(dialog, IDC_DONT_SHOW_AGAIN) == BST_CHECKED ? 0 : 1;
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

}  // namespace

// Returns only after the dialog has closed, so `guarded` has to stay valid just for the call.
void showWarningDialog(int dialogId, std::uint32_t* guarded) {
    DialogBoxParamA(manager.instance, MAKEINTRESOURCEA(dialogId), nullptr, warningProcedure,
                    reinterpret_cast<LPARAM>(guarded));
}

bool activeDesktopOn() {
    HWND desktop = FindWindowA("Progman", nullptr);
    if (!desktop) return false;
    bool found = false;
    EnumChildWindows(desktop, findWebView, reinterpret_cast<LPARAM>(&found));
    return found;
}

void warnActiveDesktop() {
    if (manager.settings.activeDesktopWarning && activeDesktopOn())
        showWarningDialog(IDD_ACTIVE_DESKTOP_WARNING, &manager.settings.activeDesktopWarning);
}

void warnColorDepth() {
    if (!manager.settings.colorWarning) return;
    ScopedWindowDC screen(GetDesktopWindow());
    if (screen && GetDeviceCaps(screen.get(), BITSPIXEL) <= 8)
        showWarningDialog(IDD_COLOR_WARNING, &manager.settings.colorWarning);
}

void ensureWallpaperValue() {
    ScopedRegKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_ALL_ACCESS, key.receive()) != ERROR_SUCCESS)
        return;
    char value[10] = "";
    DWORD size = sizeof value;
    const LONG status =
        RegQueryValueExA(key.get(), "Wallpaper", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    // A longer path does not fit the buffer: it is a real wallpaper.
    if (status == ERROR_MORE_DATA) return;
    const bool missing = status != ERROR_SUCCESS;
    // The size includes the terminator, so 2 means at least one character. "(None)" has size 7 but
    // starts with a bracket and is replaced.
    if (!missing && size >= 2 && value[0] != '(') return;
    // "Leafkeeper" takes 11 bytes with its terminator and so no longer fits the 10-byte buffer.
    // The next call therefore stops at ERROR_MORE_DATA, which ends the cycle when the main dialog
    // answers the broadcast below by calling this function again.
    RegSetValueExA(key.get(), "Wallpaper", 0, REG_SZ, reinterpret_cast<const BYTE*>(kManagerProductName),
                   sizeof kManagerProductName);
    key.reset();
    // Sent with a time limit: a hung window must not stop the manager.
    static const char kChangedValue[] = "HKEY_CURRENT_USER\\Control Panel\\Desktop\\Wallpaper";
    DWORD_PTR ignored = 0;
    // The limit applies to each window in turn, not to the whole broadcast.
    SendMessageTimeoutA(HWND_BROADCAST, WM_WININICHANGE, SPI_SETDESKWALLPAPER, reinterpret_cast<LPARAM>(kChangedValue),
                        SMTO_ABORTIFHUNG | SMTO_NORMAL, kBroadcastTimeoutMs, &ignored);
}
