/*
 * Keeps the shell's notification icon and the main dialog's class icon in step with render
 * progress. Renders report through trayProgressSink, which stores the percentage and posts a
 * message without data; the dialog's thread reads the value back with latestTrayProgress and hands
 * it to updateTrayIcon. The last icon and action are plain variables for that one thread, while
 * the two atomics are shared with the reporting side.
 */
#include "globe/app/tray_icon.h"

#include <atomic>
#include <cstring>

#include "globe/app/app_state.h"
#include "globe/controls/dialog_arithmetic.h"
#include "resources/orbiscape_resource.h"

ShellNotifyCall trayShellCall = Shell_NotifyIconA;

namespace {

// The size of the first shell version's structure (88 bytes in the 32-bit
// build), which every shell accepts.
constexpr DWORD kNotifyDataSize = NOTIFYICONDATAA_V1_SIZE;
static_assert(sizeof(void*) != 4 || kNotifyDataSize == 88);

int lastIcon = 0;
// Matches no NIM_ action (add is 0, modify 1, delete 2), so the first updateTrayIcon after a start
// or reset acts whatever its icon.
DWORD lastAction = 0xFFFFFFFF;

std::atomic<int> reportedProgress{100};
std::atomic<int> postedStep{-1};

int iconForStep(int step) {
    return step >= 12 ? IDI_PROGRAM : IDI_PROGRESS_FIRST + step;
}

void reportToDialog(void*, int percent) {
    // Stored before the post, so that the thread woken by the message reads this value or a newer
    // one.
    reportedProgress = percent;
    // Only a new step is worth a message; the dialog's thread reads the newest value.
    const int step = trayIconStep(percent);
    if (postedStep.exchange(step) != step && app.mainDialog) PostMessageA(app.mainDialog, MSG_TRAY_PROGRESS, 0, 0);
}

}  // namespace

const ProgressSink trayProgressSink{reportToDialog, nullptr};

int latestTrayProgress() {
    return reportedProgress.load();
}

void resetTrayIconState() {
    lastIcon = 0;
    lastAction = 0xFFFFFFFF;
    postedStep = -1;
}

int updateTrayIcon(int value) {
    DWORD action = NIM_MODIFY;
    if (value == -1) action = NIM_ADD;
    if (value == -2) action = NIM_DELETE;
    const int icon = iconForStep(trayIconStep(value));
    if (icon == lastIcon && action == lastAction) return 0;

    int result = 0;
    // With the option off, progress changes skip the shell but still reach the window icon below;
    // adding and deleting go to the shell regardless.
    if (app.options.trayIcon || action != NIM_MODIFY) {
        NOTIFYICONDATAA data;
        std::memset(&data, 0, sizeof data);
        data.cbSize = kNotifyDataSize;
        data.hWnd = app.mainDialog;
        data.uID = kTrayIconId;
        data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        data.uCallbackMessage = MSG_TRAY_NOTIFY;
        data.hIcon =
            static_cast<HICON>(LoadImageA(app.instance, MAKEINTRESOURCEA(icon), IMAGE_ICON, 16, 16, LR_SHARED));
        // At most 63 characters: the cleared structure supplies the terminating zero.
        std::strncpy(data.szTip, kProductName, 63);
        if (!trayShellCall(action, &data)) result = 4;
    }
    if (app.mainDialog)
        SetClassLongPtrA(app.mainDialog, GCLP_HICON,
                         reinterpret_cast<LONG_PTR>(LoadIconA(app.instance, MAKEINTRESOURCEA(icon))));
    lastIcon = icon;
    lastAction = action;
    return result;
}

UINT taskbarCreatedMessage() {
    static const UINT message = RegisterWindowMessageA("TaskbarCreated");
    return message;
}

void restoreTrayIconAfterShellRestart() {
    if (!app.options.trayIcon) return;
    // The new shell has no icon: the last state no longer describes it.
    resetTrayIconState();
    // The add comes first because the shell can only modify an icon it knows. The second call then
    // differs in its action, so it acts even for the same icon.
    updateTrayIcon(-1);
    updateTrayIcon(latestTrayProgress());
}

void handleTrayNotify(HWND dialog, LPARAM mouseMessage) {
    switch (mouseMessage) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            PostMessageA(dialog, WM_COMMAND, IDM_OPTIONS, 0);
            return;
        case WM_RBUTTONDOWN: {
            HMENU menu = LoadMenuA(app.instance, MAKEINTRESOURCEA(IDR_TRAY_MENU));
            if (!menu) return;
            HMENU items = GetSubMenu(menu, 0);
            EnableMenuItem(items, 1,
                           MF_BYPOSITION | (app.outputSettings[OUTPUT_SCREENSAVER].active ? MF_ENABLED : MF_GRAYED));
            SetMenuDefaultItem(items, 2, TRUE);
            // Without the foreground, the menu would stay open when the user clicks elsewhere.
            SetForegroundWindow(dialog);
            POINT cursor;
            GetCursorPos(&cursor);
            // Returns once the menu is closed; the choice reaches the dialog as WM_COMMAND.
            TrackPopupMenu(items, TPM_LEFTBUTTON, cursor.x, cursor.y, 0, dialog, nullptr);
            DestroyMenu(menu);
            return;
        }
    }
}
