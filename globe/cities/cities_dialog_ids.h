#pragma once
// The cities dialog's template and controls; the resource script includes
// this file too, so it holds plain definitions only.

#define IDD_CITIES 511

#define IDC_CITY_ADD 1007
#define IDC_CITY_REMOVE 1008
#define IDC_CITY_BOLD 1028
#define IDC_CITY_SHOW_TIME 1029
#define IDC_CITY_SHOW_NAME 1030
#define IDC_CITY_TEXT_COLOUR 1043
#define IDC_CITY_BOX_COLOUR 1044
#define IDC_CITY_BOX_OPACITY 1052
#define IDC_CITY_TEXT_SIZE 1053
#define IDC_CITY_LIST 1074
#define IDC_CITY_COUNTRY_LIST 1075
#define IDC_CITY_DISPLAYED_LIST 1076
