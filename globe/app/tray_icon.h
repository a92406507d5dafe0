#pragma once
// The notification-area icon of Orbiscape: the program icon, or a disc that
// fills in twelve steps while a picture renders. The main dialog's window
// icon follows the same steps whether or not the tray icon is shown.

#include <windows.h>

#include <shellapi.h>

#include "globe/render/render_progress.h"

inline constexpr UINT kTrayIconId = 0x8003;

// -1 adds the icon, -2 deletes it, 0..100 shows that progress, anything else
// counts as 100. 0, or 4 when the shell refuses. A call that would repeat the
// last icon and action does nothing. User-interface thread only.
int updateTrayIcon(int value);

// The shell announces a new taskbar (Explorer restarted, or started after the
// program) with this registered message; the icons it knew are gone.
UINT taskbarCreatedMessage();
// Adds the icon again, showing the newest progress, when "TrayIcon" is set.
void restoreTrayIconAfterShellRestart();

// The tray's mouse messages (lParam of MSG_TRAY_NOTIFY): a left click shows
// the dialog, a right click opens the tray menu.
void handleTrayNotify(HWND dialog, LPARAM mouseMessage);

// Where the renders report progress: it keeps the newest value and wakes the
// main dialog (MSG_TRAY_PROGRESS), whose thread then calls updateTrayIcon.
extern const ProgressSink trayProgressSink;
inline constexpr UINT MSG_TRAY_PROGRESS = 0x8006;
// The newest progress a render reported, for the dialog's thread.
int latestTrayProgress();

// The shell call, replaceable so that tests can count and refuse calls.
using ShellNotifyCall = BOOL(WINAPI*)(DWORD action, PNOTIFYICONDATAA data);
extern ShellNotifyCall trayShellCall;
// Forgets the last state, so that the next call always acts (tests).
void resetTrayIconState();
