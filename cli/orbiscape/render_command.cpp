// orbiscape render [OPTIONS] -o FILE: one frame of the wallpaper or screen-saver
// view, rendered by the same engine as the program, into a BMP, PNG or JPEG file.

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "cli/orbiscape/command_line.h"
#include "cli/orbiscape/commands.h"
#include "cli/orbiscape/picture_output.h"
#include "cli/orbiscape/view_options.h"
#include "globe/cities/dst_rules.h"
#include "globe/clouds/cloud_map.h"
#include "globe/clouds/status_line.h"
#include "globe/engine/map_file.h"
#include "globe/engine/map_package.h"
#include "globe/engine/program_folder.h"
#include "globe/engine/random_table.h"
#include "globe/engine/render_record.h"
#include "globe/engine/view_record_check.h"
#include "globe/render/frame_composer.h"
#include "globe/render/map_preparation.h"
#include "globe/render/render_context.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/thread.h"

#ifndef ORBISCAPE_DATA_DIR
// Has to be a string literal, because defaultFolder() joins it to "/" at compile time.
#define ORBISCAPE_DATA_DIR ""
#endif
#ifndef ORBISCAPE_DIST_DIR
// Has to be a string literal too: it is joined into kHelp as well as into the paths of
// defaultFolder().
#define ORBISCAPE_DIST_DIR ""
#endif

namespace {

// This is a printf format: its one %s takes kViewOptionsHelp. A literal percent sign added to the
// text would have to be written twice.
const char kHelp[] =
    "Usage: orbiscape render [OPTIONS] [-o FILE]\n"
    "\n"
    "Renders one picture of the Earth, lit as it is at --time, into a 24-bit BMP,\n"
    "a PNG or a JPEG file (by the extension of FILE), with the engine the program\n"
    "uses for its wallpaper. The view starts as\n"
    "the program's default wallpaper (or screen saver, or a saved record) and the\n"
    "options change it. Map packages of DIR without their map file are unpacked\n"
    "first; the cloud maps come from Clouds.int in DIR.\n"
    "\n"
    "Options:\n"
    "  -o FILE                the picture to write (default orbiscape.bmp): .bmp,\n"
    "                         .png or .jpg/.jpeg\n"
    "  --quality Q            JPEG quality 1..100 (default 90)\n"
    "  --dir DIR              the program folder with the maps (default:\n"
    "                         " ORBISCAPE_DIST_DIR
    ",\n"
    "                         filled from the shipped data of the build)\n"
    "  --size WxH             picture size (default 1920x1080)\n"
    "  --threads N            threads composing the picture (default: one per\n"
    "                         processor)\n"
    "  --time TIME            YYYY-MM-DDTHH:MM[:SS][Z] (UTC), seconds since 1970,\n"
    "                         or now (the default)\n"
    "  --screensaver          start from the screen saver's default view (a globe\n"
    "                         seen from beside the Sun, with stars)\n"
    "  --settings FILE        start from a 1240-byte view record (a preset file)\n"
    "  --map NAME             day map, e.g. \"Scientific (10 km)\"\n"
    "%s"
    "  --day on|off           the day view\n"
    "  --night on|off         the night view\n"
    "  --clouds on|off        the cloud layer\n"
    "  --stars on|off         stars behind a globe\n"
    "  --anti-aliasing on|off smooth the finished picture\n"
    "  --urban PERCENT        grey urban areas on the day side\n"
    "  --sunlight PERCENT     glare around the sub-solar point\n"
    "  --night-lights PERCENT city lights on the night side\n"
    "  --transition EQ,POLES  width of the twilight band in minutes (0,0: sharp)\n"
    "  --cloud-density D      -100..100\n"
    "  --star-density D       percent\n"
    "  --smoothness S         1..100\n"
    "  --cities N,N,...       label these city numbers (see 'orbiscape city find')\n"
    "  --fixed-clouds         do not let random clouds drift with the time\n"
    "Exit code 1 and the result code when the picture cannot be rendered.\n";

// Prints the progress of the frame on the terminal: a bar redrawn in place,
// or one line per quarter when the output is not a terminal.
struct TerminalProgress {
    bool interactive = false;
    // The percentage of the last report, or -1 before the first one.
    int last = -1;
    // Static so that it fits the plain function pointer of ProgressSink; the object comes back
    // through context. All output goes to stderr, which leaves stdout to the one summary line of
    // renderCommand().
    static void report(void* context, int percent) {
        auto* self = static_cast<TerminalProgress*>(context);
        if (percent == self->last) return;
        if (self->interactive) {
            constexpr int kBarWidth = 40;
            int filled = percent * kBarWidth / 100;
            std::fprintf(stderr, "\rrendering [%.*s%*s] %3d%%", filled, "########################################",
                         kBarWidth - filled, "", percent);
            if (percent >= 100) std::fprintf(stderr, "\n");
        } else if (percent / 25 != self->last / 25 || self->last < 0) {
            // Going from 24 to 25 percent changes the quarter from 0 to 1 and prints a line. The
            // first report needs its own test, because -1 / 25 is 0 in C++ and a start at 0
            // percent would look like no change.
            std::fprintf(stderr, "rendering: %d%%\n", percent);
        }
        self->last = percent;
    }
};

// Only the exact lower-case words count, and the flag keeps its value for anything else.
bool parseSwitch(const char* value, std::uint8_t& flag) {
    if (std::strcmp(value, "on") == 0)
        flag = 1;
    else if (std::strcmp(value, "off") == 0)
        flag = 0;
    else
        return false;
    return true;
}

bool parsePercent(const char* value, double low, double high, double& number) {
    // Only whole numbers within low and high pass: "50" and "5e1" do, "50.5" does not.
    return parseNumber(value, number) && number >= low && number <= high && number == std::trunc(number);
}

bool parseCities(const char* value, ViewSettings& s) {
    // Starting from zero makes the list replace the cities of a settings file or of an earlier
    // --cities instead of adding to them.
    s.cityCount = 0;
    const char* p = value;
    while (*p) {
        char* end = nullptr;
        long number = std::strtol(p, &end, 10);
        // Refuses an item without digits, as in "12,,3", a number that does not fit the 16-bit
        // list entry, and one city more than the list can hold. A number too long for strtol comes
        // back as the largest or smallest long and fails the range test.
        if (end == p || number < 0 || number > 65535 || s.cityCount >= kCityListCapacity) return false;
        s.cityList[s.cityCount++] = static_cast<std::uint16_t>(number);
        p = end;
        // A comma at the very end is accepted: "12,345," stops after two cities.
        if (*p == ',')
            ++p;
        else if (*p)
            return false;
    }
    // An empty value leaves the count at zero, which switches the labels off and is reported as a
    // bad value.
    s.cities = s.cityCount > 0;
    return s.cities;
}

// Everything the options decide, starting from the defaults. The text pointers refer to argv or to
// literals, so the request owns only its target string and must not outlive the arguments.
struct RenderRequest {
    ViewSettings record = defaultOutputSettings(OUTPUT_WALLPAPER);
    const char* output = "orbiscape.bmp";
    std::string target;  // the file written: `output`, or the file it links to
    const char* folder = nullptr;
    // Set to the current time by renderCommand() before the options are read, so --time only has
    // to overwrite it.
    std::int64_t seconds = 0;
    std::int32_t width = 1920;
    std::int32_t height = 1080;
    int threads = platform::processorCount();
    bool fixedClouds = false;
    PictureFormat format = PictureFormat::Bmp;
    int jpegQuality = kDefaultJpegQuality;
};

// Applies one option with its value; false after reporting a bad value.
bool applyRenderOption(const char* option, const char* value, RenderRequest& request) {
    ViewSettings& s = request.record;
    double n[2];
    bool ok = true;
    // applyViewOption() reports its own errors, so its answer is returned directly and the common
    // message below is not added.
    if (isViewOptionWithValue(option)) return applyViewOption("render", option, value, s);
    if (std::strcmp(option, "-o") == 0)
        request.output = value;
    else if (std::strcmp(option, "--quality") == 0) {
        ok = parsePercent(value, 1, 100, n[0]);
        request.jpegQuality = static_cast<int>(n[0]);
    } else if (std::strcmp(option, "--dir") == 0)
        request.folder = value;
    else if (std::strcmp(option, "--size") == 0)
        ok = parseSize(value, request.width, request.height);
    else if (std::strcmp(option, "--threads") == 0) {
        // The range is tested before the cast, because converting a double that does not fit an
        // int is undefined. The last comparison refuses fractions such as 2.5.
        ok = parseNumber(value, n[0]) && n[0] >= 1 && n[0] <= 256 && n[0] == static_cast<int>(n[0]);
        if (ok) request.threads = static_cast<int>(n[0]);
    } else if (std::strcmp(option, "--time") == 0)
        ok = parseTime(value, platform::currentTime(), request.seconds);
    else if (std::strcmp(option, "--map") == 0) {
        // The name needs a '(' because the rest of the work depends on the resolution written
        // there, as in "Scientific (10 km)"; prepareMapsOf() builds the urban map's name from that
        // part.
        ok = isPlainMapName(value, sizeof s.mapName) && std::strchr(value, '(') != nullptr;
        if (ok) std::strcpy(s.mapName, value);
    } else if (std::strcmp(option, "--day") == 0)
        ok = parseSwitch(value, s.dayView);
    else if (std::strcmp(option, "--night") == 0)
        ok = parseSwitch(value, s.nightView);
    else if (std::strcmp(option, "--clouds") == 0)
        ok = parseSwitch(value, s.clouds);
    else if (std::strcmp(option, "--stars") == 0)
        ok = parseSwitch(value, s.background);
    else if (std::strcmp(option, "--anti-aliasing") == 0)
        ok = parseSwitch(value, s.antiAliasing);
    else if (std::strcmp(option, "--urban") == 0) {
        ok = parsePercent(value, 0, 100, n[0]);
        s.urbanAreas = static_cast<std::uint8_t>(n[0]);
    } else if (std::strcmp(option, "--sunlight") == 0) {
        ok = parsePercent(value, 0, 100, n[0]);
        s.sunlightEffect = static_cast<std::uint8_t>(n[0]);
    } else if (std::strcmp(option, "--night-lights") == 0) {
        ok = parsePercent(value, 0, 100, n[0]);
        s.nightLights = static_cast<std::uint8_t>(n[0]);
    } else if (std::strcmp(option, "--cloud-density") == 0) {
        ok = parsePercent(value, -100, 100, n[0]);
        s.cloudDensity = static_cast<std::int8_t>(n[0]);
    } else if (std::strcmp(option, "--star-density") == 0) {
        ok = parsePercent(value, 0, 100, n[0]);
        s.starDensity = static_cast<std::int8_t>(n[0]);
        // A density above zero also turns the stars on, while 0 leaves the switch alone. Options
        // apply in order, so "--stars off --star-density 20" shows stars and the reverse order
        // does not.
        if (ok && n[0] > 0) s.background = 1;
    } else if (std::strcmp(option, "--smoothness") == 0) {
        ok = parsePercent(value, 1, 100, n[0]);
        s.smoothness = static_cast<std::int8_t>(n[0]);
        // Asking for a smoothness implies smoothing; a later "--anti-aliasing off" still wins.
        if (ok) s.antiAliasing = 1;
    } else if (std::strcmp(option, "--transition") == 0) {
        // Both widths may run from 0 to 1440 minutes, a full day. Fractions are accepted here and
        // cut off when stored, so 12.7 becomes 12.
        ok = parseNumberList(value, n, 2) && n[0] >= 0 && n[0] <= 1440 && n[1] >= 0 && n[1] <= 1440;
        s.transitionAtEquator = static_cast<std::int32_t>(n[0]);
        s.transitionAtPoles = static_cast<std::int32_t>(n[1]);
    } else if (std::strcmp(option, "--cities") == 0)
        ok = parseCities(value, s);
    else if (std::strcmp(option, "--settings") == 0) {
        // This failure has its own message, so it returns at once and skips the general one.
        if (!loadSettingsFile(value, s)) {
            usageError("render", "%s is not a 1240-byte view record of a known version with a plain map name", value);
            return false;
        }
    } else
        ok = false;
    if (!ok) usageError("render", "%s: cannot use the value %s", option, value);
    return ok;
}

// Tells readOptions() whether to fetch a value before the option is applied. The list has to match
// the branches of applyRenderOption(): a name missing here is reported as unknown, and one missing
// there has all its values refused. The options without a value are handled before this is asked.
bool takesValue(const char* option) {
    for (const char* known :
         {"-o",           "--quality",  "--dir",          "--size",          "--threads",      "--time",
          "--map",        "--day",      "--night",        "--clouds",        "--stars",        "--anti-aliasing",
          "--urban",      "--sunlight", "--night-lights", "--cloud-density", "--star-density", "--smoothness",
          "--transition", "--cities",   "--settings"})
        if (std::strcmp(option, known) == 0) return true;
    return isViewOptionWithValue(option);
}

// --settings replaces the whole record, so it is read before the options
// that change it, wherever it stands.
int readOptions(int argc, char** argv, RenderRequest& request, bool& helpShown) {
    // The first pass applies only --settings and --screensaver, the second the options that change
    // the record. With "--clouds off --settings FILE" the file is loaded first and the clouds are
    // then switched off. Both passes walk all arguments, so an unknown option is already refused
    // in the first.
    for (int pass = 0; pass < 2; ++pass) {
        OptionReader options("render", argc, argv);
        while (const char* option = options.next()) {
            if (isHelpOption(option)) {
                std::printf(kHelp, kViewOptionsHelp);
                // Success alone would tell the caller to go on and render; this flag tells it to
                // stop.
                helpShown = true;
                return kExitSuccess;
            }
            bool settings = std::strcmp(option, "--settings") == 0 || std::strcmp(option, "--screensaver") == 0;
            if (std::strcmp(option, "--screensaver") == 0) {
                // This replaces the whole record just as --settings does, so of the two the one
                // written last wins.
                if (pass == 0) request.record = defaultOutputSettings(OUTPUT_SCREENSAVER);
                continue;
            }
            if (std::strcmp(option, "--keep-on-screen") == 0) {
                // Waits for the second pass, since a record loaded in the first would overwrite
                // it.
                if (pass == 1) request.record.keepViewpointOnScreen = 1;
                continue;
            }
            if (std::strcmp(option, "--fixed-clouds") == 0) {
                // Kept outside the record, so no loaded record can undo it and setting it in both
                // passes does no harm.
                request.fixedClouds = true;
                continue;
            }
            if (!takesValue(option)) return usageError("render", "unknown option %s", option);
            const char* value = options.value(option);
            if (!value) return kExitUsage;
            // The two truth values agree in just the wanted cases: pass 0 with a record option,
            // and pass 1 with any other. In the remaining cases the value has been read only to
            // step over it.
            if ((pass == 0) == settings && !applyRenderOption(option, value, request)) return kExitUsage;
        }
    }
    return kExitSuccess;
}

// Each new status text once.
void printStatus(void* context, const char* text, std::int32_t) {
    auto* last = static_cast<std::string*>(context);
    if (*last == text) return;
    *last = text;
    std::fprintf(stderr, "%s\n", text);
}

// The day and urban maps of the record: unpacked from their packages when
// their map files are missing. A cloud map that cannot be made only costs
// the clouds.
bool prepareMapsOf(const RenderContext& context, const ViewSettings& record) {
    std::string day = record.mapName;
    std::string urban = day;
    std::size_t paren = day.find(" (");
    // "Scientific (10 km)" gives "Urban (10 km)". Without a " (" both names stay equal, and the
    // second round merely looks at the same map again.
    if (paren != std::string::npos) urban = "Urban" + day.substr(paren);
    for (const std::string& name : {day, urban}) {
        // programFolder already ends in a separator, so the name follows it directly. A missing
        // package is passed over here; if the day map is missing as well, renderCommand() stops
        // later when prepareRenderRecord() fails.
        std::string package = context.programFolder + name + "." + kPackageExtension;
        // A map cut short by a kill counts as missing and is unpacked again.
        if (isCompleteMapFile(mapFilePath(context.programFolder, name.c_str()).c_str()) ||
            !platform::fileExists(package.c_str()))
            continue;
        std::fprintf(stderr, "unpacking %s\n", name.c_str());
        int result = runExtractionAndWait(context, name.c_str(), nullptr);
        if (result != 0 && result != PREPARE_CLOUD_MAP) {
            std::fprintf(stderr, "orbiscape render: the map package %s could not be unpacked (code %d)\n", name.c_str(),
                         result);
            return false;
        }
    }
    return true;
}

// Makes the cloud map of the record's resolution when it is missing; says so
// when the picture will have no clouds. Only a day map that is there gives a
// resolution: a name alone must not make a cloud map of any size.
void prepareCloudMap(const RenderContext& context, const ViewSettings& record) {
    // One byte longer than the stored name and filled with zeros, so the copy ends in a NUL even
    // when the name uses its whole field.
    char dayMap[sizeof record.mapName + 1] = {};
    std::memcpy(dayMap, record.mapName, sizeof record.mapName);  // a stored name may lack its NUL
    if (!isCompleteMapFile(mapFilePath(context.programFolder, dayMap).c_str())) return;
    int resolution = mapResolutionOf(dayMap);
    // Failure is only reported, not returned, because the picture can still be rendered. The
    // resolution worked out above serves just to name the map in that message.
    if (makeCloudMap(context.programFolder, dayMap, context.now)) return;
    std::fprintf(stderr,
                 "orbiscape render: no cloud map \"%s\" and no cloud image (Clouds.int) to make it from in %s: "
                 "rendering without clouds\n",
                 cloudMapPath(context.programFolder, resolution).c_str(), context.programFolder.c_str());
}

// The native dist folder: the build's shipped data copied in once, so that
// the map files unpacked there never end up among the files we ship.
const char* defaultFolder() {
    // Both folders must be known to fill one from the other. The nullptr makes useDataFolder()
    // fall back to the folder of the executable.
    if (!ORBISCAPE_DIST_DIR[0] || !ORBISCAPE_DATA_DIR[0]) return nullptr;
    std::error_code error;
    // An error is not looked at here: if the folder could not be made, useDataFolder() finds none
    // and reports it.
    std::filesystem::create_directories(ORBISCAPE_DIST_DIR, error);
    for (const std::string& name : platform::listFolder(ORBISCAPE_DATA_DIR "/", "*")) {
        std::string target = std::string(ORBISCAPE_DIST_DIR "/") + name;
        std::string source = std::string(ORBISCAPE_DATA_DIR "/") + name;
        // Only regular files are copied, and a file already in place is kept. A shipped file that
        // changes later is therefore not copied again until its old copy is removed.
        if (!std::filesystem::is_regular_file(source, error) || platform::fileExists(target.c_str())) continue;
        platform::copyFile(source.c_str(), target.c_str());
    }
    return ORBISCAPE_DIST_DIR;
}

// The rendered frame in the format asked for.
bool writePicture(const std::string& frame, const RenderRequest& request) {
    int result = finishPicture(frame, request.target, request.format, request.jpegQuality);
    // The message gives the name the user typed, which differs from the file written when that
    // name is a link.
    if (result != 0)
        std::fprintf(stderr, "orbiscape render: %s could not be written (code %d)\n", request.output, result);
    return result == 0;
}

}  // namespace

// Works in a fixed order: read and check the options, find the folder, unpack missing maps,
// complete the record, render a BMP frame and convert it. Usage errors found on the way return
// kExitUsage, and failures of the work itself return kExitFailure.
int renderCommand(int argc, char** argv) {
    RenderRequest request;
    request.seconds = platform::currentTime();
    bool helpShown = false;
    int code = readOptions(argc, argv, request, helpShown);
    if (code != kExitSuccess || helpShown) return code;
    // The format follows the name typed, not the file a link leads to: a link "earth.png" to a
    // file without an extension still gets a PNG.
    if (!pictureFormatOf(request.output, request.format))
        return usageError("render", "cannot tell the picture format of %s: name it .bmp, .png, .jpg or .jpeg",
                          request.output);
    if (!linkTarget(request.output, request.target))
        return usageError("render", "%s is a link that leads nowhere (a loop of links)", request.output);
    // The options are checked one by one; the record they make is checked
    // as a whole, as every record from outside is.
    if (checkViewRecord(request.record) == VIEW_RECORD_REFUSED)
        return usageError("render", "the map name \"%s\" is not a plain map name", request.record.mapName);
    const char* folder = request.folder ? request.folder : defaultFolder();
    RenderContext context;
    if (!useDataFolder("render", folder, context.programFolder)) return kExitUsage;
    // The picture shows --time: the clouds drift and the city clocks run to it.
    context.now = request.seconds;
    if (request.fixedClouds) context.options.cloudsMode = 1;
    context.threads = request.threads;

    buildRandomTable(-1);
    // Has to follow the assignment of context.now, so that it is decided for the time shown in the
    // picture and not for the present.
    decideFebruaryLength(context.now);
    std::string lastStatus;
    // The status object and its text live on this stack frame, so the window is cleared before the
    // first return below, also when the preparation failed.
    StatusWindow status{printStatus, &lastStatus};
    setStatusWindow(&status);
    bool prepared = prepareMapsOf(context, request.record);
    if (prepared && request.record.clouds) prepareCloudMap(context, request.record);
    clearStatusWindow(&status);
    if (!prepared) return kExitFailure;

    ViewSettings& record = request.record;
    // The size always comes from the request, so dimensions stored in a loaded settings record
    // have no effect.
    record.outputWidth = request.width;
    record.outputHeight = request.height;
    if (!prepareRenderRecord(record, context.programFolder, context.now, context.options)) {
        std::fprintf(stderr, "orbiscape render: no map \"%s\" in %s\n", record.mapName, context.programFolder.c_str());
        return kExitFailure;
    }

    TerminalProgress progress;
    // Looks at stderr, where the progress goes, so redirecting stdout does not change how the bar
    // is drawn.
    progress.interactive = isatty(fileno(stderr));
    // The context keeps a pointer to this local sink, which therefore has to outlive
    // renderFrame().
    ProgressSink sink{TerminalProgress::report, &progress};
    context.progress = &sink;
    // Nothing in this command sets the flag, so the frame is not cancelled from here.
    std::atomic<std::int32_t> abortFlag{0};
    // The time printed at the end covers the rendering as well as the conversion and writing, but
    // not the unpacking of maps.
    std::int64_t started = platform::monotonicMilliseconds();
    // Built from the resolved target, so behind a link the temporary frame lies beside the real
    // file and not beside the link.
    const std::string frame = renderedFramePath(request.target, request.format);
    int result = renderFrame(context, frame.c_str(), record, &abortFlag);
    if (result != 0) {
        std::fprintf(stderr, "orbiscape render: the picture could not be rendered (code %d)\n", result);
        return kExitFailure;
    }
    if (!writePicture(frame, request)) return kExitFailure;
    const CalendarTime& t = record.renderTime;
    // The calendar fields count years from 1900 and months from 0, so 124 and 1 print as 2024-02.
    // Masking the projection with 1 keeps the index at 0 or 1.
    std::printf("%s: %d x %d, %s on \"%s\" at %04d-%02d-%02dT%02d:%02d:%02dZ, %lld ms\n", request.output,
                record.outputWidth, record.outputHeight, kProjectionNames[record.projection & 1], record.mapName,
                t.yearsSince1900 + 1900, t.month + 1, t.dayOfMonth, t.hour, t.minute, t.second,
                static_cast<long long>(platform::monotonicMilliseconds() - started));
    return kExitSuccess;
}
