#include "globe/clouds/cloud_map.h"

#include <gtest/gtest.h>

#include <cstring>

#include "globe/clouds/cloud_transform.h"
#include "globe/clouds/tests/composite_fixture.h"
#include "globe/engine/map_file.h"
#include "globe/engine/random_table.h"
#include "platform/file.h"
#include "testing/temp_folder.h"

using cloud_testing::standardComposite;

namespace {

constexpr std::int64_t kNow = 1800000000;

class CloudMap : public ::testing::Test {
protected:
    void SetUp() override { buildRandomTable(-1); }
    bool exists(const std::string& name) { return platform::fileExists(folder.file(name).c_str()); }
    MapTrailer trailerOf(const std::string& name) {
        std::string bytes = folder.read(name);
        MapTrailer trailer{};
        if (bytes.size() >= sizeof trailer) std::memcpy(&trailer, bytes.data() + bytes.size() - sizeof trailer, 12);
        return trailer;
    }
    // A colour day map of the folder, each pixel 0x5A.
    void writeDayMap(const std::string& name, std::int32_t width, std::int32_t height) {
        std::string bytes(static_cast<std::size_t>(width) * height * 3, '\x5A');
        MapTrailer trailer{MAP_TYPE_COLOR, width, height};
        folder.write(name + ".map", bytes.append(reinterpret_cast<const char*>(&trailer), sizeof trailer));
    }
    testing_support::TempFolder folder;
};

TEST_F(CloudMap, PathOfAResolution) {
    EXPECT_EQ(cloudMapPath(folder.dir(), 10), folder.file("Clouds (10 km).map"));
    EXPECT_EQ(cloudMapPath(folder.dir(), 144), folder.file("Clouds (144 km).map"));
}

TEST_F(CloudMap, TheBuiltInCompositeServesWhenNoneWasDownloaded) {
    folder.write("Clouds.int", standardComposite().gif());
    writeDayMap("Photographic (1080 km)", 40, 20);
    ASSERT_TRUE(makeCloudMap(folder.dir(), "Photographic (1080 km)", kNow));
    EXPECT_EQ(folder.read("Clouds.dat"), folder.read("Clouds.int"));
    MapTrailer trailer = trailerOf("Clouds (1080 km).map");
    EXPECT_EQ(trailer.mapType, kCloudMapType);
    EXPECT_EQ(trailer.width, 40);  // the day map's
    EXPECT_EQ(trailer.height, 20);
}

TEST_F(CloudMap, ADownloadedCompositeGoesBeforeTheBuiltInOne) {
    folder.write("Clouds.int", "not a picture");
    folder.write("Clouds.dat", standardComposite().gif());
    writeDayMap("Photographic (1080 km)", 40, 20);
    EXPECT_TRUE(makeCloudMap(folder.dir(), "Photographic (1080 km)", kNow));
    EXPECT_EQ(folder.read("Clouds.int"), "not a picture");
}

TEST_F(CloudMap, AMapThatIsThereIsKept) {
    std::string present(40 * 20, '\x33');
    MapTrailer trailer{kCloudMapType, 40, 20};
    present.append(reinterpret_cast<const char*>(&trailer), sizeof trailer);
    folder.write("Clouds (10 km).map", present);
    writeDayMap("Photographic (10 km)", 40, 20);
    EXPECT_TRUE(makeCloudMap(folder.dir(), "Photographic (10 km)", kNow));
    EXPECT_EQ(folder.read("Clouds (10 km).map"), present);
    EXPECT_FALSE(exists("Clouds.dat")) << "nothing was transformed";
}

TEST_F(CloudMap, FailuresLeaveNoMap) {
    struct Case {
        const char* what;
        const char* composite;  // nullptr: none at all
        const char* dayMap;
    } cases[] = {
        {"no composite", nullptr, "Photographic (10 km)"},
        {"a composite that is no picture", "GIF89a not really", "Photographic (10 km)"},
        {"no resolution", nullptr, "Plain"},
        {"no day map", "GIF89a not really", "Missing (10 km)"},
    };
    writeDayMap("Photographic (10 km)", 40, 20);
    writeDayMap("Plain", 40, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::deleteFile(folder.file("Clouds.dat").c_str());
        if (c.composite) folder.write("Clouds.dat", c.composite);
        EXPECT_FALSE(makeCloudMap(folder.dir(), c.dayMap, kNow));
        EXPECT_FALSE(exists("Clouds (10 km).map"));
    }
}

}  // namespace

// A kill while the cloud maps are made can leave any prefix of the cloud map,
// of its source map or of the source's preview, under the final name (as
// the earlier copy did) or under a temporary one: the cloud map counts as
// missing and is made again, whole, and the intermediate maps end whole too.
TEST_F(CloudMap, ACloudMapCutShortIsMadeAgain) {
    folder.write("Clouds.int", standardComposite().gif());
    writeDayMap("Photographic (1080 km)", 40, 20);
    ASSERT_TRUE(makeCloudMap(folder.dir(), "Photographic (1080 km)", kNow));
    const std::string whole = folder.read("Clouds (1080 km).map");
    ASSERT_EQ(whole.size(), 40u * 20 + 12);
    // Leftovers of an earlier run of this process id, and of another process.
    auto ownTemporary = [&](const char* map) { return temporaryMapPath(folder.file(map)).substr(folder.dir().size()); };
    const std::string leftovers[] = {"Clouds (1080 km).map", ownTemporary("Clouds (1080 km).map"),
                                     ownTemporary("Clouds (0 km).map"), ownTemporary("Clouds (144 km).map"),
                                     "Clouds (0 km).map.1.tmp"};
    for (const std::string& leftover : leftovers) {
        for (std::size_t cut :
             {std::size_t{0}, std::size_t{1}, std::size_t{12}, std::size_t{400}, whole.size() - 12, whole.size() - 1}) {
            SCOPED_TRACE(leftover + " cut at " + std::to_string(cut));
            platform::deleteFile(folder.file("Clouds (1080 km).map").c_str());
            folder.write(leftover, whole.substr(0, cut));
            ASSERT_TRUE(makeCloudMap(folder.dir(), "Photographic (1080 km)", kNow));
            EXPECT_EQ(trailerOf("Clouds (1080 km).map").width, 40);
            EXPECT_EQ(folder.read("Clouds (1080 km).map").size(), whole.size());
            for (const char* map : {"Clouds (1080 km).map", "Clouds (0 km).map", "Clouds (144 km).map"})
                EXPECT_TRUE(isCompleteMapFile(folder.file(map).c_str())) << map;
            EXPECT_FALSE(exists(ownTemporary("Clouds (0 km).map").c_str()));
            EXPECT_FALSE(exists(ownTemporary("Clouds (144 km).map").c_str()));
            platform::deleteFile(folder.file(leftover).c_str());
        }
    }
}

// A cloud map is as large as the day map it serves: a small map named
// "(1 km)" gets a small cloud map (not 43200 x 21600), a cloud map of
// another size is made again, and a name without its map makes nothing.
TEST_F(CloudMap, TheDayMapGivesTheSizeNotItsName) {
    folder.write("Clouds.int", standardComposite().gif());
    writeDayMap("Photographic (1 km)", 60, 30);
    ASSERT_TRUE(makeCloudMap(folder.dir(), "Photographic (1 km)", kNow));
    EXPECT_EQ(trailerOf("Clouds (1 km).map").width, 60);
    EXPECT_EQ(trailerOf("Clouds (1 km).map").height, 30);

    writeDayMap("Photographic (1 km)", 40, 20);
    ASSERT_TRUE(makeCloudMap(folder.dir(), "Photographic (1 km)", kNow));
    EXPECT_EQ(trailerOf("Clouds (1 km).map").width, 40);

    EXPECT_FALSE(makeCloudMap(folder.dir(), "Photographic (2 km)", kNow));
    EXPECT_FALSE(exists("Clouds (2 km).map"));
    EXPECT_FALSE(makeCloudMap(folder.dir(), "../Photographic (1 km)", kNow));
}
