#include "globe/render/map_preparation.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "globe/clouds/cloud_map.h"
#include "globe/clouds/tests/composite_fixture.h"
#include "globe/engine/map_file.h"
#include "globe/engine/map_package.h"
#include "globe/engine/random_table.h"
#include "platform/file.h"
#include "testing/map_package_builder.h"
#include "testing/temp_folder.h"

using testing_support::colourPackage;
using testing_support::PackageBuilder;
using testing_support::TempFolder;
using testing_support::tilePng;

namespace {

// A whole map file of a type and size, every pixel byte 0x5A.
std::string completeMap(std::int32_t type, std::int32_t width, std::int32_t height) {
    std::string bytes(static_cast<std::size_t>(width) * height * bytesPerMapPixel(type), '\x5A');
    MapTrailer trailer{type, width, height};
    return bytes.append(reinterpret_cast<const char*>(&trailer), sizeof trailer);
}

RenderContext contextIn(const std::string& folder) {
    RenderContext context;
    context.programFolder = folder;
    return context;
}

class MapPreparationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The cloud maps of the test resolutions exist, so that preparation
        // has no composite to transform.
        for (int n : {10, 20}) folder.write("Clouds (" + std::to_string(n) + " km).map", completeMap(3, 1080, 540));
    }
    int extract(const std::string& name, const std::string& package) {
        folder.write(name + ".ocd", package);
        return extractPackage(context, name.c_str());
    }
    MapTrailer trailerOf(const std::string& file) {
        std::string bytes = folder.read(file);
        MapTrailer trailer{};
        if (bytes.size() >= sizeof trailer) std::memcpy(&trailer, bytes.data() + bytes.size() - 12, 12);
        return trailer;
    }
    bool exists(const std::string& file) { return platform::fileExists(folder.file(file).c_str()); }

    TempFolder folder;
    RenderContext context = contextIn(folder.dir());
};

}  // namespace

TEST_F(MapPreparationTest, AColourPackageBecomesAMapAndAPreview) {
    ASSERT_EQ(extract("Photographic (10 km)", colourPackage()), PREPARE_OK);
    std::string map = folder.read("Photographic (10 km).map");
    ASSERT_EQ(map.size(), 1080u * 540 * 3 + 12);
    MapTrailer trailer = trailerOf("Photographic (10 km).map");
    EXPECT_EQ(trailer.mapType, 1);
    EXPECT_EQ(trailer.width, 1080);
    EXPECT_EQ(trailer.height, 540);
    auto pixel = [&](int x, int y) { return map.substr((static_cast<size_t>(y) * 1080 + x) * 3, 3); };
    EXPECT_EQ(pixel(0, 0), std::string("\x00\x00\xFF", 3)) << "blue, green, red; the tile's top row on top";
    EXPECT_EQ(pixel(1, 0), std::string(3, static_cast<char>(200)));
    EXPECT_EQ(pixel(1, 1), std::string(3, static_cast<char>(10)));
    EXPECT_EQ(pixel(541, 0), std::string(3, static_cast<char>(210))) << "tile 2 sits right of tile 1";
    EXPECT_EQ(pixel(1079, 539), std::string(3, static_cast<char>(90)));

    std::string preview = folder.read("Photographic (144 km).map");
    ASSERT_EQ(preview.size(), 300u * 150 * 3 + 12);
    MapTrailer previewTrailer = trailerOf("Photographic (144 km).map");
    EXPECT_EQ(previewTrailer.width, 300);
    EXPECT_EQ(previewTrailer.height, 150);
    // Preview pixel (x, y) samples the map at (trunc(x * 3.6), trunc(y * 3.6)).
    EXPECT_EQ(preview.substr(0, 3), pixel(0, 0));
    EXPECT_EQ(preview.substr((1 * 300 + 1) * 3, 3), pixel(3, 3));
    EXPECT_EQ(preview.substr((10 * 300 + 200) * 3, 3), pixel(720, 36));
}

TEST_F(MapPreparationTest, OneBytePackagesMakeOneByteMaps) {
    std::string package = PackageBuilder().information(2, 540, 540).tile(2, TILE_PNG, 1, tilePng(1, 7, 250)).bytes();
    ASSERT_EQ(extract("Urban (20 km)", package), PREPARE_OK);
    std::string map = folder.read("Urban (20 km).map");
    ASSERT_EQ(map.size(), 540u * 540 + 12);
    EXPECT_EQ(map[0], static_cast<char>(250));
    EXPECT_EQ(map[540 * 539], static_cast<char>(7));
    EXPECT_EQ(trailerOf("Urban (20 km).map").mapType, 2);
}

TEST_F(MapPreparationTest, PrepareMapsLeavesPreparedMapsAlone) {
    folder.write("Photographic (10 km).ocd", colourPackage());
    folder.write("Scientific (10 km).ocd", "not a package at all");
    const std::string prepared = completeMap(MAP_TYPE_COLOR, 1080, 540);
    folder.write("Scientific (10 km).map", prepared);
    ASSERT_EQ(prepareMaps(context, runExtractionAndWait, nullptr), PREPARE_OK);
    EXPECT_EQ(folder.read("Scientific (10 km).map"), prepared);
    EXPECT_TRUE(exists("Photographic (10 km).map"));
    // And a second run opens nothing: the broken package would fail it.
    ASSERT_EQ(prepareMaps(context, runExtractionAndWait, nullptr), PREPARE_OK);
}

// Unpacking on one thread while the cloud maps are made on another gives the
// very files of one pass, and a package that fails still fails with its code.
TEST_F(MapPreparationTest, TwoThreadsMakeTheFilesOfOnePass) {
    auto filesAfter = [&](bool twoThreads) {
        TempFolder own;
        RenderContext here = context;
        here.programFolder = own.dir();
        own.write("Clouds.int", cloud_testing::standardComposite().gif());
        own.write("Photographic (10 km).ocd", colourPackage());
        own.write("Photographic (20 km).ocd", colourPackage());
        EXPECT_EQ(twoThreads ? prepareMapsOnTwoThreads(here) : prepareMaps(here, runExtractionAndWait, nullptr),
                  PREPARE_OK);
        std::map<std::string, std::string> files;
        for (const std::string& name : platform::listFolder(own.dir().c_str(), "*.map")) files[name] = own.read(name);
        return files;
    };
    buildRandomTable(-1);
    randomCursor.store(0);
    auto onePass = filesAfter(false);
    buildRandomTable(-1);
    randomCursor.store(0);
    auto twoThreads = filesAfter(true);
    // Two maps, their previews, two cloud maps, the projected composite and its preview.
    EXPECT_GE(onePass.size(), 7u);
    EXPECT_TRUE(onePass == twoThreads);

    folder.write("Scientific (10 km).ocd", "not a package at all");
    EXPECT_EQ(prepareMapsOnTwoThreads(context), PREPARE_NO_INFORMATION);
}

// The Windows start shows its progress dialog only when a package has no
// complete map yet, and then unpacks everything behind that one dialog.
// A package named "(1 km)" whose map is 1080 x 540 gets a cloud map of
// 1080 x 540, not one of 43200 x 21600 from its name, on either way of
// preparing.
TEST_F(MapPreparationTest, TheCloudMapIsAsLargeAsItsDayMap) {
    for (bool twoThreads : {false, true}) {
        SCOPED_TRACE(twoThreads ? "two threads" : "one pass");
        TempFolder own;
        RenderContext here = contextIn(own.dir());
        own.write("Clouds.int", cloud_testing::standardComposite().gif());
        own.write("Photographic (1 km).ocd", colourPackage());
        EXPECT_EQ(twoThreads ? prepareMapsOnTwoThreads(here) : prepareMaps(here, runExtractionAndWait, nullptr),
                  PREPARE_OK);
        MapTrailer cloud{};
        ASSERT_TRUE(readMapTrailer(own.file("Clouds (1 km).map").c_str(), &cloud));
        EXPECT_EQ(cloud.width, 1080);
        EXPECT_EQ(cloud.height, 540);
    }
}

TEST_F(MapPreparationTest, PackagesNeedUnpackingUntilEveryMapIsComplete) {
    EXPECT_FALSE(packagesNeedUnpacking(context));  // no package at all
    folder.write("Photographic (10 km).ocd", colourPackage());
    folder.write("Scientific (10 km).ocd", "not a package at all");
    folder.write("Scientific (10 km).map", completeMap(MAP_TYPE_COLOR, 1080, 540));
    EXPECT_TRUE(packagesNeedUnpacking(context));
    // A map cut short needs unpacking again.
    std::string cut = completeMap(MAP_TYPE_COLOR, 1080, 540);
    folder.write("Photographic (10 km).map", cut.substr(0, cut.size() - 1));
    EXPECT_TRUE(packagesNeedUnpacking(context));
    ASSERT_EQ(prepareMaps(context, extractOnThisThread, nullptr), PREPARE_OK);
    EXPECT_FALSE(packagesNeedUnpacking(context));
}

TEST_F(MapPreparationTest, FailuresGiveTheirCodesAndCleanUp) {
    auto withTiles = [](std::int32_t width, std::int32_t height, std::vector<std::vector<std::uint8_t>> tiles,
                        std::uint16_t format = TILE_PNG) {
        PackageBuilder builder;
        builder.information(MAP_TYPE_COLOR, width, height);
        std::uint16_t t = 0;
        for (const auto& tile : tiles) builder.tile(MAP_TYPE_COLOR, format, ++t, tile);
        return builder.bytes();
    };
    std::string full = colourPackage();
    struct Case {
        const char* what;
        std::string name;
        std::string package;
        int code;
        bool mapRemains;
    } cases[] = {
        {"no resolution in the name", "Photographic", full, PREPARE_CLOUD_MAP, false},
        {"a tile of format 3", "A (10 km)", withTiles(1080, 540, {tilePng(3, 1, 2), tilePng(3, 1, 2)}, 3), PREPARE_TILE,
         false},
        {"a tile is missing", "B (10 km)", withTiles(1080, 540, {tilePng(3, 1, 2)}), PREPARE_TILE, false},
        {"truncated in the second tile", "C (10 km)", full.substr(0, full.size() - 100), PREPARE_TILE, false},
        {"more tiles claimed than stored", "D (10 km)", withTiles(2160, 1080, {tilePng(3, 1, 2), tilePng(3, 1, 2)}),
         PREPARE_TILE, false},
        {"a tile of the wrong size", "E (10 km)", withTiles(540, 540, {tilePng(3, 1, 2, 100)}), PREPARE_TILE, false},
        {"a PNG labelled as JPEG", "F (10 km)", withTiles(540, 540, {tilePng(3, 1, 2)}, TILE_JPEG), PREPARE_TILE,
         false},
        {"a width that is no whole number of tiles", "G (10 km)", withTiles(1000, 540, {}), PREPARE_INFORMATION_READ,
         false},
        {"a negative height", "H (10 km)", withTiles(540, -540, {}), PREPARE_INFORMATION_READ, false},
        {"a size beyond any file", "I (10 km)", withTiles(540 * 80, 540 * 40, {}), PREPARE_INFORMATION_READ, false},
        {"no information chunk", "J (10 km)", PackageBuilder().tile(1, TILE_PNG, 1, tilePng(3, 1, 2)).bytes(),
         PREPARE_NO_INFORMATION, false},
        {"an information chunk cut short", "K (10 km)", full.substr(0, 16), PREPARE_INFORMATION_READ, false},
        {"an empty file", "L (10 km)", "", PREPARE_NO_INFORMATION, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(extract(c.name, c.package), c.code);
        EXPECT_EQ(exists(c.name + ".map"), c.mapRemains);
    }
    EXPECT_EQ(extractPackage(context, "Missing (10 km)"), PREPARE_PACKAGE_OPEN);
}

TEST_F(MapPreparationTest, AFailedCloudMapKeepsTheMapAndRemovesTheCloudMap) {
    folder.write("Photographic (5 km).ocd", colourPackage());
    // No composite at all: the transformation fails.
    EXPECT_EQ(extractPackage(context, "Photographic (5 km)"), PREPARE_CLOUD_MAP);
    EXPECT_TRUE(exists("Photographic (5 km).map"));
    EXPECT_FALSE(exists("Clouds (5 km).map"));
}

namespace {

// Offsets at which a kill can have cut a file of `size` bytes: both ends,
// around the trailer and spread over the pixels.
std::vector<std::size_t> cutOffsets(std::size_t size) {
    std::vector<std::size_t> offsets = {0, 1, 2, 11, 12, 13, size - 13, size - 12, size - 11, size - 1};
    for (int i = 1; i < 8; ++i) offsets.push_back(size * i / 8 + static_cast<std::size_t>(i));
    return offsets;
}

}  // namespace

// A kill while the maps are being made can leave any prefix of any file the
// preparation writes, under its final name (as a writer without a temporary
// file did) or under its temporary one. Whatever is left, the next
// preparation ends with the same complete maps as an uninterrupted one.
TEST_F(MapPreparationTest, APreparationStoppedAtAnyMomentEndsWithCompleteMapsWhenRunAgain) {
    folder.write("Photographic (10 km).ocd", colourPackage());
    ASSERT_EQ(prepareMaps(context, runExtractionAndWait, nullptr), PREPARE_OK);
    const std::string map = folder.read("Photographic (10 km).map");
    const std::string preview = folder.read("Photographic (144 km).map");
    ASSERT_EQ(map.size(), 1080u * 540 * 3 + 12);
    ASSERT_EQ(preview.size(), 300u * 150 * 3 + 12);
    EXPECT_TRUE(platform::listFolder(folder.dir().c_str(), "*.tmp").empty());

    // A run of this process id killed before, or another process at work.
    auto temporaryOf = [&](const char* map) { return temporaryMapPath(folder.file(map)).substr(folder.dir().size()); };
    const std::string mapTemporary = temporaryOf("Photographic (10 km).map");
    const std::string previewTemporary = temporaryOf("Photographic (144 km).map");
    struct Leftover {
        const char* what;
        const std::string* whole;
        std::string file;     // the file that was being written
        bool previewRemains;  // whether its preview was finished before
    };
    const Leftover leftovers[] = {
        {"the map under its name", &map, "Photographic (10 km).map", false},
        {"the map under its temporary name", &map, mapTemporary, false},
        {"the map under another process's temporary name", &map, "Photographic (10 km).map.1.tmp", false},
        {"the preview under its name", &preview, "Photographic (144 km).map", false},
        {"the preview under its temporary name", &preview, previewTemporary, false},
        {"the map again, its preview whole", &map, "Photographic (10 km).map", true},
    };
    for (const Leftover& leftover : leftovers) {
        for (std::size_t cut : cutOffsets(leftover.whole->size())) {
            SCOPED_TRACE(std::string(leftover.what) + " cut at " + std::to_string(cut));
            bool mapWasDone = leftover.whole == &preview;
            platform::deleteFile(folder.file("Photographic (10 km).map").c_str());
            platform::deleteFile(folder.file("Photographic (144 km).map").c_str());
            if (mapWasDone) folder.write("Photographic (10 km).map", map);
            if (leftover.previewRemains) folder.write("Photographic (144 km).map", preview);
            folder.write(leftover.file, leftover.whole->substr(0, cut));

            ASSERT_EQ(prepareMaps(context, runExtractionAndWait, nullptr), PREPARE_OK);
            EXPECT_TRUE(folder.read("Photographic (10 km).map") == map);
            EXPECT_TRUE(folder.read("Photographic (144 km).map") == preview);
            platform::deleteFile(folder.file(leftover.file).c_str());
        }
    }
}

// The preparation of the program's start and of `orbiscape prepare` never
// leaves a map under its final name before it is whole: a failure in the
// middle leaves no map file, and no temporary file either.
TEST_F(MapPreparationTest, AFailedExtractionLeavesNeitherAMapNorATemporaryFile) {
    std::string full = colourPackage();
    EXPECT_EQ(extract("Photographic (10 km)", full.substr(0, full.size() - 100)), PREPARE_TILE);
    EXPECT_FALSE(exists("Photographic (10 km).map"));
    EXPECT_TRUE(platform::listFolder(folder.dir().c_str(), "*.tmp").empty());
}

// Several processes preparing one fresh folder at once, as first uses of the
// program and its command-line tools do: each of them must succeed and the
// maps must end complete. The processes are copies of this test program,
// each running one of the preparations below on the folder it is given.
namespace {

constexpr char kChildFolderVariable[] = "MAP_PREPARATION_CHILD_FOLDER";
constexpr char kChildKindVariable[] = "MAP_PREPARATION_CHILD_KIND";
constexpr char kTogetherMap[] = "Photographic (40 km)";
const char* const kTogetherMaps[] = {"Photographic (40 km).map", "Photographic (144 km).map", "Clouds (40 km).map",
                                     "Clouds (0 km).map", "Clouds (144 km).map"};

// What a start-up does (every package) and what a render does (its own map
// and the cloud map of its resolution).
int prepareAsChild(const std::string& folder, const std::string& kind) {
    RenderContext context = contextIn(folder);
    if (kind == "startup") return prepareMaps(context, runExtractionAndWait, nullptr);
    if (kind == "two-threads") return prepareMapsOnTwoThreads(context);
    int result = runExtractionAndWait(context, kTogetherMap, nullptr);
    return result == PREPARE_OK && makeCloudMap(folder, kTogetherMap, 0) ? PREPARE_OK : PREPARE_CLOUD_MAP;
}

#ifdef _WIN32
using ChildProcess = HANDLE;

ChildProcess startChild(const std::string& folder, const std::string& kind) {
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, sizeof program);
    SetEnvironmentVariableA(kChildFolderVariable, folder.c_str());
    SetEnvironmentVariableA(kChildKindVariable, kind.c_str());
    std::string commandLine = std::string("\"") + program + "\" --gtest_filter=MapPreparationChild.*";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    BOOL started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                                  nullptr, &startup, &process);
    SetEnvironmentVariableA(kChildFolderVariable, nullptr);
    if (!started) return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
}

int waitForChild(ChildProcess child) {
    if (!child) return -1;
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(child, 600000) == WAIT_OBJECT_0) GetExitCodeProcess(child, &code);
    CloseHandle(child);
    return static_cast<int>(code);
}
#else
using ChildProcess = pid_t;

ChildProcess startChild(const std::string& folder, const std::string& kind) {
    pid_t child = fork();
    if (child == 0) _exit(prepareAsChild(folder, kind));
    return child;
}

int waitForChild(ChildProcess child) {
    int status = 0;
    if (child <= 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
#endif

}  // namespace

// The body of a child process; skipped when the test program runs as itself.
TEST(MapPreparationChild, PreparesTheFolderItIsGiven) {
    const char* folder = std::getenv(kChildFolderVariable);
    const char* kind = std::getenv(kChildKindVariable);
    if (!folder || !kind) GTEST_SKIP() << "only run as a child of PreparationsStartedTogetherAllSucceed";
    std::_Exit(prepareAsChild(folder, kind));
}

TEST(MapPreparationTogether, PreparationsStartedTogetherAllSucceed) {
    const char* const kinds[] = {"render", "render", "startup", "two-threads"};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempFolder folder;
        folder.write(std::string(kTogetherMap) + ".ocd", colourPackage());
        folder.write("Clouds.int", cloud_testing::standardComposite().gif());
        std::vector<ChildProcess> children;
        for (const char* kind : kinds) children.push_back(startChild(folder.dir(), kind));
        for (std::size_t i = 0; i < children.size(); ++i) EXPECT_EQ(waitForChild(children[i]), 0) << kinds[i];
        for (const char* map : kTogetherMaps) EXPECT_TRUE(isCompleteMapFile(folder.file(map).c_str())) << map;
        EXPECT_TRUE(platform::listFolder(folder.dir().c_str(), "*.tmp").empty());
    }
}
