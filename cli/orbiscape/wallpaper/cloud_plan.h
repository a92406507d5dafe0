#pragma once
// When the wallpaper's clouds are fetched and rebuilt: the decision rules of
// the Windows program's cloud worker, as a plain function of its inputs. In a
// namespace of its own until the worker's portable decision is there to use.

#include <cstdint>
#include <string>

namespace wallpaper {

enum CloudsMode : int {
    CLOUDS_RANDOM = 0,    // the built-in composite, drifting with time
    CLOUDS_DOWNLOAD = 1,  // the satellite composite, fetched when stale
    CLOUDS_MANUAL = 2,    // fetched on request
};

enum CloudTrigger : int {
    CLOUD_ROUTINE = 0,
    CLOUD_FORCED_DOWNLOAD = 1,
    CLOUD_UPDATE_NOW = 2,
};

// The composite is stale after this many minutes (or when it is missing).
inline constexpr std::int32_t kCloudStaleMinutes = 360;

struct CloudPlan {
    const char* source;  // "Clouds.net" or "Clouds.int"
    bool download;       // fetch the composite into the source first
    bool rebuild;        // transform the source and make the cloud maps again,
                         // also after a download that succeeded
};

// `modeChanged`: the mode differs from the one the previous run saw;
// `sourceAgeMinutes`: the age of "Clouds.net", -1 when it is missing.
CloudPlan planCloudUpdate(int mode, bool modeChanged, int trigger, std::int32_t sourceAgeMinutes);

// Whole minutes since the file was last written, -1 when it is missing. A
// file written "in the future" (a clock set back) counts as very old, so that
// it is fetched again rather than trusted for as long as the clock is behind.
std::int32_t fileAgeMinutes(const std::string& path, std::int64_t now);

}  // namespace wallpaper
