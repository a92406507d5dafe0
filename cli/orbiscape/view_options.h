#pragma once
// The options that place a view, shared by `orbiscape view` and `orbiscape render`.

#include "globe/engine/view_settings.h"

inline constexpr char kViewOptionsHelp[] =
    "  --projection P         globe or map\n"
    "  --mode M               where the view looks: selected (the viewpoint), sun,\n"
    "                         path (the camera path) or random; random draws from\n"
    "                         the clock's current second, not --time\n"
    "  --viewpoint LAT,LON    the selected point\n"
    "  --zoom Z               output pixels per map pixel, 0.01..2\n"
    "  --area L,T,R,B         screen area as fractions of the output\n"
    "  --sun-offset LAT,LON   added to the Sun's position in sun mode\n"
    "  --path-point LAT,LON,ZOOM,MINUTES\n"
    "                         adds a camera path point: the first at MINUTES after\n"
    "                         midnight, each later one MINUTES after the previous\n"
    "  --keep-on-screen       keep the viewpoint on screen\n";

extern const char* const kProjectionNames[2];
extern const char* const kViewModeNames[4];

// True for the view options above that take a value.
bool isViewOptionWithValue(const char* option);

// Applies one of them to the record; false (reported on stderr as a usage
// error of `command`) when the value cannot be used.
bool applyViewOption(const char* command, const char* option, const char* value, ViewSettings& s);

int indexOfName(const char* name, const char* const* names, int count);

// A 1240-byte view record (a preset file) that passes the record check, into
// `s`; false (and `s` unchanged) for anything else.
bool loadSettingsFile(const char* path, ViewSettings& s);
