// Fuzz target: a map file from anywhere (its trailer above all) and the view
// fields of a record, through the check every record from outside gets, are
// laid out as a render does: readMapInfo, setupView and pixelToMap over the
// output, with no signed overflow, no float-to-int conversion out of range
// (the sanitizers stop at either) and map columns that stay on the map.
//
// Input: 48 bytes of view fields (output width and height, projection, view
// mode, keep-on-screen, zoom, viewpoint, Sun offsets), then the map file.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/ensure.h"
#include "fuzz/scratch_folder.h"
#include "globe/engine/map_file.h"
#include "globe/engine/projection.h"
#include "globe/engine/utc_time.h"
#include "globe/engine/view_record_check.h"
#include "globe/engine/view_setup.h"

namespace {

constexpr std::size_t kFieldBytes = 48;
constexpr char kName[] = "Layout (10 km)";
constexpr int kSamples = 24;  // output pixels tried along each side

double realAt(const std::uint8_t* bytes) {
    double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kFieldBytes) return 0;
    const std::string& folder = fuzz_support::scratchFolder("map_layout_fuzz");
    fuzz_support::writeFile(mapFilePath(folder, kName), data + kFieldBytes, size - kFieldBytes);

    ViewSettings s = defaultOutputSettings(OUTPUT_WALLPAPER);
    std::strcpy(s.mapName, kName);
    s.projection = data[4];
    s.viewMode = data[5] == VIEW_RANDOM_CAMERA ? VIEW_SELECTED_AREA : data[5];  // random: the clock decides
    s.keepViewpointOnScreen = data[6];
    s.zoom = realAt(data + 8);
    s.viewpointX = realAt(data + 16);
    s.viewpointY = realAt(data + 24);
    s.sunLatitudeOffset = realAt(data + 32);
    s.sunLongitudeOffset = realAt(data + 40);
    if (checkViewRecord(s) == VIEW_RECORD_REFUSED) return 0;
    // Output sizes come from the program, not from a record: 1..65536.
    s.outputWidth = 1 + (data[0] | data[1] << 8);
    s.outputHeight = 1 + (data[2] | data[3] << 8);
    s.renderTime = utcCalendarTime(953640000);

    if (readMapInfo(folder, s) < 0) return 0;
    ENSURE(s.mapWidth > 0 && s.mapHeight > 0);
    setupView(s);
    PixelProjection projection = preparePixelProjection(s);
    for (int i = 0; i <= kSamples; ++i)
        for (int j = 0; j <= kSamples; ++j) {
            auto x = static_cast<std::int32_t>(std::int64_t{s.outputWidth - 1} * i / kSamples);
            auto y = static_cast<std::int32_t>(std::int64_t{s.outputHeight - 1} * j / kSamples);
            PixelOnMap at;
            if (!pixelToMap(projection, x, y, at)) continue;
            ENSURE(at.mapX >= 0 && at.mapX < s.mapWidth);
        }
    return 0;
}
