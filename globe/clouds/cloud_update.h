#pragma once
// The cloud update worker: on every run it decides whether a fresh composite
// must be fetched and whether the cloud maps must be rebuilt, then downloads,
// transforms and generates one cloud map per day-map resolution on a thread
// of its own, at most one run at a time, and asks for both output images.

#include <cstdint>
#include <string>
#include <vector>

#include "globe/clouds/cloud_generate.h"
#include "globe/clouds/download.h"
#include "platform/clock.h"

enum CloudsMode : int {
    CLOUDS_RANDOM = 0,     // the built-in composite, never downloaded
    CLOUDS_AUTOMATIC = 1,  // downloaded when stale
    CLOUDS_MANUAL = 2,     // downloaded on request
};

enum CloudTrigger : int {
    CLOUD_TRIGGER_ROUTINE = 0,     // start-up, the five-minute timer, closing the options dialog
    CLOUD_TRIGGER_FORCED = 1,      // "Update Now" with Ctrl: download whatever the file's age
    CLOUD_TRIGGER_UPDATE_NOW = 2,  // "Update Now": counts as a changed source
};

enum CloudStartResult : int {
    CLOUD_START_OK = 0,
    CLOUD_START_NO_THREAD = 3,
    CLOUD_START_BUSY = 60,  // a run is under way; nothing started
};

// How a run ended, for the tests and the curious; the program ignores it.
enum CloudRunResult : int {
    CLOUD_RUN_OK = 0,  // also a run that had nothing to do, or whose picture had not changed
    CLOUD_RUN_DOWNLOAD_FAILED = 1,
    CLOUD_RUN_TRANSFORM_FAILED = 2,
    CLOUD_RUN_GENERATE_FAILED = 3,
};

inline constexpr char kDownloadedCloudFile[] = "Clouds.net";
// A downloaded composite older than this many minutes is fetched again.
inline constexpr std::int32_t kCloudStaleMinutes = 360;
// Distinct map resolutions a run makes cloud maps for; further ones are skipped.
inline constexpr int kMaxCloudResolutions = 16;

struct CloudUpdatePlan {
    bool download;  // fetch the composite first (a failure ends the run)
    bool rebuild;   // rebuild the maps even without a download; a successful download always rebuilds
};

// The decision of one run. modeChanged: the mode differs from the previous
// run's. sourceAgeMinutes: fileAgeMinutes of "Clouds.net" (-1: missing or
// unreadable); not looked at in mode 0.
CloudUpdatePlan planCloudUpdate(int mode, int trigger, bool modeChanged, std::int32_t sourceAgeMinutes);

// Whole minutes since the file's last write, from 100-nanosecond file times
// (a write time in the future gives a very large age); -1 when the file
// cannot be opened for reading or its time cannot be read.
std::int32_t fileAgeMinutes(const char* path);

// The resolutions (km) the map names give behind their last "(", in list
// order, without repeats, each > 0, at most kMaxCloudResolutions; names
// without "(" are skipped.
std::vector<std::int32_t> mapResolutions(const std::vector<std::string>& mapNames);

// The cloud maps a run makes for these day maps of `folder`: each of
// mapResolutions with the size of the first of its day maps that is there
// and complete. A resolution without such a map gets none, whatever its
// name says.
struct CloudMapOfDayMap {
    std::int32_t resolution;
    CloudMapSize size;
};
std::vector<CloudMapOfDayMap> cloudMapsFor(const std::string& folder, const std::vector<std::string>& mapNames);

// The server of the composite: the "CloudServer" setting when it is a host
// name with an optional port ("host" or "host:port"), else kDefaultCloudHost.
std::string cloudServerHost(const std::string& setting);
// The default picture's address on that server.
std::string cloudImageUrl(const std::string& host);
// The picture to fetch: the "CloudURL" setting when one is stored (checked
// by the download itself, which refuses what is no web address), else the
// default picture on the "CloudServer" host.
std::string chosenCloudUrl(const std::string& urlSetting, const std::string& serverSetting);

// What the program provides. The first four are called on the thread that
// calls startCloudUpdate (the program's user-interface thread), so that the
// worker never reads the program's state or windows itself; the last two on
// the worker thread, where they may only set flags or post messages.
struct CloudUpdateHost {
    // The built-in composite is read from the program folder; the download,
    // the composite and the cloud maps live in the data folder (the program
    // folder when empty). Both end in a separator.
    std::string programFolder;
    std::string dataFolder;
    std::int32_t (*cloudsMode)() = nullptr;
    bool (*useIdle)() = nullptr;
    // The map names of the main dialog's map list, in list order.
    std::vector<std::string> (*mapNames)() = nullptr;
    // The "CloudServer" setting (empty when none).
    std::string (*serverSetting)() = nullptr;
    // The "CloudURL" setting (empty when none).
    std::string (*urlSetting)() = nullptr;
    // Both output images are wanted, the wallpaper first; must not wait.
    void (*requestRenders)() = nullptr;
    // The run is over ("Clouds.net" may have changed); busy is still set.
    void (*runFinished)() = nullptr;
    DownloadOptions download;
    // Seconds since 1970, which seeds each cloud map's particles.
    std::int64_t (*clock)() = platform::currentTime;
};

// Replaces the host; no run may be under way.
void setCloudUpdateHost(const CloudUpdateHost& host);

// The mode the next run compares with; set at start-up before the first
// run, so that the first one does not count as a change.
void setLastCloudMode(std::int32_t mode);

// What one run works from, taken on the starting thread.
struct CloudUpdateRequest {
    int trigger = CLOUD_TRIGGER_ROUTINE;
    std::int32_t mode = CLOUDS_RANDOM;
    std::vector<std::string> mapNames;
    std::string url;
};
CloudUpdateRequest cloudUpdateRequest(int trigger);

// Starts a run on its own thread (idle priority when "UseIdle" is set).
// CloudStartResult; the program ignores it.
int startCloudUpdate(int trigger);
bool cloudUpdateBusy();

// The body of a run, callable directly; busy is the caller's business.
int cloudUpdateWorker(const CloudUpdateRequest& request);
