#pragma once
// The options dialog: the program-wide options that are not part of a view
// (CPU use, tray icon, start image, multi-monitor layout, the two time
// corrections, the cloud source), the UTC clock, the time of the last cloud
// download and the live status line.

#include <windows.h>

// Sent by the cloud worker's end of run: "Clouds.net" may have changed, so
// "Last download:" is read again. The options being edited are left alone.
inline constexpr UINT MSG_CLOUD_RUN_FINISHED = WM_APP + 0x41;

// Shows the modal dialog; 1 after OK, 2 after Cancel.
INT_PTR runOptionsDialog(HWND owner);

// The dialog while it is open, else nullptr; any thread may ask.
HWND openOptionsDialog();

// The file's last-write time in local time, as the C library's "%c" shows it
// ("12/16/26 15:04:05"), into a buffer of 260 characters. 0, or -1 when the
// file cannot be opened for reading or its time cannot be read.
int fileTimeText(const char* path, char* text);
