#pragma once
// Resource identifiers of LKServer.exe. The plant dialog's tooltips are the
// string-table entries with their control's id, so those ids are strings too
// and message strings keep clear of them.

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// Dialogs: the welcome dialog, the plant dialog and its three pages
#define IDD_WELCOME 104
#define IDD_PLANT_DIALOG 105
#define IDD_CARE_PAGE 106
#define IDD_OPTIONS_PAGE 107
#define IDD_INFO_PAGE 108

// The plant dialog's tab images: watering can, note pad, question mark
#define IDB_TAB_IMAGES 110

// Icons: the program's, then the Care page's pictures
#define IDI_PROGRAM 201
#define IDI_DRY 210
#define IDI_WET 211
#define IDI_WATERING_CAN 212
#define IDI_BARREN 213
#define IDI_PURE_FERTILIZER 214
#define IDI_FERTILIZER 215
#define IDI_DARKNESS 216
#define IDI_SUNLIGHT 217
#define IDI_COLD 218
#define IDI_HOT 219

// Accelerators of the plant dialog
#define IDA_PLANT_DIALOG 301

// Commands: Esc closes a dialog as Cancel (IDCANCEL, 2); F1 asks for help.
#define IDC_HELP_BUTTON 9

// Messages
#define IDS_PLANT_FILE_FAILED 100
#define IDS_ERROR_CAPTION 101
#define IDS_MANAGER_MISSING 102

// Plant dialog: the buttons under the pages (IDOK 1 and IDCANCEL 2 have tips too)
#define IDC_LEAFKEEPER_BUTTON 1059
#define IDC_PAGE_TABS 1039
// Care page
#define IDC_FERTILIZER_BAR 1000
#define IDC_WATER_BAR 1001
#define IDC_LIGHT_SLIDER 1020
#define IDC_TEMPERATURE_SLIDER 1021
#define IDC_FERTILIZER_FULL_PICTURE 1024
#define IDC_LIGHT_BRIGHT_PICTURE 1025
#define IDC_TEMPERATURE_HOT_PICTURE 1026
#define IDC_WATER_WET_PICTURE 1027
#define IDC_LIGHT_SWATCH 1029
#define IDC_FERTILIZER_EMPTY_PICTURE 1030
#define IDC_LIGHT_DARK_PICTURE 1031
#define IDC_TEMPERATURE_COLD_PICTURE 1032
#define IDC_WATER_DRY_PICTURE 1033
#define IDC_TEMPERATURE_TEXT 1047
#define IDC_FERTILIZE_BUTTON 1049
#define IDC_WATER_BUTTON 1050
// Options page
#define IDC_DEFAULT_COLOURS 1003
#define IDC_AUTOMATIC_CARE 1004
#define IDC_DEFAULT_PLACEMENT 1006
#define IDC_GROW_WHILE_OFF 1008
#define IDC_POT_SWATCH 1011
#define IDC_SAUCER_SWATCH 1012
#define IDC_BRIGHTNESS_EDIT 1013
#define IDC_BRIGHTNESS_SPIN 1022
#define IDC_POT_LABEL 1052
#define IDC_SAUCER_LABEL 1053
// Info page
#define IDC_PLANT_ICON 1014
#define IDC_CARE_TIPS 1044
#define IDC_PLANT_NAME 1045
#define IDC_AGE_TEXT 1043
#define IDC_HEALTH_TEXT 1046
#define IDC_HEALTH_BAR 1048
// Welcome dialog (and IDC_PLANT_ICON)
#define IDC_WELCOME_TEXT 1028
#define IDC_WELCOME_NAME 1038
