#pragma once
// When the wallpaper's clouds are fetched and rebuilt: the Windows program's
// decision, with the command's own choice of source file around it.

#include <cstdint>
#include <string>

#include "globe/clouds/cloud_update.h"

namespace wallpaper {

struct CloudPlan {
    const char* source;  // "Clouds.net" or "Clouds.int"
    bool download;       // fetch the composite into the source first
    bool rebuild;        // transform the source and make the cloud maps again,
                         // also after a download that succeeded
};

// `mode`: CloudsMode; `trigger`: CloudTrigger; `modeChanged`: the mode
// differs from the one the previous run saw; `sourceAgeMinutes`: the age of
// "Clouds.net", -1 when it is missing.
CloudPlan planWallpaperClouds(int mode, bool modeChanged, int trigger, std::int32_t sourceAgeMinutes);

// Whole minutes since the file was last written, -1 when it is missing. A
// file written "in the future" (a clock set back) counts as very old, so that
// it is fetched again rather than trusted for as long as the clock is behind.
std::int32_t fileAgeMinutes(const std::string& path, std::int64_t now);

}  // namespace wallpaper
