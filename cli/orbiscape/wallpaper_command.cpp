// orbiscape wallpaper: the program's main job on a Linux desktop. Renders the
// wallpaper view on a schedule into the user's cache folder, keeps the clouds
// current and hands each picture to the running desktop.
//
// The renders and cloud steps run as child processes of this program, so that
// a stop request ends any of them at once and leaves nothing half-written.

#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "cli/orbiscape/command_line.h"
#include "cli/orbiscape/commands.h"
#include "cli/orbiscape/view_options.h"
#include "cli/orbiscape/wallpaper/child_process.h"
#include "cli/orbiscape/wallpaper/cloud_plan.h"
#include "cli/orbiscape/wallpaper/desktop_choice.h"
#include "cli/orbiscape/wallpaper/screen_size.h"
#include "cli/orbiscape/wallpaper/user_folders.h"
#include "globe/clouds/download.h"
#include "globe/clouds/web_address.h"
#include "globe/engine/map_file.h"
#include "platform/clock.h"
#include "platform/file.h"

#ifndef ORBISCAPE_DATA_DIR
#define ORBISCAPE_DATA_DIR ""
#endif

namespace {

// Minutes between a failed cloud download and the next try.
constexpr std::int64_t kRetryMinutes = 30;

// Which file a path names: a download that stores a new picture puts a new
// file in place; one told "not modified" only touches the old one.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool exists = false;
    bool operator==(const FileIdentity& other) const {
        return exists == other.exists && device == other.device && inode == other.inode;
    }
};

FileIdentity fileIdentity(const std::string& path) {
    struct stat info;
    FileIdentity identity;
    if (::stat(path.c_str(), &info) != 0) return identity;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.exists = true;
    return identity;
}

const char kHelp[] =
    "Usage: orbiscape wallpaper [OPTIONS]\n"
    "\n"
    "Keeps a live picture of the Earth as the desktop wallpaper: renders it every\n"
    "--every minutes into the cache folder (~/.cache/orbiscape), keeps the clouds\n"
    "current and sets the picture with the desktop's own means: gsettings (GNOME,\n"
    "Budgie, Cinnamon, MATE), plasma-apply-wallpaperimage (KDE Plasma),\n"
    "xfconf-query (XFCE), swaymsg (sway), or feh or xwallpaper (other X11\n"
    "desktops). Runs once per user until it gets SIGTERM, at idle priority.\n"
    "\n"
    "Options:\n"
    "  --once                 render and set one picture, then end\n"
    "  --every MINUTES        time between pictures (default 10)\n"
    "  --settings FILE        the view: a 1240-byte view record, e.g. a preset saved\n"
    "                         by the Windows program (default: its default wallpaper)\n"
    "  --size WxH             picture size (default: the whole screen, all monitors)\n"
    "  --clouds random|download\n"
    "                         the built-in clouds drifting with time (default), or the\n"
    "                         satellite composite, fetched when 6 hours old\n"
    "  --url URL              the cloud picture to fetch (http:// or https://): the\n"
    "                         satellite composite (default), or a plain longitude/\n"
    "                         latitude picture twice as wide as high, brightness = cloud\n"
    "  --host HOST[:PORT]     the composite's server instead of "
    "www.ssec.wisc.edu"
    "\n"
    "  --set-command 'CMD {}' set the picture with this command instead; {} is the\n"
    "                         picture's path (run without a shell)\n"
    "  --dir DIR              the maps and data (default: the shipped data of the build)\n";

struct WallpaperRequest {
    bool once = false;
    double minutes = 10;
    std::string settings;
    std::int32_t width = 0, height = 0;  // 0: the screen's
    int cloudsMode = CLOUDS_RANDOM;
    std::string host;
    std::string url;
    std::string setCommand;
    std::string dataFolder = ORBISCAPE_DATA_DIR;
};

int readOptions(int argc, char** argv, WallpaperRequest& request, bool& helpShown) {
    OptionReader options("wallpaper", argc, argv);
    while (const char* option = options.next()) {
        if (isHelpOption(option)) {
            std::fputs(kHelp, stdout);
            helpShown = true;
            return kExitSuccess;
        }
        if (std::strcmp(option, "--once") == 0) {
            request.once = true;
            continue;
        }
        const bool known = std::strcmp(option, "--every") == 0 || std::strcmp(option, "--settings") == 0 ||
                           std::strcmp(option, "--size") == 0 || std::strcmp(option, "--clouds") == 0 ||
                           std::strcmp(option, "--host") == 0 || std::strcmp(option, "--url") == 0 ||
                           std::strcmp(option, "--set-command") == 0 || std::strcmp(option, "--dir") == 0;
        if (!known) return usageError("wallpaper", "unknown option %s", option);
        const char* value = options.value(option);
        if (!value) return kExitUsage;
        bool ok = true;
        if (std::strcmp(option, "--every") == 0) {
            // Fractions let a test run the schedule quickly; a day is the longest.
            ok = parseNumber(value, request.minutes) && request.minutes >= 0.01 && request.minutes <= 1440;
        } else if (std::strcmp(option, "--settings") == 0) {
            ViewSettings record;
            if (!loadSettingsFile(value, record))
                return usageError("wallpaper",
                                  "%s is not a 1240-byte view record of a known version with a plain map name", value);
            request.settings = value;
        } else if (std::strcmp(option, "--size") == 0) {
            ok = parseSize(value, request.width, request.height);
        } else if (std::strcmp(option, "--clouds") == 0) {
            ok = std::strcmp(value, "random") == 0 || std::strcmp(value, "download") == 0;
            request.cloudsMode = std::strcmp(value, "download") == 0 ? CLOUDS_AUTOMATIC : CLOUDS_RANDOM;
        } else if (std::strcmp(option, "--host") == 0) {
            ok = *value != '\0' && cloudServerHost(value) == value && request.url.empty();
            request.host = value;
        } else if (std::strcmp(option, "--url") == 0) {
            WebAddress address;
            ok = parseWebAddress(value, &address) == WEB_ADDRESS_OK && request.host.empty();
            request.url = value;
        } else if (std::strcmp(option, "--set-command") == 0) {
            std::vector<std::string> words;
            ok = splitCommandWords(value, words);
            request.setCommand = value;
        } else {
            request.dataFolder = value;
        }
        if (!ok) return usageError("wallpaper", "%s: cannot use the value %s", option, value);
    }
    return kExitSuccess;
}

std::string environmentVariable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// One line of news on stdout, at once: a service's log shows it as it happens.
void say(const std::string& text) {
    std::printf("orbiscape wallpaper: %s\n", text.c_str());
    std::fflush(stdout);
}

int fail(const std::string& message) {
    std::fprintf(stderr, "orbiscape wallpaper: %s\n", message.c_str());
    return kExitFailure;
}

// Rendering is background work: the lowest CPU and disk priority, as the
// Windows program's "Only use idle CPU time". Children inherit both.
void useIdlePriority() {
    sched_param none{};
    if (sched_setscheduler(0, SCHED_IDLE, &none) != 0) setpriority(PRIO_PROCESS, 0, 19);
    constexpr int kIoprioClassIdle = 3, kIoprioClassShift = 13, kIoprioWhoProcess = 1;
    syscall(SYS_ioprio_set, kIoprioWhoProcess, 0, kIoprioClassIdle << kIoprioClassShift);
}

// A desktop's setter answers within a second or two; one that hangs (a
// settings daemon gone, a dialog nobody sees) must not hold the picture up
// for ever.
constexpr int kSetterLimitMilliseconds = 20000;

std::string childFailure(int result) {
    if (result == CHILD_NOT_STARTED) return "not found";
    if (result == CHILD_TIMED_OUT) return "no answer within " + std::to_string(kSetterLimitMilliseconds / 1000) + " s";
    return "exit code " + std::to_string(result);
}

std::string thisProgram() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "orbiscape";
}

class WallpaperService {
public:
    WallpaperService(const WallpaperRequest& request, StopSignals& signals, std::string workFolder)
        : request_(request), signals_(signals), workFolder_(std::move(workFolder)), program_(thisProgram()) {
        record_ = defaultOutputSettings(OUTPUT_WALLPAPER);
        if (!request.settings.empty()) loadSettingsFile(request.settings.c_str(), record_);
    }

    // One picture: clouds, size, render, hand-over. False when it failed.
    bool makeWallpaper(const WallpaperSetter& setter) {
        if (record_.clouds) updateClouds();
        std::int32_t width = request_.width, height = request_.height;
        if (width == 0 && !screenSize(setter, width, height)) return false;
        if (signals_.stopRequested()) return false;
        std::string picture = nextWallpaperPath(workFolder_, "png", previous_);
        std::vector<std::string> render = {program_,    "render", "--dir",
                                           workFolder_, "--size", std::to_string(width) + "x" + std::to_string(height),
                                           "-o",        picture};
        if (!request_.settings.empty()) render.insert(render.begin() + 2, {"--settings", request_.settings});
        // Downloaded clouds stand where the satellite saw them; only the built-in ones drift.
        if (request_.cloudsMode != CLOUDS_RANDOM) render.push_back("--fixed-clouds");
        int result = runChild(render, signals_);
        if (result == CHILD_STOPPED) return false;
        if (result != 0) {
            fail("the picture could not be rendered (exit code " + std::to_string(result) + ")");
            return false;
        }
        if (!setWallpaper(setter, picture)) return false;
        previous_ = picture;
        return true;
    }

private:
    const WallpaperRequest& request_;
    StopSignals& signals_;
    std::string workFolder_;
    std::string program_;
    ViewSettings record_;
    std::string previous_;
    std::int32_t lastWidth_ = 0, lastHeight_ = 0;

    // The whole screen, asked again each time since monitors come and go; the
    // last size found when the display cannot be asked for a moment.
    bool screenSize(const WallpaperSetter& setter, std::int32_t& width, std::int32_t& height) {
        bool found = false;
        if (setter.method == WallpaperMethod::Sway) {
            std::string outputs;
            found =
                runChild({"swaymsg", "-r", "-t", "get_outputs"}, signals_, &outputs, kSetterLimitMilliseconds) == 0 &&
                swayScreenSize(outputs, width, height);
        }
        if (!found) found = x11ScreenSize(environmentVariable("DISPLAY"), width, height);
        if (!found && lastWidth_ > 0) {
            width = lastWidth_;
            height = lastHeight_;
            found = true;
        }
        if (!found) {
            fail("cannot tell the size of the screen; give it with --size WxH");
            return false;
        }
        lastWidth_ = width;
        lastHeight_ = height;
        return true;
    }

    bool setWallpaper(const WallpaperSetter& setter, const std::string& picture) {
        std::string properties;
        std::vector<std::string> list = propertyListCommand(setter);
        if (!list.empty() && runChild(list, signals_, &properties, kSetterLimitMilliseconds) == CHILD_STOPPED)
            return false;
        for (const CommandLine& line : wallpaperCommands(setter, picture, properties)) {
            int result = runChild(line.words, signals_, nullptr, kSetterLimitMilliseconds);
            if (result == CHILD_STOPPED) return false;
            if (result != 0 && !line.optional) {
                fail("'" + line.words[0] + "' could not set the wallpaper (" + childFailure(result) + ")");
                return false;
            }
        }
        say(picture + " set");
        return true;
    }

    std::string failureMark() const { return workFolder_ + "clouds-download-failed"; }

    // A failed download is tried again after kRetryMinutes, not on every picture.
    bool retryDue() const {
        const std::int64_t failed = platform::lastWriteTime(failureMark().c_str());
        return failed < 0 || platform::currentTime() - failed >= kRetryMinutes * 60 || platform::currentTime() < failed;
    }

    void markFailedDownload() const {
        static const char kNote[] = "the last cloud download failed\n";
        platform::writeWholeFile(failureMark().c_str(), kNote, sizeof kNote - 1);
    }

    // The mode the previous update saw, kept beside the clouds, so that a
    // changed --clouds rebuilds them as a changed "CloudsMode" does.
    bool modeChanged() {
        const std::string path = workFolder_ + "clouds-mode";
        int previous = -1;
        std::ifstream(path) >> previous;
        const std::string mode = std::to_string(request_.cloudsMode) + "\n";
        platform::writeWholeFile(path.c_str(), mode.data(), mode.size());
        return previous != -1 && previous != request_.cloudsMode;
    }

    void updateClouds() {
        const std::string net = workFolder_ + "Clouds.net";
        wallpaper::CloudPlan plan =
            wallpaper::planWallpaperClouds(request_.cloudsMode, modeChanged(), CLOUD_TRIGGER_ROUTINE,
                                           wallpaper::fileAgeMinutes(net, platform::currentTime()));
        bool rebuild = plan.rebuild;
        if (plan.download && retryDue()) {
            const std::string url = chosenCloudUrl(request_.url, request_.host);
            say("downloading the cloud picture from " + url);
            const FileIdentity before = fileIdentity(net);
            int result = runChild({program_, "clouds", "download", "--url", url, "--dir", workFolder_}, signals_);
            if (result == CHILD_STOPPED) return;
            if (result != 0) {
                // The last good picture and the maps made from it stay; the
                // next try waits, rather than holding every picture up.
                markFailedDownload();
                fail("the cloud download failed; the clouds stay as they were, next try in " +
                     std::to_string(kRetryMinutes) + " minutes");
                return;
            }
            platform::deleteFile(failureMark().c_str());
            // A picture the server says has not changed is the same file, only touched.
            rebuild = rebuild || !(fileIdentity(net) == before);
        }
        if (!rebuild) return;
        char dayMap[sizeof record_.mapName + 1] = {};
        std::memcpy(dayMap, record_.mapName, sizeof record_.mapName);  // a stored name may lack its NUL
        if (runChild({program_, "clouds", "transform", "--from", plan.source, "--dir", workFolder_}, signals_) != 0) {
            if (!signals_.stopRequested()) fail("the cloud map could not be made");
            return;
        }
        // The cloud map is made as large as its day map: until the render
        // has unpacked that (or for a name no map has), there is nothing to
        // make it for, and the render makes it with the day map.
        if (!isCompleteMapFile(mapFilePath(workFolder_, dayMap).c_str())) return;
        if (runChild({program_, "clouds", "generate", dayMap, "--dir", workFolder_}, signals_) != 0 &&
            !signals_.stopRequested())
            fail("the cloud map could not be made");
    }
};

}  // namespace

int wallpaperCommand(int argc, char** argv) {
    WallpaperRequest request;
    bool helpShown = false;
    int code = readOptions(argc, argv, request, helpShown);
    if (code != kExitSuccess || helpShown) return code;

    std::string dataFolder;
    if (!useDataFolder("wallpaper", request.dataFolder.empty() ? nullptr : request.dataFolder.c_str(), dataFolder))
        return kExitUsage;
    // Before anything else, so that no signal meets a half-made state.
    StopSignals signals;

    DesktopEnvironment environment{environmentVariable, [](const std::string& command) {
                                       return !findExecutable(command, environmentVariable("PATH")).empty();
                                   }};
    WallpaperSetter setter;
    std::string error;
    if (!chooseWallpaperSetter(environment, request.setCommand, setter, error)) return fail(error);

    const std::string workFolder = userCacheFolder(environmentVariable);
    if (workFolder.empty()) return fail("no cache folder to work in (HOME is not set)");
    std::string folderError;
    if (!useUserFolder(workFolder, folderError)) return fail(folderError);
    // In the folder the work is done in, whatever the environment says, so
    // that two instances of one user always meet at the same lock.
    InstanceLock lock;
    std::string holder;
    if (!lock.acquire(workFolder + kWallpaperLockFile, holder))
        return fail("another 'orbiscape wallpaper' is already running for this user (" + holder +
                    "); stop it first, e.g. with 'systemctl --user stop orbiscape-wallpaper'");

    if (dataFolder != workFolder) linkProgramData(dataFolder, workFolder);
    removeLeftovers(workFolder);
    useIdlePriority();
    say("setting the wallpaper through " + setter.description);

    WallpaperService service(request, signals, workFolder);
    const std::int64_t interval = static_cast<std::int64_t>(std::llround(request.minutes * 60000));
    bool ok = true;
    for (;;) {
        const std::int64_t started = platform::monotonicMilliseconds();
        ok = service.makeWallpaper(setter);
        if (request.once || signals.stopRequested()) break;
        // Sleeps until the next picture is due or a stop comes, whichever is first.
        std::int64_t wait = started + interval - platform::monotonicMilliseconds();
        if (signals.wait(static_cast<int>(wait < 0 ? 0 : wait))) break;
    }
    removeLeftovers(workFolder);
    if (signals.stopRequested()) {
        say("stopped");
        return kExitSuccess;
    }
    return ok ? kExitSuccess : kExitFailure;
}
