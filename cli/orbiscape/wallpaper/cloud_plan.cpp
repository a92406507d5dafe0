#include "cli/orbiscape/wallpaper/cloud_plan.h"

#include "platform/file.h"

namespace wallpaper {

CloudPlan planWallpaperClouds(int mode, bool modeChanged, int trigger, std::int32_t sourceAgeMinutes) {
    const CloudUpdatePlan plan = ::planCloudUpdate(mode, trigger, modeChanged, sourceAgeMinutes);
    return {mode == CLOUDS_RANDOM ? "Clouds.int" : kDownloadedCloudFile, plan.download, plan.rebuild};
}

std::int32_t fileAgeMinutes(const std::string& path, std::int64_t now) {
    const std::int64_t written = platform::lastWriteTime(path.c_str());
    if (written < 0) return -1;
    const std::int64_t minutes = (now - written) / 60;
    return minutes < 0 || minutes > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(minutes);
}

}  // namespace wallpaper
