#include "globe/render/map_preparation.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "globe/clouds/cloud_generate.h"
#include "globe/clouds/cloud_map.h"
#include "globe/clouds/status_line.h"
#include "globe/engine/buffered_file.h"
#include "globe/engine/map_file.h"
#include "globe/engine/map_package.h"
#include "globe/engine/program_folder.h"
#include "platform/file.h"
#include "platform/thread.h"

namespace {

constexpr std::int32_t kPackageWindow = 2048;
constexpr std::int32_t kPreviewWindow = 3000;

std::string packagePath(const std::string& folder, const char* name) {
    return folder + name + "." + kPackageExtension;
}

// The map sizes a package may claim: whole tiles, and a file that 32-bit
// positions can address. Anything else is a damaged information chunk.
bool isSensibleInformation(const MapInformation& info) {
    if (info.width <= 0 || info.height <= 0 || info.width % kTileSize || info.height % kTileSize) return false;
    std::int64_t bytes = static_cast<std::int64_t>(info.width) * info.height * bytesPerMapPixel(info.mapType);
    return bytes + static_cast<std::int64_t>(sizeof(MapTrailer)) <= INT32_MAX;
}

int unpackTiles(BufferedFile& package, const MapInformation& info, BufferedFile& map) {
    const int b = bytesPerMapPixel(info.mapType);
    const int columns = info.width / kTileSize;
    const int rows = info.height / kTileSize;
    const int tiles = columns * rows;
    platform::Image tile;
    int t = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            ++t;
            if (t > 0xFFFE || decodeTile(package, info.mapType, static_cast<std::uint16_t>(t), &tile) != TILE_OK)
                return PREPARE_TILE;
            for (int k = 0; k < kTileSize; ++k) {
                std::int64_t at = ((static_cast<std::int64_t>(kTileSize) * r + k) * info.width +
                                   static_cast<std::int64_t>(kTileSize) * c) *
                                  b;
                // Straight to the file: the rows of a tile lie a map row apart.
                if (map.writeThrough(static_cast<std::int32_t>(at), tile.row(k), kTileSize * b) != 0)
                    return PREPARE_MAP_WRITE;
            }
            tile = platform::Image{};
            reportStatus(nullptr, static_cast<std::int32_t>(static_cast<std::int64_t>(t) * 100 / tiles));
        }
    }
    return PREPARE_OK;
}

int writeTrailer(BufferedFile& file, const MapInformation& info, int cutFailure) {
    MapTrailer trailer{info.mapType, info.width, info.height};
    std::int32_t end = info.width * info.height * bytesPerMapPixel(info.mapType);
    if (file.writeAt(end, &trailer, sizeof trailer) != 0) return -1;
    if (file.truncateAt(end + static_cast<std::int32_t>(sizeof trailer)) != 0) return cutFailure;
    return 0;
}

int samplePreview(const std::string& mapPath, const char* previewPath, const MapInformation& info) {
    const int b = bytesPerMapPixel(info.mapType);
    BufferedFile map;
    if (map.openFile(mapPath.c_str(), false, b * info.width) != 0) return PREPARE_MAP_REOPEN;
    BufferedFile preview;
    if (preview.openFile(previewPath, true, kPreviewWindow) != 0) return PREPARE_PREVIEW_CREATE;
    double step = info.width / 300.0;
    std::int32_t out = 0;
    for (int y = 0; y < kPreviewMapHeight; ++y) {
        for (int x = 0; x < kPreviewMapWidth; ++x) {
            std::int64_t at =
                (static_cast<std::int64_t>(y * step) * info.width + static_cast<std::int64_t>(x * step)) * b;
            std::uint8_t pixel[3];
            if (at > INT32_MAX || map.readAt(static_cast<std::int32_t>(at), pixel, b) != 0) return PREPARE_PREVIEW_READ;
            if (preview.writeAt(out, pixel, b) != 0) return PREPARE_PREVIEW_WRITE;
            out += b;
        }
    }
    int trailer =
        writeTrailer(preview, MapInformation{info.mapType, kPreviewMapWidth, kPreviewMapHeight}, PREPARE_PREVIEW_CUT);
    return trailer < 0 ? PREPARE_PREVIEW_WRITE : trailer;
}

// The preview of a map is made under a temporary name and renamed when whole,
// so that a kill leaves no preview that looks finished.
int writePreview(const std::string& mapPath, const MapInformation& info) {
    char previewPath[kPathCapacity];
    withMapResolution(mapPath.c_str(), previewPath, sizeof previewPath, PREVIEW_KM);
    if (isCompleteMapFile(previewPath)) return PREPARE_OK;
    std::string temporary = temporaryMapPath(previewPath);
    int result = samplePreview(mapPath, temporary.c_str(), info);
    if (result == PREPARE_OK && !replaceMapFile(temporary, previewPath)) result = PREPARE_PREVIEW_WRITE;
    if (result != PREPARE_OK) platform::deleteFile(temporary.c_str());
    return result;
}

// The map under a temporary name, renamed once its trailer is written, then
// its preview; the temporary map is removed by the caller when this fails.
int makeMapAndPreview(const std::string& folder, const char* name, const std::string& mapPath,
                      const std::string& temporary) {
    BufferedFile package;
    if (package.openFile(packagePath(folder, name).c_str(), false, kPackageWindow) != 0) return PREPARE_PACKAGE_OPEN;
    std::int64_t chunk = findChunk(package, kInformationGroup, kAnySequence);
    if (chunk < 0) return PREPARE_NO_INFORMATION;
    MapInformation info;
    if (package.readAt(static_cast<std::int32_t>(chunk + sizeof(ChunkHeader)), &info, sizeof info) != 0 ||
        !isSensibleInformation(info))
        return PREPARE_INFORMATION_READ;

    BufferedFile map;
    if (map.openFile(temporary.c_str(), true, kTileSize * bytesPerMapPixel(info.mapType)) != 0)
        return PREPARE_MAP_CREATE;
    reportStatus(name, 0);
    if (int result = unpackTiles(package, info, map)) return result;
    package.closeFile();
    int trailer = writeTrailer(map, info, PREPARE_MAP_CUT);
    if (trailer != 0) return trailer < 0 ? PREPARE_MAP_WRITE : trailer;
    map.closeFile();
    if (!replaceMapFile(temporary, mapPath)) return PREPARE_MAP_WRITE;
    reportStatus(nullptr, 100);
    return writePreview(mapPath, info);
}

// A map left complete by an earlier run still needs what the run may not
// have reached before it was stopped: its preview and its cloud map.
int completeRelatedMaps(const RenderContext& context, const char* name, const std::string& mapPath) {
    MapTrailer trailer;
    if (!readMapTrailer(mapPath.c_str(), &trailer)) return PREPARE_MAP_REOPEN;
    int result = writePreview(mapPath, MapInformation{trailer.mapType, trailer.width, trailer.height});
    if (result != PREPARE_OK) return result;
    int resolution = mapResolutionOf(name);
    if (resolution >= 1 && !makeCloudMap(context.programFolder, name, context.now)) return PREPARE_CLOUD_MAP;
    return PREPARE_OK;
}

struct ExtractionJob {
    const RenderContext& context;
    std::string name;
    int result = PREPARE_OK;
};

void runExtractionJob(void* argument) {
    auto* job = static_cast<ExtractionJob*>(argument);
    job->result = extractPackage(job->context, job->name.c_str());
}

// The map and its preview, without the cloud map; a map without its
// preview is removed again.
int unpackMapAndPreview(const RenderContext& context, const char* name) {
    const std::string& folder = context.programFolder;
    std::string mapPath = mapFilePath(folder, name);
    std::string temporary = temporaryMapPath(mapPath);
    int result = makeMapAndPreview(folder, name, mapPath, temporary);
    platform::deleteFile(temporary.c_str());
    // The map was whole, but a map without its preview is not finished.
    if (result >= PREPARE_MAP_REOPEN && result <= PREPARE_PREVIEW_WRITE) platform::deleteFile(mapPath.c_str());
    return result;
}

std::vector<std::string> packagesToUnpack(const RenderContext& context) {
    std::vector<std::string> names;
    std::string pattern = std::string("*.") + kPackageExtension;
    for (const std::string& file : platform::listFolder(context.programFolder.c_str(), pattern.c_str())) {
        std::string name = file.substr(0, file.size() - 4);
        if (!isCompleteMapFile(mapFilePath(context.programFolder, name.c_str()).c_str())) names.push_back(name);
    }
    return names;
}

struct CloudMapJob {
    const RenderContext& context;
    std::vector<std::pair<int, CloudMapSize>> maps;  // resolution, size of its day map
};

void makeCloudMaps(void* argument) {
    auto* job = static_cast<CloudMapJob*>(argument);
    // A failure here is met again, and reported, by the pass that follows.
    for (const auto& [resolution, size] : job->maps)
        makeCloudMapOfSize(job->context.programFolder, resolution, size, job->context.now);
}

// The size of the map a package makes, from its information chunk.
bool packageMapSize(const std::string& folder, const char* name, CloudMapSize* size) {
    BufferedFile package;
    if (package.openFile(packagePath(folder, name).c_str(), false, kPackageWindow) != 0) return false;
    std::int64_t chunk = findChunk(package, kInformationGroup, kAnySequence);
    MapInformation info;
    if (chunk < 0 || package.readAt(static_cast<std::int32_t>(chunk + sizeof(ChunkHeader)), &info, sizeof info) != 0 ||
        !isSensibleInformation(info))
        return false;
    *size = CloudMapSize{info.width, info.height};
    return true;
}

}  // namespace

int extractPackage(const RenderContext& context, const char* name) {
    MapFolderLock turn(context.programFolder);
    // Another process may have made the map while this one waited its turn.
    std::string mapPath = mapFilePath(context.programFolder, name);
    if (isCompleteMapFile(mapPath.c_str())) return completeRelatedMaps(context, name, mapPath);
    int result = unpackMapAndPreview(context, name);
    if (result == PREPARE_OK) {
        int resolution = mapResolutionOf(name);
        result = makeCloudMap(context.programFolder, name, context.now) ? PREPARE_OK : PREPARE_CLOUD_MAP;
        // Without a resolution the map cannot be told apart from the others:
        // it goes, so that the next start tries again.
        if (resolution < 1) platform::deleteFile(mapFilePath(context.programFolder, name).c_str());
    }
    return result;
}

int prepareMapsOnTwoThreads(const RenderContext& context) {
    MapFolderLock turn(context.programFolder);
    std::vector<std::string> names = packagesToUnpack(context);
    // The cloud maps need nothing but the cloud composite: they are made
    // meanwhile, one after the other in the order a single pass makes them,
    // so that they draw the same random values.
    CloudMapJob clouds{context, {}};
    for (const std::string& name : names) {
        int resolution = mapResolutionOf(name.c_str());
        CloudMapSize size;
        bool known = std::any_of(clouds.maps.begin(), clouds.maps.end(),
                                 [&](const auto& map) { return map.first == resolution; });
        if (resolution >= 1 && !known && packageMapSize(context.programFolder, name.c_str(), &size))
            clouds.maps.emplace_back(resolution, size);
    }
    platform::Thread cloudThread;
    if (!cloudThread.start(makeCloudMaps, &clouds, platform::ThreadPriority::Normal)) makeCloudMaps(&clouds);
    // Failures are met again, and reported, by the pass that follows.
    for (const std::string& name : names) unpackMapAndPreview(context, name.c_str());
    cloudThread.join();
    // Finds everything made and completes what failed, with its code.
    return prepareMaps(context, extractOnThisThread, nullptr);
}

int runExtractionAndWait(const RenderContext& context, const char* name, void*) {
    ExtractionJob job{context, name};
    platform::Thread thread;
    if (!thread.start(runExtractionJob, &job, platform::ThreadPriority::Normal)) return PREPARE_NO_THREAD;
    thread.join();
    return job.result;
}

int extractOnThisThread(const RenderContext& context, const char* name, void*) {
    return extractPackage(context, name);
}

bool packagesNeedUnpacking(const RenderContext& context) {
    std::string pattern = std::string("*.") + kPackageExtension;
    for (const std::string& file : platform::listFolder(context.programFolder.c_str(), pattern.c_str())) {
        std::string name = file.substr(0, file.size() - 4);
        if (!isCompleteMapFile(mapFilePath(context.programFolder, name.c_str()).c_str())) return true;
    }
    return false;
}

int prepareMaps(const RenderContext& context, ExtractionRunner runner, void* runnerData) {
    // Taken here as well as by each extraction, so that what this pass finds
    // complete stays so until it is done.
    MapFolderLock turn(context.programFolder);
    std::string pattern = std::string("*.") + kPackageExtension;
    for (const std::string& file : platform::listFolder(context.programFolder.c_str(), pattern.c_str())) {
        std::string name = file.substr(0, file.size() - 4);
        std::string mapPath = mapFilePath(context.programFolder, name.c_str());
        // A map file cut short or damaged counts as missing and is made again.
        int result = isCompleteMapFile(mapPath.c_str()) ? completeRelatedMaps(context, name.c_str(), mapPath)
                                                        : runner(context, name.c_str(), runnerData);
        if (result != PREPARE_OK) return result;
    }
    return PREPARE_OK;
}
