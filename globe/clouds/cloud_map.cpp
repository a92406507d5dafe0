#include "globe/clouds/cloud_map.h"

#include <cstring>

#include "globe/clouds/cloud_generate.h"
#include "globe/clouds/cloud_transform.h"
#include "globe/engine/map_file.h"
#include "platform/file.h"

std::string cloudMapPath(const std::string& folder, int resolution) {
    return folder + "Clouds (" + std::to_string(resolution) + " km)." + kMapExtension;
}

bool makeCloudMapOfSize(const std::string& folder, int resolution, CloudMapSize size, std::int64_t now) {
    if (resolution < 1) return false;
    std::string cloudMap = cloudMapPath(folder, resolution);
    MapFolderLock turn(folder);
    // A cloud map cut short by a kill, or damaged, or of another size than
    // its day map (the composer reads them pixel for pixel), is made again.
    MapTrailer present;
    if (readMapTrailer(cloudMap.c_str(), &present) && present.width == size.width && present.height == size.height)
        return true;
    std::string source = folder + kCloudSourceFile;
    if (!platform::fileExists(source.c_str())) platform::copyFile((folder + kBuiltInCloudFile).c_str(), source.c_str());
    if (platform::fileExists(source.c_str()) && transformCloudImage(folder) == TRANSFORM_OK &&
        generateCloudMap(folder, resolution, size, now) == GENERATE_OK)
        return true;
    platform::deleteFile(cloudMap.c_str());
    return false;
}

bool makeCloudMap(const std::string& folder, const char* dayMapName, std::int64_t now) {
    MapTrailer day;
    if (!isPlainMapName(dayMapName, std::strlen(dayMapName) + 1) ||
        !readMapTrailer(mapFilePath(folder, dayMapName).c_str(), &day))
        return false;
    const int resolution = mapResolutionOf(dayMapName);
    // The clouds of a resolution go with its colour maps: an urban map of it
    // keeps a cloud map that is there, whatever its size.
    if (day.mapType != MAP_TYPE_COLOR && resolution >= 1 && isCompleteMapFile(cloudMapPath(folder, resolution).c_str()))
        return true;
    return makeCloudMapOfSize(folder, resolution, CloudMapSize{day.width, day.height}, now);
}
