#pragma once
// Resource identifiers of LKServer.exe. The plant dialog's tooltips are the
// string-table entries with their control's id, so those ids are strings too
// and message strings keep clear of them.

// Icons
#define IDI_PROGRAM 201

// Accelerators of the plant dialog
#define IDA_PLANT_DIALOG 301

// Commands: Esc closes a dialog as Cancel (IDCANCEL, 2); F1 asks for help.
#define IDC_HELP_BUTTON 9

// Messages
#define IDS_PLANT_FILE_FAILED 100
#define IDS_ERROR_CAPTION 101

// Plant dialog: the buttons under the pages (IDOK 1 and IDCANCEL 2 have tips too)
#define IDC_LEAFKEEPER_BUTTON 1059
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
// Info page
#define IDC_HEALTH_BAR 1048
