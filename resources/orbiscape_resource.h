#pragma once
// Resource identifiers of Orbiscape.exe. Dialog controls are grouped per dialog.

// Icons: the program, then the twelve progress discs (0..11 twelfths filled)
#define IDI_PROGRAM 201
#define IDI_PROGRESS_FIRST 202
#define IDI_PROGRESS_LAST 213

// Menus
#define IDR_TRAY_MENU 101

// Dialogs
#define IDD_MAIN 500
#define IDD_MAP_PROGRESS 501
#define IDD_OPTIONS 510
#define IDD_PRESET 512
#define IDD_CAMERA_PATH 513

// The status line's controls, in every dialog that shows it; the dialogs
// hand them to their DialogStatusWindow.
#define IDC_STATUS_PROGRESS 1079
#define IDC_STATUS_TEXT 1120

// Strings
#define IDS_MAIN_WINDOW_FAILED 10
#define IDS_MAP_FILE_FAILED 13
#define IDS_WALLPAPER_FAILED 15
#define IDS_SCREEN_SAVER_FAILED 16
#define IDS_SCREEN_PREVIEW_FAILED 17
#define IDS_MAP_PREVIEW_FAILED 18
#define IDS_CONFIRM_DELETE 19
#define IDS_PRESET_SAVE_FAILED 20
#define IDS_PRESET_VERSION 21
#define IDS_CAMERA_PATH_SAVE_FAILED 23
#define IDS_CLOUD_URL_NOT_WEB 24
#define IDS_CLOUD_URL_MALFORMED 25

// Commands shared by the tray menu, the system menu and the main dialog
#define IDM_OPTIONS 40001
#define IDM_SCREEN_SAVER 40002
#define IDM_QUIT 40032
#define IDM_UPDATE_NOW 40034

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// Help buttons of every dialog, and F1 in the main dialog
#define IDC_HELP_BUTTON 9

// Main dialog (IDD_MAIN): 1001..1099
#define IDC_TABS 1001
#define IDC_SCREEN_AREA_GROUP 1002
#define IDC_SCREEN_AREA_PLACEHOLDER 1003
#define IDC_RANDOM_POSITION 1004
#define IDC_RANDOM_SIZE 1005
#define IDC_MAP_AREA_GROUP 1006
#define IDC_ZOOM_SLIDER 1007
#define IDC_ZOOM_EDIT 1008
#define IDC_MAP_AREA_PLACEHOLDER 1009
#define IDC_VIEWPOINT_EDIT 1010
#define IDC_ACTIVE_CHECK 1011
#define IDC_INTERVAL_EDIT 1012
#define IDC_INTERVAL_SPIN 1013
#define IDC_INTERVAL_LABEL 1014
#define IDC_DAY_VIEW 1015
#define IDC_DAY_ADVANCED 1016
#define IDC_NIGHT_VIEW 1017
#define IDC_NIGHT_ADVANCED 1018
#define IDC_CLOUDS 1019
#define IDC_CLOUDS_ADVANCED 1020
#define IDC_CITIES 1021
#define IDC_CITIES_ADVANCED 1022
#define IDC_BACKGROUND 1023
#define IDC_BACKGROUND_ADVANCED 1024
#define IDC_ANTI_ALIASING 1025
#define IDC_ANTI_ALIASING_ADVANCED 1026
#define IDC_PROJECTION_LIST 1027
#define IDC_VIEW_SELECTED_AREA 1028
#define IDC_VIEW_FROM_SUN 1029
#define IDC_SUN_LATITUDE_EDIT 1030
#define IDC_SUN_LATITUDE_LIST 1031
#define IDC_SUN_LONGITUDE_EDIT 1032
#define IDC_SUN_LONGITUDE_LIST 1033
#define IDC_VIEW_CAMERA_PATH 1034
#define IDC_DEFINE_PATH 1035
#define IDC_VIEW_RANDOM_CAMERA 1036
#define IDC_KEEP_VIEWPOINT 1037
#define IDC_OPTIONS_BUTTON 1038
#define IDC_PRESET_BUTTON 1039
#define IDC_APPLY 1040
#define IDC_VIEW_OPTIONS_GROUP 1041
#define IDC_PROJECTION_GROUP 1042
// The area selectors the dialog places over the two placeholders.
#define IDC_SCREEN_AREA_SELECTOR 1043
#define IDC_MAP_AREA_SELECTOR 1044
#define IDC_MAP_LIST 1046

// ---- Cities and layer dialogs ----
#include "globe/cities/cities_dialog_ids.h"

#define IDD_DAY_VIEW 520
#define IDD_NIGHT_VIEW 521
#define IDD_CLOUDS 522
#define IDD_BACKGROUND 523
#define IDD_ANTI_ALIASING 524

// Slider, edit and spin of the first to fifth number of a layer dialog, from
// the top; each dialog uses as many as it shows.
#define IDC_LAYER_SLIDER_1 1201
#define IDC_LAYER_SLIDER_2 1202
#define IDC_LAYER_SLIDER_3 1203
#define IDC_LAYER_SLIDER_4 1204
#define IDC_LAYER_SLIDER_5 1205
#define IDC_LAYER_EDIT_1 1211
#define IDC_LAYER_EDIT_2 1212
#define IDC_LAYER_EDIT_3 1213
#define IDC_LAYER_EDIT_4 1214
#define IDC_LAYER_EDIT_5 1215
#define IDC_LAYER_SPIN_1 1221
#define IDC_LAYER_SPIN_2 1222
#define IDC_LAYER_SPIN_3 1223
#define IDC_LAYER_SPIN_4 1224
#define IDC_LAYER_SPIN_5 1225
// Night view: the two transition widths in minutes, and the night colour.
#define IDC_EQUATOR_MINUTES_EDIT 1231
#define IDC_EQUATOR_MINUTES_SPIN 1232
#define IDC_POLES_MINUTES_EDIT 1233
#define IDC_POLES_MINUTES_SPIN 1234
#define IDC_NIGHT_COLOUR 1045
// Background view: the background colour.
#define IDC_BACKGROUND_COLOUR 1042
// ---- end of cities and layer dialogs ----

// Options dialog (IDD_OPTIONS): 1301..1319, with the status line's two controls
#define IDC_OPTIONS_USE_IDLE 1301
#define IDC_OPTIONS_TRAY_ICON 1302
#define IDC_OPTIONS_SHOW_OLD 1303
#define IDC_OPTIONS_MULTI_MON 1304
#define IDC_OPTIONS_TIME_BIAS 1305
#define IDC_OPTIONS_TIME_BIAS_SPIN 1306
#define IDC_OPTIONS_UTC 1307
#define IDC_OPTIONS_TRANS_MOVE 1308
#define IDC_OPTIONS_TRANS_MOVE_SPIN 1309
#define IDC_OPTIONS_RANDOM_CLOUDS 1310
#define IDC_OPTIONS_AUTOMATIC_CLOUDS 1311
#define IDC_OPTIONS_MANUAL_CLOUDS 1312
#define IDC_OPTIONS_UPDATE_NOW 1313
#define IDC_OPTIONS_LAST_DOWNLOAD 1314
#define IDC_OPTIONS_CLOUD_URL 1315

// Preset dialog (IDD_PRESET)
#define IDC_PRESET_LIST 1078
#define IDC_PRESET_SAVE_AS 1022
#define IDC_PRESET_DELETE 1016

// Camera path dialog (IDD_CAMERA_PATH)
#define IDC_PATH_MAP 1125
#define IDC_PATH_WAYPOINTS 1073
#define IDC_PATH_NEW 1013
#define IDC_PATH_DELETE 1011
#define IDC_PATH_CLEAR 1010
#define IDC_PATH_PRESETS 1077
#define IDC_PATH_SAVE_AS 1014
#define IDC_PATH_PRESET_DELETE 1012
// The in-place editor of a waypoint cell.
#define IDC_PATH_CELL_EDIT 1057
