/*
 * Decides whether the clouds are downloaded and rebuilt; fileAgeMinutes supplies the age that
 * planCloudUpdate compares with the limit, and both of its special results, -1 and the largest
 * 32-bit value, count as stale there.
 */
#include "cli/orbiscape/wallpaper/cloud_plan.h"

#include "platform/file.h"

namespace wallpaper {

CloudPlan planCloudUpdate(int mode, bool modeChanged, int trigger, std::int32_t sourceAgeMinutes) {
    const bool changed = modeChanged || trigger == CLOUD_UPDATE_NOW;
    const bool stale = mode > 0 && (sourceAgeMinutes > kCloudStaleMinutes || sourceAgeMinutes == -1);
    bool download = false;
    if (mode == CLOUDS_DOWNLOAD) download = stale || trigger == CLOUD_FORCED_DOWNLOAD;
    // At 361 minutes a routine run downloads here only if the mode has just changed, while
    // CLOUDS_DOWNLOAD would fetch regardless.
    if (mode == CLOUDS_MANUAL) download = trigger == CLOUD_FORCED_DOWNLOAD || (stale && changed);
    return {mode == CLOUDS_RANDOM ? "Clouds.int" : "Clouds.net", download, changed};
}

std::int32_t fileAgeMinutes(const std::string& path, std::int64_t now) {
    const std::int64_t written = platform::lastWriteTime(path.c_str());
    if (written < 0) return -1;
    const std::int64_t minutes = (now - written) / 60;
    return minutes < 0 || minutes > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(minutes);
}

}  // namespace wallpaper
