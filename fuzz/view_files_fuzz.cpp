// Fuzz target: preset and camera path files as the dialogs list and load
// them, and the same bytes typed into a waypoint cell. Nothing may crash or
// read outside a buffer; a file that loads leaves a record every later
// check accepts as it is, and a start time lies within the day.
//
// Input: the file's bytes, written once as a preset and once as a route.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/ensure.h"
#include "fuzz/scratch_folder.h"
#include "globe/engine/view_record_check.h"
#include "globe/views/camera_path_file.h"
#include "globe/views/preset_file.h"
#include "globe/views/waypoint_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& folder = fuzz_support::scratchFolder("view_files_fuzz");
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz_support::writeFile(folder + "input.ocp", bytes);
    fuzz_support::writeFile(folder + "input.occ", bytes);

    for (const std::string& name : listViewFiles(folder, kPresetExtension)) ENSURE(name == "input");
    ViewSettings preset = defaultOutputSettings(OUTPUT_WALLPAPER);
    if (loadPreset(folder, "input", preset) == PRESET_OK) {
        ENSURE(isPresetVersion(preset.version));
        ENSURE(checkViewRecord(preset) == VIEW_RECORD_OK);
    }

    ViewSettings route = defaultOutputSettings(OUTPUT_SCREENSAVER);
    if (loadCameraPath(folder, "input", route) == CAMERA_PATH_OK) {
        ENSURE(route.pathPointCount <= kCameraPathCapacity);
        ENSURE(checkViewRecord(route) == VIEW_RECORD_OK);
        for (int i = 0; i < route.pathPointCount; ++i) ENSURE(!formatWaypointRow(route.cameraPath[i], i).empty());
    }

    // A cell holds at most 260 characters.
    const std::string typed = bytes.substr(0, std::min<std::size_t>(size, 259)).c_str();
    parseAngle(typed.c_str());
    const int start = parseStartTime(typed.c_str());
    ENSURE(start >= 0 && start < 24 * 60);
    int number = 1;
    parseWholeNumber(typed.c_str(), 1, 200, &number);
    ENSURE(number >= 1 && number <= 200);
    return 0;
}
