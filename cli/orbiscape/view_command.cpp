// orbiscape view [OPTIONS]: what setupView makes of a view, so that a user can
// see where it will look before rendering it.

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <numbers>

#include "cli/orbiscape/command_line.h"
#include "cli/orbiscape/commands.h"
#include "globe/engine/astronomy.h"
#include "globe/engine/utc_time.h"
#include "globe/engine/view_settings.h"
#include "globe/engine/view_setup.h"
#include "platform/clock.h"

namespace {

constexpr double kDegrees = 180 / std::numbers::pi;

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
    "  --projection P         globe or map (default globe)\n"
    "  --mode M               where the view looks: selected (the viewpoint), sun,\n"
    "                         path (the camera path) or random (default selected);\n"
    "                         random draws from the clock's current second, not --time\n"
    "  --viewpoint LAT,LON    the selected point (default 0,0)\n"
    "  --zoom Z               output pixels per map pixel, 0.01..2 (default 0.01)\n"
    "  --area L,T,R,B         screen area as fractions of the output (default 0,0,1,1)\n"
    "  --sun-offset LAT,LON   added to the Sun's position in sun mode (default 0,0)\n"
    "  --path-point LAT,LON,ZOOM,MINUTES\n"
    "                         adds a camera path point: the first at MINUTES after\n"
    "                         midnight, each later one MINUTES after the previous\n"
    "  --keep-on-screen       keep the viewpoint on screen\n"
    "  --time TIME            UTC, YYYY-MM-DDTHH:MM:SSZ (default now)\n";

const char* const kProjectionNames[] = {"globe", "map"};
const char* const kModeNames[] = {"selected", "sun", "path", "random"};

int indexOf(const char* name, const char* const* names, int count) {
    for (int i = 0; i < count; ++i)
        if (std::strcmp(name, names[i]) == 0) return i;
    return -1;
}

void printRect(const char* name, const PixelRect& r) {
    std::printf("%s: %d %d %d %d\n", name, r.left, r.top, r.right, r.bottom);
}

// Reads the options into `s`; returns kExitSuccess, or the code to exit with
// (help printed, or bad usage reported).
int readOptions(int argc, char** argv, ViewSettings& s, std::int64_t& seconds, bool& helpShown) {
    OptionReader options("view", argc, argv);
    while (const char* option = options.next()) {
        if (isHelpOption(option)) {
            std::fputs(kHelp, stdout);
            helpShown = true;
            return kExitSuccess;
        }
        if (std::strcmp(option, "--keep-on-screen") == 0) {
            s.keepViewpointOnScreen = 1;
            continue;
        }
        bool known = false;
        for (const char* withValue : {"--map", "--output", "--projection", "--mode", "--viewpoint", "--zoom", "--area",
                                      "--sun-offset", "--path-point", "--time"})
            known = known || std::strcmp(option, withValue) == 0;
        if (!known) return usageError("view", "unknown option %s", option);
        const char* value = options.value(option);
        if (!value) return kExitUsage;

        double numbers[4];
        bool ok = true;
        if (std::strcmp(option, "--map") == 0) {
            ok = parseSize(value, s.mapWidth, s.mapHeight);
        } else if (std::strcmp(option, "--output") == 0) {
            ok = parseSize(value, s.outputWidth, s.outputHeight);
        } else if (std::strcmp(option, "--projection") == 0) {
            int projection = indexOf(value, kProjectionNames, 2);
            ok = projection >= 0;
            if (ok) s.projection = static_cast<std::uint8_t>(projection);
        } else if (std::strcmp(option, "--mode") == 0) {
            int mode = indexOf(value, kModeNames, 4);
            ok = mode >= 0;
            if (ok) s.viewMode = static_cast<std::uint8_t>(mode);
        } else if (std::strcmp(option, "--viewpoint") == 0) {
            ok = parseNumberList(value, numbers, 2) && numbers[0] >= -90 && numbers[0] <= 90 && numbers[1] >= -180 &&
                 numbers[1] <= 180;
            if (ok) {
                s.viewpointY = (90 - numbers[0]) / 180;
                s.viewpointX = (numbers[1] + 180) / 360;
            }
        } else if (std::strcmp(option, "--zoom") == 0) {
            ok = parseNumber(value, s.zoom) && s.zoom > 0;
        } else if (std::strcmp(option, "--area") == 0) {
            ok = parseNumberList(value, numbers, 4) && numbers[0] >= 0 && numbers[0] < numbers[2] && numbers[2] <= 1 &&
                 numbers[1] >= 0 && numbers[1] < numbers[3] && numbers[3] <= 1;
            if (ok) {
                s.areaLeft = numbers[0];
                s.areaTop = numbers[1];
                s.areaRight = numbers[2];
                s.areaBottom = numbers[3];
            }
        } else if (std::strcmp(option, "--sun-offset") == 0) {
            ok = parseNumberList(value, numbers, 2);
            if (ok) {
                s.sunLatitudeOffset = numbers[0] / kDegrees;
                s.sunLongitudeOffset = numbers[1] / kDegrees;
            }
        } else if (std::strcmp(option, "--path-point") == 0) {
            if (s.pathPointCount >= kCameraPathCapacity)
                return usageError("view", "a camera path holds at most %d points", kCameraPathCapacity);
            ok = parseNumberList(value, numbers, 4) && numbers[3] >= 0 && numbers[3] <= 1440 && numbers[2] > 0;
            if (ok) {
                CameraPathPoint& point = s.cameraPath[s.pathPointCount++];
                point.latitude = numbers[0] / kDegrees;
                point.longitude = numbers[1] / kDegrees;
                point.zoom = numbers[2];
                point.minutes = static_cast<std::int32_t>(numbers[3]);
            }
        } else {
            ok = parseUtcTime(value, seconds);
        }
        if (!ok) return usageError("view", "%s: cannot use the value %s", option, value);
    }
    return kExitSuccess;
}

}  // namespace

int viewCommand(int argc, char** argv) {
    ViewSettings s = mapPreviewDefaults;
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

    s.renderTime = utcCalendarTime(seconds);
    setupView(s);

    const CalendarTime& t = s.renderTime;
    SubSolarPoint sun = sunPosition(t);
    std::printf("map size: %d x %d\n", s.mapWidth, s.mapHeight);
    std::printf("output size: %d x %d\n", s.outputWidth, s.outputHeight);
    std::printf("projection: %s\n", kProjectionNames[s.projection]);
    std::printf("view mode: %s\n", kModeNames[s.viewMode]);
    std::printf("zoom: %.6g\n", s.zoom);
    std::printf("render time: %04d-%02d-%02dT%02d:%02d:%02dZ\n", t.yearsSince1900 + 1900, t.month + 1, t.dayOfMonth,
                t.hour, t.minute, t.second);
    std::printf("sun: %.4f %.4f\n", sun.latitude * kDegrees, sun.longitude * kDegrees);
    if (s.projection == PROJECTION_GLOBE)
        std::printf("view centre: %.4f %.4f\n", s.viewLatitude * kDegrees, s.viewLongitude * kDegrees);
    else
        printRect("map rectangle", s.mapRect);
    printRect("screen rectangle", s.screenRect);
    printRect("clip rectangle", s.clipRect);
    return kExitSuccess;
}
