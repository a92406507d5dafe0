// orbiscape view [OPTIONS]: what setupView makes of a view, so that a user can
// see where it will look before rendering it.

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <numbers>

#include "cli/orbiscape/command_line.h"
#include "cli/orbiscape/commands.h"
#include "cli/orbiscape/view_options.h"
#include "globe/engine/astronomy.h"
#include "globe/engine/utc_time.h"
#include "globe/engine/view_settings.h"
#include "globe/engine/view_setup.h"
#include "platform/clock.h"

namespace {

// Degrees in one radian. The record and the Sun's position hold radians, so angles are multiplied
// by this only when they are printed.
constexpr double kDegrees = 180 / std::numbers::pi;

// A printf format rather than plain text: its one %s receives kViewOptionsHelp, so a literal
// percent sign added here would have to be doubled.
const char kHelp[] =
    "Usage: orbiscape view [OPTIONS]\n"
    "\n"
    "Lays out one view as the renderer would and prints, one field per line, the\n"
    "zoom in use, the render time, the Sun, the view centre (globe), the part of\n"
    "the map shown (flat map) and the screen and clip rectangles in output pixels.\n"
    "Rectangles are \"LEFT TOP RIGHT BOTTOM\", inclusive; angles are degrees.\n"
    "\n"
    "Options:\n"
    "  --map WxH              map size in pixels (default 2048x1024)\n"
    "  --output WxH           output image size (default 1024x768)\n"
    "%s"
    "  --time TIME            YYYY-MM-DDTHH:MM[:SS][Z] (UTC), seconds since 1970,\n"
    "                         or now (the default)\n"
    "The view starts as a globe over 0,0 at zoom 0.01 on the whole output.\n";

void printRect(const char* name, const PixelRect& r) {
    std::printf("%s: %d %d %d %d\n", name, r.left, r.top, r.right, r.bottom);
}

// Reads the options into `s`; returns kExitSuccess, or the code to exit with
// (help printed, or bad usage reported).
int readOptions(int argc, char** argv, ViewSettings& s, std::int64_t& seconds, bool& helpShown) {
    OptionReader options("view", argc, argv);
    while (const char* option = options.next()) {
        // Help wins as soon as it is reached: options before it have already been applied or
        // refused, and those after it are not read.
        if (isHelpOption(option)) {
            std::printf(kHelp, kViewOptionsHelp);
            // Help and a normal run both return kExitSuccess, so this flag is what tells
            // viewCommand to stop before laying out a view.
            helpShown = true;
            return kExitSuccess;
        }
        // This option takes no value, so it has to be handled before the call to options.value
        // below.
        if (std::strcmp(option, "--keep-on-screen") == 0) {
            s.keepViewpointOnScreen = 1;
            continue;
        }
        // Names are checked before a value is asked for, so that a mistyped last option is
        // reported as unknown and not as lacking its value.
        bool viewOption = isViewOptionWithValue(option);
        if (!viewOption && std::strcmp(option, "--map") != 0 && std::strcmp(option, "--output") != 0 &&
            std::strcmp(option, "--time") != 0)
            return usageError("view", "unknown option %s", option);
        const char* value = options.value(option);
        if (!value) return kExitUsage;
        if (viewOption) {
            if (!applyViewOption("view", option, value, s)) return kExitUsage;
            continue;
        }
        bool ok = true;
        // The check above lets only --map, --output and --time come this far, so the last else can
        // only mean --time. A new option has to be added in both places.
        if (std::strcmp(option, "--map") == 0)
            ok = parseSize(value, s.mapWidth, s.mapHeight);
        else if (std::strcmp(option, "--output") == 0)
            ok = parseSize(value, s.outputWidth, s.outputHeight);
        else
            ok = parseTime(value, seconds, seconds);
        if (!ok) return usageError("view", "%s: cannot use the value %s", option, value);
    }
    return kExitSuccess;
}

}  // namespace

int viewCommand(int argc, char** argv) {
    // The values set from here to the clock reading are the defaults that kHelp names. Options
    // overwrite them, so a change here needs the same change in the help text.
    ViewSettings s = defaultMapPreviewSettings();
    s.projection = PROJECTION_GLOBE;
    s.viewMode = VIEW_SELECTED_AREA;
    s.mapWidth = 2048;
    s.mapHeight = 1024;
    s.outputWidth = 1024;
    s.outputHeight = 768;
    std::int64_t seconds = platform::currentTime();
    bool helpShown = false;
    int code = readOptions(argc, argv, s, seconds, helpShown);
    if (code != kExitSuccess || helpShown) return code;

    // Both steps wait until all options are read, because they work on the finished record. The
    // lines below print the record as it stands after setupView, not the options as they were
    // typed.
    s.renderTime = utcCalendarTime(seconds);
    setupView(s);

    const CalendarTime& t = s.renderTime;
    SubSolarPoint sun = sunPosition(t);
    std::printf("map size: %d x %d\n", s.mapWidth, s.mapHeight);
    std::printf("output size: %d x %d\n", s.outputWidth, s.outputHeight);
    std::printf("projection: %s\n", kProjectionNames[s.projection]);
    std::printf("view mode: %s\n", kViewModeNames[s.viewMode]);
    std::printf("zoom: %.6g\n", s.zoom);
    // CalendarTime counts years from 1900 and months from 0: January 2027 is held as 127 and 0 and
    // prints as 2027-01.
    std::printf("render time: %04d-%02d-%02dT%02d:%02d:%02dZ\n", t.yearsSince1900 + 1900, t.month + 1, t.dayOfMonth,
                t.hour, t.minute, t.second);
    std::printf("sun: %.4f %.4f\n", sun.latitude * kDegrees, sun.longitude * kDegrees);
    // Only one of the two lines appears: a globe is described by the point it is centred on, a
    // flat map by the part of it in view.
    if (s.projection == PROJECTION_GLOBE)
        std::printf("view centre: %.4f %.4f\n", s.viewLatitude * kDegrees, s.viewLongitude * kDegrees);
    else
        printRect("map rectangle", s.mapRect);
    printRect("screen rectangle", s.screenRect);
    printRect("clip rectangle", s.clipRect);
    return kExitSuccess;
}
