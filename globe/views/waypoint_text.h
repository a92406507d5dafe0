#pragma once
// The texts of the Camera path dialog's waypoint list, and the readers of
// what the user types into its cells. Angles are radians in the record and
// whole degrees on screen; the degree sign is the Windows-1252 byte 0xB0.

#include <string>

#include "globe/engine/view_settings.h"

// "lat° N\tlon° E   \tminutes\tzoom": four tab-separated columns. Waypoint 0
// shows its start time of day as "hh:mm", later ones their travel minutes.
std::string formatWaypointRow(const CameraPathPoint& point, int index);

// The columns of a row, without the blanks that pad the position.
enum WaypointColumn : int {
    COLUMN_LATITUDE = 0,
    COLUMN_LONGITUDE = 1,
    COLUMN_MINUTES = 2,
    COLUMN_ZOOM = 3,
};
std::string waypointCell(const std::string& row, int column);

// Radians: the decimal number from the first digit on (a minus sign is not
// read), negative when the text holds an upper-case S or W; 0 without digits.
double parseAngle(const char* text);
// Minutes after midnight from "h:m": the hour within 0..23, a minute above
// 59 counts as 59 and a negative one as 0; a missing part is 0.
int parseStartTime(const char* text);
// The whole number the text starts with, kept within low..high; false (and
// *value unchanged) when it starts with none, so that a slip of the keyboard
// keeps what was there.
bool parseWholeNumber(const char* text, int low, int high, int* value);
