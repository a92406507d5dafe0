#pragma once
// Resource identifiers of Leafkeeper.exe.

// Dialogs, icon, accelerators
#define IDD_ACTIVE_DESKTOP_WARNING 101
#define IDI_PROGRAM 105
#define IDD_MAIN 106
#define IDD_COLOR_WARNING 108
#define IDA_MAIN 115

// Messages
#define IDS_DELETE_PLANT 107
#define IDS_RESTART_NEEDED 108
#define IDS_PLANTS_LEFT_OUT 109

// Main dialog commands (IDOK 1, IDCANCEL 2)
#define IDC_ADD_PLANT 3
#define IDC_DELETE_PLANT 4
#define IDC_QUIT 7
#define IDC_HELP_BUTTON 9

// Main dialog controls
#define IDC_AUTOSTART 1001
#define IDC_IDLE_CPU 1002
#define IDC_FOLLOW_SCREEN 1003
#define IDC_COMPATIBILITY 1004
#define IDC_CELSIUS 1005
#define IDC_FAHRENHEIT 1006
#define IDC_VERSION_TEXT 1010
#define IDC_WEB_LINK 1011
#define IDC_PLANT_LIST 1024

// Warning dialogs
#define IDC_WARNING_TITLE 1020
#define IDC_WARNING_TEXT 1021
#define IDC_DONT_SHOW_AGAIN 1022
