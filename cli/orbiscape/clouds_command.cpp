/*
 * Runs one cloud step on the files of a data folder: turning the source picture into a map,
 * generating a map to match a day map, or downloading a new picture. All arguments are parsed and
 * checked against the chosen step before the folder is resolved, so a usage error changes no file.
 * A status printer is then registered for the length of the step, and the step's result number is
 * reported on stderr and turned into an exit code. Generating first needs the size of a fitting
 * day map, which is read from that map's trailer.
 */
#include "cli/orbiscape/clouds_command.h"
#include "cli/orbiscape/commands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/orbiscape/command_line.h"
#include "globe/clouds/cloud_generate.h"
#include "globe/clouds/cloud_transform.h"
#include "globe/clouds/cloud_update.h"
#include "globe/clouds/download.h"
#include "globe/clouds/status_line.h"
#include "globe/engine/map_file.h"
#include "globe/engine/random_table.h"
#include "platform/clock.h"
#include "platform/file.h"

namespace {
// One text for both uses: asked for as help it goes to stdout with success, after a mistake it
// goes to stderr with the usage code.
const char kUsage[] =
    "usage: orbiscape clouds transform [--from FILE] [--dir DIR]\n"
    "       orbiscape clouds generate N|MAP [--dir DIR]\n"
    "       orbiscape clouds download [--url URL | --host HOST[:PORT]] [--timeout SECONDS] [--dir DIR]\n"
    "Runs one cloud step on the files of DIR (default: the program's folder):\n"
    "  transform  Clouds.dat -> \"Clouds (0 km).map\" and its preview; --from first\n"
    "             copies FILE of DIR (e.g. Clouds.int) to Clouds.dat\n"
    "  generate   \"Clouds (0 km).map\" -> \"Clouds (N km).map\", as large as the day map it\n"
    "             serves: MAP (e.g. \"Photographic (10 km)\"), or the first of DIR of N km\n"
    "  download   the cloud picture at URL (http:// or https://; default the\n"
    "             satellite composite, "
    "http://www.ssec.wisc.edu/data/comp/latest_cmoll.gif"
    ",\n"
    "             whose host --host replaces) into Clouds.net, which a failed\n"
    "             download, or an answer that is no cloud picture, leaves as it\n"
    "             was; the whole transfer ends as a failure after SECONDS\n"
    "             (default 120); an unchanged picture is not fetched again\n";

int usage() {
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

// Prints each new status text on its own line; progress alone is not printed.
struct PrintedStatus {
    // The text printed last, kept so that calls which bring the same text again print nothing.
    std::string last;
    // The lambda captures nothing, so it can serve as a plain function pointer and gets the object
    // through self. Since the sink stores this object's address, the object has to stay in place
    // while it is registered.
    StatusWindow sink{[](void* self, const char* text, std::int32_t) {
                          auto* printed = static_cast<PrintedStatus*>(self);
                          if (printed->last == text) return;
                          printed->last = text;
                          std::printf("%s\n", text);
                          std::fflush(stdout);
                      },
                      this};
    // Registration lasts as long as the object, so each early return after its creation withdraws
    // the sink too.
    PrintedStatus() { setStatusWindow(&sink); }
    ~PrintedStatus() { clearStatusWindow(&sink); }
};

// The size of the day map `dayMap` of the folder, or (without a name) of its
// first colour map of resolution N; false when there is none, complete.
bool dayMapSize(const std::string& folder, int N, const std::string& dayMap, CloudMapSize* size) {
    // A named map is the sole candidate, yet it passes the same tests as the maps found in the
    // folder. *size is written just before success and is untouched when false is returned.
    std::vector<std::string> candidates = {dayMap};
    if (dayMap.empty()) {
        candidates.clear();
        // Cutting four characters removes ".map", as mapResolutionOf and mapFilePath are given the
        // bare name. With several fitting maps, the order of this listing decides.
        for (const std::string& file : platform::listFolder(folder.c_str(), "*.map"))
            candidates.push_back(file.substr(0, file.size() - 4));
    }
    for (const std::string& name : candidates) {
        MapTrailer trailer;
        if (mapResolutionOf(name.c_str()) != N ||
            !readMapTrailer(mapFilePath(folder, name.c_str()).c_str(), &trailer) || trailer.mapType != MAP_TYPE_COLOR)
            continue;
        *size = CloudMapSize{trailer.width, trailer.height};
        return true;
    }
    return false;
}

// POSIX keeps eight bits of an exit status, so 256 would reach the shell as 0, a success. Results
// outside 1..255, negative ones included, become the general failure code instead.
int exitCode(int result) {
    return result > 0 && result < 256 ? result : kExitFailure;
}

// Seconds, fractions allowed, up to an hour, as milliseconds.
bool parseTimeout(const std::string& text, std::int32_t* milliseconds) {
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    // The lower bound gives at least one millisecond; "2.5" gives 2500.
    if (text.empty() || *end != '\0' || !(seconds >= 0.001 && seconds <= 3600)) return false;
    *milliseconds = static_cast<std::int32_t>(seconds * 1000);
    return true;
}
}  // namespace

// Parsing goes by the step's name in argv[1], but an unknown name is turned down only after the
// loop and the option checks.
int runCloudsCommand(int argc, char** argv) {
    if (argc < 2) return usage();
    if (isHelpOption(argv[1])) {
        std::fputs(kUsage, stdout);
        return kExitSuccess;
    }
    const std::string step = argv[1];
    std::string dir, host, url, from;
    int N = 0;
    std::string dayMap;
    bool haveN = false, haveTimeout = false;
    DownloadOptions options;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option standing last, without its value, fails the i + 1 test and falls through to
        // the usage error at the end of the chain.
        if ((arg == "--dir" || arg == "--host" || arg == "--from" || arg == "--url") && i + 1 < argc) {
            (arg == "--dir" ? dir : arg == "--host" ? host : arg == "--url" ? url : from) = argv[++i];
        } else if (arg == "--timeout" && i + 1 < argc) {
            // The whole transfer's bound, and no longer a wait for one byte.
            if (!parseTimeout(argv[++i], &options.transferTimeoutMs)) return usage();
            // The wait for data is lowered to the whole transfer's bound when it would be longer;
            // a generous --timeout does not raise it.
            options.receiveTimeoutMs = std::min(options.receiveTimeoutMs, options.transferTimeoutMs);
            haveTimeout = true;
        } else if (step == "generate" && !haveN && !arg.empty() && arg[0] != '-') {
            // Text that is a number to its end is the resolution, as in "10". "Photographic (10
            // km)" stops strtol at its first letter and is taken as a map name. An overflowing
            // number comes back as the largest or smallest long and fails the range test.
            char* end = nullptr;
            long value = std::strtol(arg.c_str(), &end, 10);
            if (*end == '\0') {
                if (value < 1 || value > 43200) return usage();
                N = static_cast<int>(value);
            } else {
                // A day map's name: its resolution names the cloud map.
                if (!isPlainMapName(arg.c_str(), arg.size() + 1) || mapResolutionOf(arg.c_str()) < 1) return usage();
                dayMap = arg;
                N = mapResolutionOf(arg.c_str());
            }
            haveN = true;
        } else {
            return usage();
        }
    }
    // The loop sets haveN for generate alone, so what this catches is generate without its N or
    // MAP.
    if ((step == "generate") != haveN) return usage();
    // An option that belongs to another step is an error, so that nobody believes it had an
    // effect. The same goes for --host beside --url, as both choose the source.
    if (step != "transform" && !from.empty()) return usage();
    if (step != "download" && (!host.empty() || !url.empty() || haveTimeout)) return usage();
    if (!host.empty() && !url.empty()) return usage();
    // A host counts as well formed when cloudServerHost gives it back unchanged; text it would
    // alter is refused here instead of being quietly corrected.
    if (!host.empty() && cloudServerHost(host) != host) {
        std::fprintf(stderr, "orbiscape clouds: --host takes a host name with an optional :PORT, not %s\n",
                     host.c_str());
        return kExitUsage;
    }
    if (step != "transform" && step != "generate" && step != "download") return usage();

    std::string folder;
    // The paths below are made by appending a file name directly to folder, so folder has to bring
    // its own closing separator.
    if (!useDataFolder("clouds", dir.empty() ? nullptr : dir.c_str(), folder)) return kExitUsage;
    PrintedStatus printed;
    int result = 0;
    if (step == "transform") {
        if (!from.empty()) {
            std::string source = folder + from;
            // A failed copy ends the command, as the transform would otherwise work on whatever
            // Clouds.dat was there before.
            if (!platform::copyFile(source.c_str(), (folder + kCloudSourceFile).c_str())) {
                std::fprintf(stderr, "orbiscape clouds: cannot copy %s to %s\n", source.c_str(), kCloudSourceFile);
                return kExitFailure;
            }
        }
        result = transformCloudImage(folder);
    } else if (step == "generate") {
        CloudMapSize size;
        // The cloud map takes its width and height from this day map, so without one nothing is
        // generated.
        if (!dayMapSize(folder, N, dayMap, &size)) {
            const std::string which = dayMap.empty() ? "of " + std::to_string(N) + " km" : "\"" + dayMap + "\"";
            std::fprintf(stderr,
                         "orbiscape clouds generate: no day map %s in %s; a cloud map is made as large as the day "
                         "map it serves\n",
                         which.c_str(), folder.c_str());
            return kExitFailure;
        }
        buildRandomTable(-1);
        result = generateCloudMap(folder, N, size, platform::currentTime());
    } else {
        const std::string target = folder + kDownloadedCloudFile;
        result = downloadFile(chosenCloudUrl(url, host).c_str(), target.c_str(), options);
    }
    // Prints the result as it is, since the exit code may have to replace it: a result of 300 is
    // shown here but leaves as kExitFailure.
    if (result != 0) std::fprintf(stderr, "orbiscape clouds %s: result %d\n", step.c_str(), result);
    return result == 0 ? 0 : exitCode(result);
}

// Puts the command's name back in front, because runCloudsCommand expects the step in argv[1]. The
// vector owns the pointer array and outlives the call.
int cloudsCommand(int argc, char** argv) {
    static char name[] = "clouds";
    std::vector<char*> arguments = {name};
    arguments.insert(arguments.end(), argv, argv + argc);
    arguments.push_back(nullptr);
    return runCloudsCommand(argc + 1, arguments.data());
}
