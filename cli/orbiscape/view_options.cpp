/*
 * Turns the text of view options into fields of a ViewSettings record, one option at a time. A
 * caller asks isViewOptionWithValue whether a word belongs here, then hands it with its value to
 * applyViewOption, which checks the value, converts it to the record's units and reports a refusal
 * itself. The name tables serve both directions: words become stored numbers here, and numbers
 * become words again when a view is printed. loadSettingsFile fills the same record from a binary
 * file instead.
 */
#include "cli/orbiscape/view_options.h"

#include <cstring>
#include <numbers>

#include "cli/orbiscape/command_line.h"
#include "globe/engine/view_record_check.h"
#include "platform/file.h"

namespace {
constexpr double kDegrees = 180 / std::numbers::pi;
// Each name here needs a branch in applyViewOption; without one it would reach the last else there
// and be refused whatever its value.
const char* const kValueOptions[] = {"--projection", "--mode",       "--viewpoint", "--zoom",
                                     "--area",       "--sun-offset", "--path-point"};
}  // namespace

// A name's position is the number stored in the record, so the order of both tables must match the
// projection and view mode constants.
const char* const kProjectionNames[2] = {"globe", "map"};
const char* const kViewModeNames[4] = {"selected", "sun", "path", "random"};

int indexOfName(const char* name, const char* const* names, int count) {
    for (int i = 0; i < count; ++i)
        if (std::strcmp(name, names[i]) == 0) return i;
    return -1;
}

bool isViewOptionWithValue(const char* option) {
    for (const char* known : kValueOptions)
        if (std::strcmp(option, known) == 0) return true;
    return false;
}

bool applyViewOption(const char* command, const char* option, const char* value, ViewSettings& s) {
    double numbers[4];
    bool ok = true;
    if (std::strcmp(option, "--projection") == 0) {
        int projection = indexOfName(value, kProjectionNames, 2);
        ok = projection >= 0;
        if (ok) s.projection = static_cast<std::uint8_t>(projection);
    } else if (std::strcmp(option, "--mode") == 0) {
        int mode = indexOfName(value, kViewModeNames, 4);
        ok = mode >= 0;
        if (ok) s.viewMode = static_cast<std::uint8_t>(mode);
    } else if (std::strcmp(option, "--viewpoint") == 0) {
        // The parse comes first so that the range checks read the numbers only after it has
        // succeeded.
        ok = parseNumberList(value, numbers, 2) && numbers[0] >= -90 && numbers[0] <= 90 && numbers[1] >= -180 &&
             numbers[1] <= 180;
        if (ok) {
            // Stored as fractions of the map from its top left corner: 45,90 gives Y = (90 - 45) /
            // 180 = 0.25 and X = (90 + 180) / 360 = 0.75.
            s.viewpointY = (90 - numbers[0]) / 180;
            s.viewpointX = (numbers[1] + 180) / 360;
        }
    } else if (std::strcmp(option, "--zoom") == 0) {
        ok = parseNumber(value, s.zoom) && s.zoom > 0;
    } else if (std::strcmp(option, "--area") == 0) {
        // The strict comparisons between opposite edges refuse an empty area: 0,0,1,1 passes,
        // 0.5,0,0.5,1 does not.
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
        // A full path has its own message, so this returns directly; going on to the end would
        // report a second error.
        if (s.pathPointCount >= kCameraPathCapacity) {
            usageError(command, "a camera path holds at most %d points", kCameraPathCapacity);
            return false;
        }
        ok = parseNumberList(value, numbers, 4) && numbers[3] >= 0 && numbers[3] <= 1440 && numbers[2] > 0;
        if (ok) {
            // The count grows only once the value is accepted, so a refused point leaves the path
            // as it was.
            CameraPathPoint& point = s.cameraPath[s.pathPointCount++];
            point.latitude = numbers[0] / kDegrees;
            point.longitude = numbers[1] / kDegrees;
            point.zoom = numbers[2];
            // The cast drops a fraction: 90.7 minutes are stored as 90.
            point.minutes = static_cast<std::int32_t>(numbers[3]);
        }
    } else {
        ok = false;
    }
    if (!ok) usageError(command, "%s: cannot use the value %s", option, value);
    return ok;
}

bool loadSettingsFile(const char* path, ViewSettings& s) {
    platform::FileHandle file = platform::openFile(path, platform::OpenMode::Read);
    if (file == platform::kInvalidFile) return false;
    ViewSettings loaded;
    // The size must match exactly, so a longer file is refused even though its first bytes would
    // fill the record.
    bool ok = platform::fileSize(file) == static_cast<std::int64_t>(sizeof loaded) &&
              platform::readFile(file, &loaded, sizeof loaded) == static_cast<std::int32_t>(sizeof loaded);
    platform::closeFile(file);
    if (!ok || checkViewRecord(loaded) == VIEW_RECORD_REFUSED) return false;
    s = loaded;
    return true;
}
