/*
 * Runs one cloud update from trigger to finished maps. The starting thread claims the busy flag,
 * snapshots the program's settings into the shared request and launches the thread. The worker
 * then weighs mode, trigger and file age, fetches the picture if needed, copies it to the name the
 * transformation reads, and rebuilds the maps. The host record and the request are shared without
 * a lock: they may change only while no run is under way, and the busy flag together with the join
 * guards the request.
 */
#include "globe/clouds/cloud_update.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "globe/clouds/cloud_generate.h"
#include "globe/clouds/cloud_transform.h"
#include "globe/clouds/web_address.h"
#include "globe/engine/map_file.h"
#include "platform/file.h"
#include "platform/thread.h"

namespace {

// The program does not wait for a run when it quits, so what a run reads
// is never destroyed: a run cut short by the exit finds it intact.
CloudUpdateHost& host = *new CloudUpdateHost;
// Set by startCloudUpdate and cleared as the last act of the run, or when no thread could be
// started.
std::atomic<bool> busy{false};
std::atomic<std::int32_t> lastMode{0};
// One run at a time: the request and the thread belong to the run under way.
CloudUpdateRequest& runningRequest = *new CloudUpdateRequest;
platform::Thread& workerThread = *new platform::Thread;

// The host hears of the end while busy is still set, so a startCloudUpdate called from runFinished
// gets CLOUD_START_BUSY. Clearing busy must stay last, because the next start may then overwrite
// runningRequest.
void runWorker(void*) {
    cloudUpdateWorker(runningRequest);
    if (host.runFinished) host.runFinished();
    busy.store(false);
}

// Reads the number behind the last "(": "Clouds (144 km).map" gives 144, as strtol stops at the
// blank. Zero, negative and missing numbers are refused, and km is then left untouched.
bool parseResolution(const std::string& name, std::int32_t* km) {
    const std::size_t open = name.rfind('(');
    if (open == std::string::npos) return false;
    const char* text = name.c_str() + open + 1;
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // Where long has 32 bits ERANGE catches too large a number; where it has 64 the comparison
    // with INT32_MAX does.
    if (end == text || errno == ERANGE || value <= 0 || value > INT32_MAX) return false;
    *km = static_cast<std::int32_t>(value);
    return true;
}

}  // namespace

CloudUpdatePlan planCloudUpdate(int mode, int trigger, bool modeChanged, std::int32_t sourceAgeMinutes) {
    const bool changed = modeChanged || trigger == CLOUD_TRIGGER_UPDATE_NOW;
    // -1 needs its own test, being below the limit. An age of 360 minutes is still fresh, 361 is
    // stale.
    const bool stale = mode > 0 && (sourceAgeMinutes > kCloudStaleMinutes || sourceAgeMinutes == -1);
    const bool forced = trigger == CLOUD_TRIGGER_FORCED;
    bool download = false;
    if (mode == CLOUDS_AUTOMATIC) download = stale || forced;
    // In manual mode age alone fetches nothing: a routine run with an unchanged mode leaves even a
    // missing picture alone.
    if (mode == CLOUDS_MANUAL) download = forced || (stale && changed);
    return {download, changed};
}

std::int32_t fileAgeMinutes(const char* path) {
    platform::File file(path, platform::OpenMode::Read);
    if (!file) return -1;
    const std::int64_t written = platform::lastWriteFileTime(file.get());
    if (written < 0) return -1;
    // Unsigned, so that a write time in the future makes a huge age, not a negative one.
    const std::uint64_t ticks =
        static_cast<std::uint64_t>(platform::currentFileTime()) - static_cast<std::uint64_t>(written);
    // File times count 100 ns, so 10000000 make a second: 36000000000 ticks are 3600 seconds, or
    // 60 minutes. The result can exceed 32 bits for a wrapped difference, hence the clamp below,
    // which makes such a file stale.
    const std::uint64_t minutes = ticks / 10000000u / 60u;
    return static_cast<std::int32_t>(std::min<std::uint64_t>(minutes, INT32_MAX));
}

std::vector<std::int32_t> mapResolutions(const std::vector<std::string>& mapNames) {
    std::vector<std::int32_t> resolutions;
    for (const std::string& name : mapNames) {
        std::int32_t km = 0;
        if (!parseResolution(name, &km)) continue;
        // Repeats are dropped before the limit is tested, so they do not use up any of the 16
        // places.
        if (std::find(resolutions.begin(), resolutions.end(), km) != resolutions.end()) continue;
        if (resolutions.size() == kMaxCloudResolutions) break;
        resolutions.push_back(km);
    }
    return resolutions;
}

std::vector<CloudMapOfDayMap> cloudMapsFor(const std::string& folder, const std::vector<std::string>& mapNames) {
    std::vector<CloudMapOfDayMap> maps;
    for (std::int32_t km : mapResolutions(mapNames)) {
        for (const std::string& name : mapNames) {
            std::int32_t resolution = 0;
            MapTrailer day;
            // The cheap tests come first, and the name must pass as a plain one before a path is
            // built from it and opened.
            if (!parseResolution(name, &resolution) || resolution != km ||
                !isPlainMapName(name.c_str(), name.size() + 1) ||
                !readMapTrailer(mapFilePath(folder, name.c_str()).c_str(), &day))
                continue;
            maps.push_back({km, CloudMapSize{day.width, day.height}});
            // One size per resolution: the first readable map in list order decides, later ones
            // are not opened.
            break;
        }
    }
    return maps;
}

std::string cloudServerHost(const std::string& setting) {
    // Nothing but a host and an optional port: no path, credentials or second address.
    WebAddress address;
    // The characters are tested on the setting alone, since the full address contains slashes of
    // its own. The parse then judges the host and port as they will really be used.
    if (setting.empty() || setting.find_first_of("/?#@") != std::string::npos ||
        parseWebAddress("http://" + setting + kCloudImagePath, &address) != WEB_ADDRESS_OK)
        return kDefaultCloudHost;
    return setting;
}

std::string cloudImageUrl(const std::string& serverHost) {
    return "http://" + serverHost + kCloudImagePath;
}

std::string chosenCloudUrl(const std::string& urlSetting, const std::string& serverSetting) {
    if (!urlSetting.empty()) return urlSetting;
    return cloudImageUrl(cloudServerHost(serverSetting));
}

// A plain assignment without a lock, while the worker reads host directly; that is why no run may
// be under way.
void setCloudUpdateHost(const CloudUpdateHost& newHost) {
    host = newHost;
}

void setLastCloudMode(std::int32_t mode) {
    lastMode.store(mode);
}

// Every callback may be null. Without cloudsMode the mode is CLOUDS_RANDOM, which never downloads.
CloudUpdateRequest cloudUpdateRequest(int trigger) {
    CloudUpdateRequest request;
    request.trigger = trigger;
    request.mode = host.cloudsMode ? host.cloudsMode() : CLOUDS_RANDOM;
    if (host.mapNames) request.mapNames = host.mapNames();
    request.url = chosenCloudUrl(host.urlSetting ? host.urlSetting() : std::string(),
                                 host.serverSetting ? host.serverSetting() : std::string());
    return request;
}

int startCloudUpdate(int trigger) {
    // Test and claim are one atomic step, so of two simultaneous callers only one goes on.
    if (busy.exchange(true)) return CLOUD_START_BUSY;
    // The previous run has cleared busy as its last step; its thread is all but gone.
    workerThread.join();
    // Only after the join, since the old thread held a reference to this same object.
    runningRequest = cloudUpdateRequest(trigger);
    const bool idle = host.useIdle && host.useIdle();
    if (!workerThread.start(runWorker, nullptr,
                            idle ? platform::ThreadPriority::Idle : platform::ThreadPriority::Normal)) {
        // No runWorker will come to clear the flag, and left set it would block all later starts.
        busy.store(false);
        return CLOUD_START_NO_THREAD;
    }
    return CLOUD_START_OK;
}

bool cloudUpdateBusy() {
    return busy.load();
}

int cloudUpdateWorker(const CloudUpdateRequest& request) {
    const std::int32_t mode = request.mode;
    // The mode is stored whatever becomes of the run, so a change counts for one run only.
    const bool modeChanged = lastMode.exchange(mode) != mode;
    const std::string& folder = host.dataFolder.empty() ? host.programFolder : host.dataFolder;
    const std::string datPath = folder + kCloudSourceFile;
    const std::string sourcePath =
        mode != CLOUDS_RANDOM ? folder + kDownloadedCloudFile : host.programFolder + kBuiltInCloudFile;

    // The built-in composite has no age that matters; 0 stands in and planCloudUpdate ignores it.
    const std::int32_t age = mode > 0 ? fileAgeMinutes(sourcePath.c_str()) : 0;
    const CloudUpdatePlan plan = planCloudUpdate(mode, request.trigger, modeChanged, age);
    bool rebuild = plan.rebuild;
    if (plan.download) {
        bool unchanged = false;
        if (downloadFile(request.url.c_str(), sourcePath.c_str(), host.download, &unchanged) != DOWNLOAD_OK) {
            // Missing, the next run finds it stale and tries again (unconditionally).
            platform::deleteFile(sourcePath.c_str());
            platform::deleteFile((sourcePath + kValidatorsSuffix).c_str());
            return CLOUD_RUN_DOWNLOAD_FAILED;
        }
        // A picture the server says has not changed rebuilds nothing.
        if (!unchanged) rebuild = true;
    }

    // A missing source leaves the previous copy, and with it the maps, as they were.
    platform::copyFile(sourcePath.c_str(), datPath.c_str());
    // The copy above is made even when nothing is rebuilt.
    if (!rebuild) return CLOUD_RUN_OK;
    if (transformCloudImage(folder) != TRANSFORM_OK) return CLOUD_RUN_TRANSFORM_FAILED;
    for (const CloudMapOfDayMap& map : cloudMapsFor(folder, request.mapNames)) {
        const std::int64_t now = host.clock ? host.clock() : platform::currentTime();
        if (generateCloudMap(folder, map.resolution, map.size, now) != GENERATE_OK) return CLOUD_RUN_GENERATE_FAILED;
    }
    // Reached only when every map was generated; a failed run asks for no new images.
    if (host.requestRenders) host.requestRenders();
    return CLOUD_RUN_OK;
}
