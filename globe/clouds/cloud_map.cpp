#include "globe/clouds/cloud_map.h"

#include "globe/clouds/cloud_generate.h"
#include "globe/clouds/cloud_transform.h"
#include "globe/engine/map_file.h"
#include "platform/file.h"

std::string cloudMapPath(const std::string& folder, int resolution) {
    return folder + "Clouds (" + std::to_string(resolution) + " km)." + kMapExtension;
}

bool makeCloudMap(const std::string& folder, int resolution, std::int64_t now, const std::string& builtInFolder) {
    if (resolution < 1) return false;
    std::string cloudMap = cloudMapPath(folder, resolution);
    // A cloud map cut short by a kill, or damaged, is made again.
    if (isCompleteMapFile(cloudMap.c_str())) return true;
    std::string source = folder + kCloudSourceFile;
    if (!platform::fileExists(source.c_str())) {
        const std::string builtIn = (builtInFolder.empty() ? folder : builtInFolder) + kBuiltInCloudFile;
        platform::copyFile(builtIn.c_str(), source.c_str());
    }
    if (platform::fileExists(source.c_str()) && transformCloudImage(folder) == TRANSFORM_OK &&
        generateCloudMap(folder, resolution, now) == GENERATE_OK)
        return true;
    platform::deleteFile(cloudMap.c_str());
    return false;
}
