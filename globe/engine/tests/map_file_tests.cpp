/*
 * Checks how map files are named, measured, listed, validated and replaced, and how the program
 * folder is worked out from a path. Tests that need files write small made-up maps, pixel bytes
 * followed by a MapTrailer, into a TempFolder of their own and then ask the engine about them by
 * name or path. The rule behind much of it is that the trailer's type, width and height must
 * account for the file's exact length. The naming tests touch no files and compare strings from
 * fixed tables. The last two replace a map while something else still has it open.
 */
#include "globe/engine/map_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "globe/engine/buffered_file.h"
#include "globe/engine/program_folder.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/mapped_file.h"
#include "testing/temp_folder.h"

using testing_support::TempFolder;

namespace {

// Builds a map whose length agrees with its trailer: type 2 at 40 x 20 gives 800 pixel bytes plus
// 12. The cast comes first so that the product is taken in size_t. Sizes must not be negative
// here, as they would turn into huge lengths; withTrailer serves those cases.
std::string mapBytes(std::int32_t type, std::int32_t width, std::int32_t height) {
    std::string bytes(static_cast<size_t>(width) * height * bytesPerMapPixel(type), '\x40');
    MapTrailer trailer{type, width, height};
    bytes.append(reinterpret_cast<const char*>(&trailer), sizeof trailer);
    return bytes;
}

// Returns the text and hands the code back through the pointer. The buffer starts uninitialised,
// so withMapResolution has to terminate it even when it reports a failure.
std::string resolution(const char* name, int n, int* code) {
    char out[kPathCapacity];
    *code = withMapResolution(name, out, sizeof out, n);
    return out;
}

// Drops whatever withMapTheme returns: a path it cannot change shows up as an empty string.
std::string theme(const std::string& path, const char* word) {
    char out[kPathCapacity];
    withMapTheme(path.c_str(), word, out, sizeof out);
    return out;
}

}  // namespace

TEST(MapFile, ReadMapInfoTakesTheSizeFromTheTrailer) {
    TempFolder folder;
    folder.write("Photographic (20 km).map", mapBytes(MAP_TYPE_COLOR, 1080, 540));
    // Three bytes per colour pixel and a trailer of three 32-bit integers: 1,749,600 + 12 bytes.
    EXPECT_EQ(folder.read("Photographic (20 km).map").size(), 1080u * 540 * 3 + 12);

    ViewSettings settings = defaultOutputSettings(OUTPUT_WALLPAPER);
    // The record holds the name without ".map"; readMapInfo has to find the file that carries the
    // extension.
    std::strcpy(settings.mapName, "Photographic (20 km)");
    EXPECT_EQ(readMapInfo(folder.dir(), settings), MAP_TYPE_COLOR);
    EXPECT_EQ(settings.mapWidth, 1080);
    EXPECT_EQ(settings.mapHeight, 540);
}

TEST(MapFile, ReadMapInfoLeavesTheRecordAloneWhenItCannotRead) {
    TempFolder folder;
    // Eleven bytes are one short of a trailer, so there is nothing to read a size from.
    folder.write("Short (10 km).map", std::string(11, '\0'));
    for (const char* name : {"Missing (10 km)", "Short (10 km)"}) {
        ViewSettings settings = defaultOutputSettings(OUTPUT_WALLPAPER);
        std::strcpy(settings.mapName, name);
        // Marker values: a failed read that cleared or half filled the size would change them.
        settings.mapWidth = 7;
        settings.mapHeight = 8;
        EXPECT_EQ(readMapInfo(folder.dir(), settings), -1) << name;
        EXPECT_EQ(settings.mapWidth, 7);
        EXPECT_EQ(settings.mapHeight, 8);
    }
}

TEST(MapFile, ReadMapInfoCopesWithANameWithoutItsTerminator) {
    TempFolder folder;
    ViewSettings settings = defaultOutputSettings(OUTPUT_WALLPAPER);
    // Fills the field to its last byte, so a search for the end of the name must stop at the
    // field's size and not run on into the members behind it.
    std::memset(settings.mapName, 'x', sizeof settings.mapName);
    EXPECT_EQ(readMapInfo(folder.dir(), settings), -1);
}

TEST(MapFile, UrbanMapsCarryOneBytePerPixel) {
    TempFolder folder;
    folder.write("Urban (20 km).map", mapBytes(2, 40, 20));
    MapTrailer trailer;
    // ASSERT, because the trailer is uninitialised and must not be looked at if the read fails.
    ASSERT_TRUE(readMapTrailer(folder.file("Urban (20 km).map").c_str(), &trailer));
    EXPECT_EQ(trailer.mapType, 2);
    EXPECT_EQ(bytesPerMapPixel(trailer.mapType), 1);
    EXPECT_EQ(folder.read("Urban (20 km).map").size(), 40u * 20 + 12);
}

// The number has to follow the bracket directly, so "Odd (km 10)" gives 0 just like a name with no
// bracket. 2147483647 is the largest value kept; one more already counts as no resolution.
TEST(MapFile, MapResolutionOfANameIsTheNumberAfterItsLastParenthesis) {
    struct Case {
        const char* name;
        int resolution;
    } cases[] = {
        {"Photographic (10 km)", 10},
        {"Clouds (144 km)", 144},
        {"A (2) (5 km)", 5},
        {"Photographic", 0},
        {"Odd (km 10)", 0},
        {"", 0},
        // Beyond an int: no resolution rather than whatever atoi made of it.
        {"Huge (99999999999999999999 km)", 0},
        {"Huge (2147483648 km)", 0},
        {"Negative (-2147483649 km)", 0},
        {"Largest (2147483647 km)", 2147483647},
    };
    for (const Case& c : cases) EXPECT_EQ(mapResolutionOf(c.name), c.resolution) << c.name;
}

// Code 0 means the number was replaced. Code 1 means there was no "(" and the name is copied
// unchanged. Code 2 comes with an empty result, as for "Odd (10km)", where no blank parts the
// number from its unit.
TEST(MapFile, WithMapResolution) {
    struct Case {
        const char* name;
        int n;
        const char* expected;
        int code;
    } cases[] = {
        {"Clouds (0 km).map", 144, "Clouds (144 km).map", 0},
        {"Photographic (10 km)", 144, "Photographic (144 km)", 0},
        {"C:\\Orbiscape\\Scientific (20 km).map", 5, "C:\\Orbiscape\\Scientific (5 km).map", 0},
        {"A (1 km) B (2 km)", 3, "A (1 km) B (3 km)", 0},  // the last "(" counts
        {"Map", 144, "Map", 1},
        {"Odd (10km)", 144, "", 2},
    };
    for (const Case& c : cases) {
        int code = -1;
        EXPECT_EQ(resolution(c.name, c.n, &code), c.expected) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
    }
}

TEST(MapFile, WithMapResolutionNeverOverrunsItsDestination) {
    char small[8];
    std::memset(small, '#', sizeof small);
    // The size passed is 6 although the array has 8, which leaves two bytes to show an overrun.
    // Five characters and the terminator fit, and the cut is not reported: the code is still 0.
    EXPECT_EQ(withMapResolution("Photographic (10 km)", small, 6, 144), 0);
    EXPECT_STREQ(small, "Photo");
    EXPECT_EQ(small[6], '#');
}

// The word replaces what stands between the last separator and the one character before the "(".
// That character is kept: normally it is the blank, but in the last case it is the separator
// itself, which therefore appears on both sides of "Urban".
TEST(MapFile, WithMapTheme) {
    struct Case {
        const char* path;
        const char* theme;
        const char* expected;
    } cases[] = {
        {"C:\\Orbiscape\\Photographic (10 km).map", "Urban", "C:\\Orbiscape\\Urban (10 km).map"},
        {"C:\\Orbiscape\\Photographic (10 km).map", "Clouds", "C:\\Orbiscape\\Clouds (10 km).map"},
        {"/opt/orbiscape/Photographic (20 km).map", "Urban", "/opt/orbiscape/Urban (20 km).map"},
        {"Photographic (10 km).map", "Urban", ""},               // no folder
        {"C:\\Orbiscape\\Map.map", "Urban", ""},                 // no "("
        {"C:\\(10 km).map", "Urban", "C:\\Urban\\(10 km).map"},  // nothing before the "(" but the separator
    };
    for (const Case& c : cases) EXPECT_EQ(theme(c.path, c.theme), c.expected) << c.path;
}

// The width must exceed 300: the map of 300 is left out and the one of 301 is listed. Types 2 and
// 3, a file too short for a trailer and another extension are passed over as well.
TEST(MapFile, ListDayMapsTakesColourMapsWiderThanAPreview) {
    TempFolder folder;
    folder.write("Photographic (20 km).map", mapBytes(MAP_TYPE_COLOR, 1080, 540));
    folder.write("Photographic (144 km).map", mapBytes(MAP_TYPE_COLOR, 300, 150));
    folder.write("Scientific (20 km).map", mapBytes(MAP_TYPE_COLOR, 301, 150));
    folder.write("Urban (20 km).map", mapBytes(2, 1080, 540));
    folder.write("Clouds (20 km).map", mapBytes(3, 1080, 540));
    folder.write("Broken (20 km).map", "xy");
    folder.write("Photographic (10 km).ocd", mapBytes(MAP_TYPE_COLOR, 1080, 540));
    auto names = listDayMaps(folder.dir().c_str());
    // Sorted first, so that the test does not depend on the order in which the folder is read.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Photographic (20 km)", "Scientific (20 km)"}));
}

TEST(ProgramFolder, EndsInASeparator) {
    std::string sep(1, platform::kPathSeparator);
    std::string folder;
    ASSERT_TRUE(programFolderFrom(("base" + sep + "dir").c_str(), folder));
    EXPECT_EQ(folder, "base" + sep + "dir" + sep);
    ASSERT_TRUE(programFolderFrom(("base" + sep + "dir" + sep).c_str(), folder));
    EXPECT_EQ(folder, "base" + sep + "dir" + sep) << "one separator, not two";
    ASSERT_TRUE(programFolderOfExecutable(("base" + sep + "bin" + sep + "Orbiscape.exe").c_str(), folder));
    EXPECT_EQ(folder, "base" + sep + "bin" + sep);
    // With no separator to cut at, the whole name is taken as the folder.
    ASSERT_TRUE(programFolderOfExecutable("Orbiscape.exe", folder));
    EXPECT_EQ(folder, "Orbiscape.exe" + sep);
    // The refused call must leave the result of the call before it in place.
    EXPECT_FALSE(programFolderFrom(std::string(300, 'a').c_str(), folder));
    EXPECT_EQ(folder, "Orbiscape.exe" + sep) << "unchanged when too long";
}

namespace {

// Takes the pixel byte count apart from the dimensions, so that a trailer can claim a size the
// file does not have, negative ones included.
std::string withTrailer(std::size_t pixelBytes, std::int32_t type, std::int32_t width, std::int32_t height) {
    std::string bytes(pixelBytes, '\x40');
    MapTrailer trailer{type, width, height};
    bytes.append(reinterpret_cast<const char*>(&trailer), sizeof trailer);
    return bytes;
}

}  // namespace

// A map whose trailer does not agree with the file's length is what a kill
// or a damaged file leaves: it must count as missing, never as a map.
TEST(MapFile, AMapWhoseTrailerDisagreesWithItsLengthIsMissing) {
    struct Case {
        const char* what;
        std::string bytes;
        int mapType;  // what readMapInfo gives; -1 missing
    };
    // 320 wide, so that listDayMaps, which wants more than 300, lists it when it is whole.
    const std::string whole = mapBytes(MAP_TYPE_COLOR, 320, 4);
    // Length alone does not settle every case. A height of 0 needs 0 pixel bytes, which is just
    // what that file has, so it must be refused for the zero itself. Cut before the trailer, the
    // last 12 bytes are pixels of 0x40 and read as a type and size of 0x40404040. 65536 x 65536 is
    // 2^32, which becomes 0 if the product is kept in 32 bits.
    const Case cases[] = {
        {"a whole colour map", whole, MAP_TYPE_COLOR},
        {"a whole one-byte map", mapBytes(2, 320, 4), 2},
        {"one pixel byte missing", withTrailer(320 * 4 * 3 - 1, MAP_TYPE_COLOR, 320, 4), -1},
        {"one pixel byte too many", withTrailer(320 * 4 * 3 + 1, MAP_TYPE_COLOR, 320, 4), -1},
        {"cut inside the trailer", whole.substr(0, whole.size() - 5), -1},
        {"cut before the trailer", whole.substr(0, 320 * 4 * 3), -1},
        {"a height of -2^31", withTrailer(320 * 4 * 3, MAP_TYPE_COLOR, 60, INT32_MIN), -1},
        {"a width of -2^31", withTrailer(320 * 4 * 3, MAP_TYPE_COLOR, INT32_MIN, 30), -1},
        {"a zero height", withTrailer(0, MAP_TYPE_COLOR, 60, 0), -1},
        {"a product that wraps 32 bits", withTrailer(5400, 2, 65536, 65536), -1},
        {"a size beyond 32-bit positions", withTrailer(16, 2, INT32_MAX, INT32_MAX), -1},
        {"zeros", std::string(4096, '\0'), -1},
        {"an empty file", "", -1},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so that the listing below can count this one file only.
        TempFolder folder;
        folder.write("Photographic (20 km).map", c.bytes);
        std::string path = folder.file("Photographic (20 km).map");
        EXPECT_EQ(isCompleteMapFile(path.c_str()), c.mapType != -1) << c.what;
        ViewSettings settings = defaultOutputSettings(OUTPUT_WALLPAPER);
        std::strcpy(settings.mapName, "Photographic (20 km)");
        EXPECT_EQ(readMapInfo(folder.dir(), settings), c.mapType) << c.what;
        // The one-byte map is complete and readable yet not listed, since only colour maps serve
        // as day maps.
        EXPECT_EQ(listDayMaps(folder.dir().c_str()).size(), c.mapType == MAP_TYPE_COLOR ? 1u : 0u) << c.what;
    }
}

// Every name that could reach outside the program folder, or open something
// other than a file in it, is refused before any path is built from it.
TEST(MapFile, OnlyPlainMapNamesAreAccepted) {
    struct Case {
        const char* name;
        bool plain;
    };
    // Windows device names are refused in either letter case and also when a blank or a dot
    // follows, as in "nul (10 km)" and "com1.x". The whole word has to match: "Console" and "COM"
    // without a digit pass.
    const Case cases[] = {
        {"Photographic (10 km)", true},
        {"Scientific (144 km)", true},
        {"x (1000 km)", true},
        {"Console (10 km)", true},
        {"COM (10 km)", true},
        {"", false},
        {"../Photographic (10 km)", false},
        {"..\\Photographic (10 km)", false},
        {"sub/Photographic (10 km)", false},
        {"sub\\Photographic (10 km)", false},
        {"/etc/passwd", false},
        {"C:Photographic (10 km)", false},
        {"C:\\Windows\\win.ini", false},
        {"\\\\server\\share\\map", false},
        {"a..b (10 km)", false},
        {"..", false},
        {".hidden (10 km)", false},
        {"trailing dot.", false},
        {"trailing blank ", false},
        {"wild* (10 km)", false},
        {"what? (10 km)", false},
        {"tab\t(10 km)", false},
        {"CON", false},
        {"nul (10 km)", false},
        {"com1.x", false},
        {"LPT9 (10 km)", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isPlainMapName(c.name, 64), c.plain) << c.name;

    // Each character is acceptable by itself, so only the missing terminator can be the reason for
    // refusal.
    char unterminated[64];
    std::memset(unterminated, 'a', sizeof unterminated);
    EXPECT_FALSE(isPlainMapName(unterminated, sizeof unterminated));

    // Refused even where the path would lead to a real map.
    TempFolder folder;
    folder.write("Photographic (20 km).map", mapBytes(MAP_TYPE_COLOR, 1080, 540));
    ViewSettings settings = defaultOutputSettings(OUTPUT_WALLPAPER);
    std::strcpy(settings.mapName, "./Photographic (20 km)");
    EXPECT_EQ(readMapInfo(folder.dir(), settings), -1);
}

// A render may still read the old map while a new one is put in place (the
// cloud worker remakes cloud maps at any time): the new map arrives whole
// all the same, and its temporary file goes.
TEST(MapFile, AMapStillOpenForReadingIsReplacedAllTheSame) {
    // Larger, smaller and equal: where the open reader stops a replacement
    // (Windows), the map is written over in place and must end exactly new.
    const struct { std::int32_t oldWidth, newWidth; } cases[] = {{40, 80}, {80, 40}, {40, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.oldWidth) + " -> " + std::to_string(c.newWidth));
        TempFolder folder;
        const std::string finalPath = folder.file("Clouds (20 km).map");
        const std::string temporary = temporaryMapPath(finalPath);
        folder.write("Clouds (20 km).map", mapBytes(3, c.oldWidth, c.oldWidth / 2));
        std::string fresh = mapBytes(3, c.newWidth, c.newWidth / 2);
        fresh[0] = '\x7F';  // unlike the old map even at the same size
        // write takes a name relative to the folder. Cutting off the folder's length works because
        // the temporary file lies beside the final one.
        folder.write(temporary.substr(folder.dir().size()), fresh);
        BufferedFile reader;
        // Opened before the replacement and closed only after it, so the old map is in use the
        // whole time.
        ASSERT_EQ(reader.openFile(finalPath.c_str(), false, 100), 0);
        EXPECT_TRUE(replaceMapFile(temporary, finalPath));
        reader.closeFile();
        // Going from 80 to 40 wide shrinks the file from 3212 to 812 bytes; any tail left of the
        // old map would show here and break the length check that follows.
        EXPECT_EQ(folder.read("Clouds (20 km).map"), fresh);
        EXPECT_TRUE(isCompleteMapFile(finalPath.c_str()));
        EXPECT_FALSE(platform::fileExists(temporary.c_str()));
    }
}

// A render maps the whole map into memory, which Windows will not let a
// rename or a copy replace: the new map goes in once that frame lets go.
TEST(MapFile, AMapHeldByARenderIsReplacedOnceTheRenderLetsGo) {
    TempFolder folder;
    const std::string finalPath = folder.file("Clouds (20 km).map");
    const std::string temporary = temporaryMapPath(finalPath);
    folder.write("Clouds (20 km).map", mapBytes(3, 40, 20));
    folder.write(temporary.substr(folder.dir().size()), mapBytes(3, 80, 40));
    platform::MappedFile mapped;
    // Mapped before the thread starts, so the map is certain to be held when replaceMapFile is
    // called.
    ASSERT_TRUE(mapped.open(finalPath.c_str()));
    // Lets go after 300 ms. Where the mapping blocks the replacement, replaceMapFile has to keep
    // trying for at least that long.
    std::thread render([&] {
        platform::sleepMilliseconds(300);
        mapped.close();
    });
    // EXPECT and not ASSERT: leaving the test before join would destroy a running thread object,
    // which ends the whole process.
    EXPECT_TRUE(replaceMapFile(temporary, finalPath));
    render.join();
    EXPECT_EQ(folder.read("Clouds (20 km).map"), mapBytes(3, 80, 40));
    EXPECT_FALSE(platform::fileExists(temporary.c_str()));
}
