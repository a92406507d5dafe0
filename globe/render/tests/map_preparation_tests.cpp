#include "globe/render/map_preparation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "globe/clouds/tests/composite_fixture.h"
#include "globe/engine/map_file.h"
#include "globe/engine/map_package.h"
#include "globe/engine/random_table.h"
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
        for (int n : {10, 20}) folder.write("Clouds (" + std::to_string(n) + " km).map", completeMap(3, 40, 20));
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
    EXPECT_FALSE(exists("Photographic (10 km).map.tmp"));
    EXPECT_FALSE(exists("Photographic (144 km).map.tmp"));

    struct Leftover {
        const char* what;
        const std::string* whole;
        const char* file;     // the file that was being written
        bool previewRemains;  // whether its preview was finished before
    };
    const Leftover leftovers[] = {
        {"the map under its name", &map, "Photographic (10 km).map", false},
        {"the map under its temporary name", &map, "Photographic (10 km).map.tmp", false},
        {"the preview under its name", &preview, "Photographic (144 km).map", false},
        {"the preview under its temporary name", &preview, "Photographic (144 km).map.tmp", false},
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
    EXPECT_FALSE(exists("Photographic (10 km).map.tmp"));
}

namespace {
std::vector<std::string> filesOf(const TempFolder& folder) {
    std::vector<std::string> names = platform::listFolder(folder.dir().c_str(), "*");
    std::sort(names.begin(), names.end());
    return names;
}
}  // namespace

// The Windows program reads what it ships from its program folder, which a
// standard user may not change, and makes its maps in the user's own folder.
TEST(MapPreparationInTwoFolders, ThePackagesOfTheProgramFolderBecomeMapsInTheDataFolder) {
    TempFolder installed, data;
    installed.write("Photographic (10 km).ocd", colourPackage());
    installed.write("Clouds.int", cloud_testing::standardComposite().gif());
    const std::vector<std::string> shipped = filesOf(installed);
    RenderContext context = contextIn(installed.dir());
    context.dataFolder = data.dir();

    EXPECT_TRUE(packagesNeedUnpacking(context));
    ASSERT_EQ(prepareMapsOnTwoThreads(context), PREPARE_OK);
    EXPECT_EQ(filesOf(installed), shipped) << "nothing is written beside the program";
    for (const char* made :
         {"Photographic (10 km).map", "Photographic (144 km).map", "Clouds (10 km).map", "Clouds.dat"})
        EXPECT_TRUE(platform::fileExists(data.file(made).c_str())) << made;
    EXPECT_EQ(data.read("Clouds.dat"), installed.read("Clouds.int"));
    EXPECT_FALSE(packagesNeedUnpacking(context)) << "the maps of the data folder count";
    ASSERT_EQ(prepareMaps(context, runExtractionAndWait, nullptr), PREPARE_OK);
    EXPECT_EQ(filesOf(installed), shipped);
}
