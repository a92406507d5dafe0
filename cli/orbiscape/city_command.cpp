/*
 * Implements the city command: a search by name, one city's label as text, and labels drawn onto a
 * picture. The arguments are first sorted into options and plain words, then the folder is
 * resolved into the set of city tables that the three actions share. The first word picks the
 * action, and each action refuses the options it has no use for. Numbers are checked against the
 * 16-bit range before they are narrowed to a city number. The returned value is the exit code: 0
 * for success, 1 when the action fails or finds nothing, 2 for wrong usage.
 */
#include "cli/orbiscape/city_command.h"
#include "cli/orbiscape/command_line.h"
#include "cli/orbiscape/commands.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "globe/cities/city_database.h"
#include "globe/cities/city_overlay.h"
#include "globe/cities/dst_rules.h"
#include "globe/engine/program_folder.h"
#include "globe/engine/view_settings.h"
#include "platform/clock.h"

#ifndef ORBISCAPE_DATA_DIR
// Without a folder set by the build, the tables are looked for in the current directory unless
// --data names another.
#define ORBISCAPE_DATA_DIR "."
#endif

namespace {

// Returns the exit code itself, so a caller can print the help and leave in one statement.
int usage() {
    std::fprintf(stderr,
                 "usage: orbiscape city find NAME [--data DIR]\n"
                 "       orbiscape city label NUMBER [--time T] [--bias MINUTES] [--data DIR]\n"
                 "       orbiscape city draw PICTURE.bmp NUMBER... [--data DIR]\n"
                 "T is %s; MINUTES is -1440..1440.\n",
                 kTimeFormsHelp);
    return 2;
}

// Works byte by byte. The cast to unsigned char matters because std::tolower is undefined for
// negative values other than EOF, which a plain char above 127 can become.
std::string lowered(const char* text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The whole text has to be a number within low..high, both included. errno is cleared first
// because strtoll sets it on overflow but does not reset it on success. value is overwritten even
// when the text is refused.
bool parseInteger(const char* text, long long low, long long high, long long& value) {
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && value >= low && value <= high;
}

// Matches anywhere in the name and without regard to case, so "par" finds "Paris". The loop ends
// at the first nonzero result from the table, and an empty outcome returns 1.
int findCities(const CityTableFiles& tables, const char* pattern) {
    const std::string wanted = lowered(pattern);
    TextTable cities;
    char line[kLineCapacity];
    int found = 0;
    for (int result = loadTextTable(cities, tables.cities.c_str(), tables.cityData.c_str(), line); result == 0;
         result = nextRecordLine(cities, line)) {
        std::uint32_t number = fieldInt(line, 0);
        const char* name = fieldText(line, 1);
        // The null test has to stand before lowered(name), which builds a string from the pointer.
        if (!isUsableCityLine(line) || number == kFieldMissing || !name ||
            lowered(name).find(wanted) == std::string::npos)
            continue;
        // The lookup gets buffers of its own, so the record in line stays intact for the print and
        // for the next step of the loop.
        char city[kLineCapacity], country[kLineCapacity];
        const char* countryName = nullptr;
        // A city whose lookup fails is still listed, just without a comma and country.
        if (findCity(tables, static_cast<std::uint16_t>(number), city, country) == 0)
            countryName = fieldText(country, 1);
        // The mask prints the same 16 bits that findCity was given.
        std::printf("%5u  %s%s%s\n", static_cast<unsigned>(number & 0xFFFF), name, countryName ? ", " : "",
                    countryName ? countryName : "");
        ++found;
    }
    if (found == 0) std::fprintf(stderr, "no city matches \"%s\"\n", pattern);
    return found ? 0 : 1;
}

// hasTime, not a zero time, marks a missing --time, so 0 remains a time one can ask for. The bias
// is in minutes and is added as seconds: -90 shifts the time by -5400.
int printLabel(const CityTableFiles& tables, long long number, bool hasTime, long long time, long long bias) {
    char label[kCityLabelCapacity];
    const unsigned flags = CITY_LABEL_WITH_NAME | CITY_LABEL_WITH_TIME;
    if (!hasTime) time = platform::currentTime();
    int result = formatCityLabelAt(tables, static_cast<std::uint16_t>(number), label, flags, time + bias * 60);
    if (result != 0) {
        std::fprintf(stderr, "city %lld: not found (code %d)\n", number, result);
        return 1;
    }
    std::printf("%s\n", label);
    return 0;
}

// The picture as a flat map of the whole Earth at full size, labelled the way
// the default wallpaper labels its cities.
int drawLabels(const CityTableFiles& tables, const char* picture, const std::vector<const char*>& numbers) {
    int width = 0, height = 0;
    if (!readLabelablePictureSize(picture, width, height)) {
        std::fprintf(stderr, "%s: not a 24-bit BMP picture\n", picture);
        return 1;
    }
    ViewSettings view = defaultOutputSettings(OUTPUT_WALLPAPER);
    view.projection = PROJECTION_MAP;
    view.mapWidth = view.outputWidth = width;
    view.mapHeight = view.outputHeight = height;
    // These two rectangles end on the last pixel, while clipRect ends one past it: a 1920 x 1080
    // picture gives 1919, 1079 here and 1920, 1080 there.
    view.mapRect = view.screenRect = PixelRect{0, 0, width - 1, height - 1};
    view.clipRect = PixelRect{0, 0, width, height};
    view.cities = 1;
    view.cityLabelContent = CITY_LABEL_NAME | CITY_LABEL_TIME;
    view.cityCount = 0;
    for (const char* text : numbers) {
        long long number = 0;
        // The list's capacity is tested before the write below. Any bad number ends the command
        // here, before the overlay is drawn, so no part of the list gets labelled.
        if (!parseInteger(text, 0, 0xFFFF, number) || view.cityCount == kCityListCapacity) return usage();
        view.cityList[view.cityCount++] = static_cast<std::uint16_t>(number);
    }
    int result = drawCityOverlay(picture, view, width, height, tables, platform::currentTime());
    if (result != 0) std::fprintf(stderr, "%s: labels not drawn completely (code %d)\n", picture, result);
    return result == 0 ? 0 : 1;
}

}  // namespace

// Options may stand anywhere between the words, since the words are collected in order and judged
// after the loop. A repeated option keeps its last value.
int runCityCommand(int argc, char** argv) {
    std::vector<const char*> words;
    const char* data = ORBISCAPE_DATA_DIR;
    const char* timeText = nullptr;
    const char* biasText = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const bool takesValue =
            !std::strcmp(arg, "--data") || !std::strcmp(arg, "--time") || !std::strcmp(arg, "--bias");
        if (takesValue) {
            if (i + 1 >= argc) return usage();
            const char* value = argv[++i];
            if (!std::strcmp(arg, "--data"))
                data = value;
            else if (!std::strcmp(arg, "--time"))
                timeText = value;
            else
                biasText = value;
        } else if (arg[0] == '-' && arg[1] == '-') {
            // An unknown word with two dashes is an error; one with a single dash is kept as a
            // plain word.
            return usage();
        } else {
            words.push_back(arg);
        }
    }
    std::string folder;
    if (words.size() < 2 || !programFolderFrom(data, folder)) return usage();
    const CityTableFiles tables = cityTablesIn(folder);
    decideFebruaryLength(platform::currentTime());
    if (!std::strcmp(words[0], "draw")) {
        // Drawing takes the current time, so --time and --bias are refused instead of being
        // silently ignored.
        if (words.size() < 3 || timeText || biasText) return usage();
        return drawLabels(tables, words[1], std::vector<const char*>(words.begin() + 2, words.end()));
    }
    if (words.size() != 2) return usage();

    if (!std::strcmp(words[0], "find")) {
        if (timeText || biasText) return usage();
        return findCities(tables, words[1]);
    }
    if (!std::strcmp(words[0], "label")) {
        long long number = 0, time = 0, bias = 0;
        // This range makes the later cast to 16 bits lossless.
        if (!parseInteger(words[1], 0, 0xFFFF, number)) return usage();
        std::int64_t seconds = 0;
        if (timeText && !parseTime(timeText, platform::currentTime(), seconds)) return usage();
        time = seconds;
        if (biasText && !parseInteger(biasText, -1440, 1440, bias)) return usage();
        return printLabel(tables, number, timeText != nullptr, time, bias);
    }
    return usage();
}

// Here argv starts behind the command's name, whereas runCityCommand skips argv[0], so the name is
// put in front. It is a static array because argv entries are writable char pointers. The closing
// null keeps the usual argv form and is not counted in argc + 1.
int cityCommand(int argc, char** argv) {
    std::vector<char*> arguments;
    static char name[] = "city";
    arguments.push_back(name);
    arguments.insert(arguments.end(), argv, argv + argc);
    arguments.push_back(nullptr);
    return runCityCommand(argc + 1, arguments.data());
}
