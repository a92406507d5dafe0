#include "globe/clouds/cloud_generate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "globe/clouds/status_line.h"
#include "globe/engine/map_file.h"
#include "globe/engine/random_table.h"
#include "platform/file.h"
#include "testing/temp_folder.h"

namespace {

std::string cloudMap(std::int32_t width, std::int32_t height, const std::vector<std::uint8_t>& pixels) {
    std::string bytes(pixels.begin(), pixels.end());
    MapTrailer trailer{3, width, height};
    bytes.append(reinterpret_cast<const char*>(&trailer), sizeof trailer);
    return bytes;
}

constexpr std::int64_t kNow = 1800000000;

class GenerateTest : public ::testing::Test {
protected:
    void SetUp() override { buildRandomTable(-1); }
    bool exists(const std::string& name) { return platform::fileExists(folder.file(name).c_str()); }
    testing_support::TempFolder folder;
};

TEST_F(GenerateTest, TenKilometresGivesTheFullSizeMap) {
    folder.write("Clouds (0 km).map", cloudMap(36, 18, std::vector<std::uint8_t>(36 * 18, 0)));
    // An older map of that resolution is replaced.
    folder.write("Clouds (10 km).map", "old");
    ASSERT_EQ(generateCloudMap(folder.dir(), 10, nominalCloudMapSize(10), kNow), GENERATE_OK);
    EXPECT_EQ(latestStatusText(), "Update complete");
    EXPECT_EQ(latestStatusProgress(), -1);
    std::string map = folder.read("Clouds (10 km).map");
    ASSERT_EQ(map.size(), 4320u * 2160 + 12);
    MapTrailer t;
    ASSERT_TRUE(readMapTrailer(folder.file("Clouds (10 km).map").c_str(), &t));
    EXPECT_EQ(t.mapType, 3);
    EXPECT_EQ(t.width, 4320);
    EXPECT_EQ(t.height, 2160);
    EXPECT_EQ(map.find_first_not_of('\0'), 4320u * 2160);  // clear sky stays clear
    EXPECT_TRUE(platform::listFolder(folder.dir().c_str(), "*.tmp").empty());
}

// The size comes from the day map the cloud map serves, never from its
// name: "1 km" on a small map makes a small cloud map, not one of 43200 x
// 21600; a size no map file can have is refused before anything is written.
TEST_F(GenerateTest, TheCallerGivesTheSizeWhateverTheResolutionSays) {
    folder.write("Clouds (0 km).map", cloudMap(40, 20, std::vector<std::uint8_t>(40 * 20, 200)));
    struct Case {
        int N;
        CloudMapSize size;
        int result;
    } cases[] = {
        {1, {40, 20}, GENERATE_OK},
        {10, {1080, 540}, GENERATE_OK},
        {1, {0, 20}, GENERATE_TEMP_OPEN},
        {1, {50000, 50000}, GENERATE_TEMP_OPEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.N) + " km at " + std::to_string(c.size.width) + " x " +
                     std::to_string(c.size.height));
        const std::string name = "Clouds (" + std::to_string(c.N) + " km).map";
        platform::deleteFile(folder.file(name).c_str());
        EXPECT_EQ(generateCloudMap(folder.dir(), c.N, c.size, kNow), c.result);
        MapTrailer t{};
        EXPECT_EQ(readMapTrailer(folder.file(name).c_str(), &t), c.result == GENERATE_OK);
        if (c.result == GENERATE_OK) {
            EXPECT_EQ(t.width, c.size.width);
            EXPECT_EQ(t.height, c.size.height);
        }
    }
    EXPECT_EQ(nominalCloudMapSize(10).width, 4320);
    EXPECT_EQ(nominalCloudMapSize(10).height, 2160);
}

TEST_F(GenerateTest, CloudsStayWithinTheirSourceRowsNeighbourhood) {
    // 40 x 20 source, one output pixel per source pixel at 1080 km: rows 0..5
    // dense, the rest clear. An output row sees source rows src - 1 .. src + 1.
    std::vector<std::uint8_t> pixels(40 * 20, 0);
    for (int i = 0; i < 40 * 6; ++i) pixels[i] = 255;
    folder.write("Clouds (0 km).map", cloudMap(40, 20, pixels));
    ASSERT_EQ(generateCloudMap(folder.dir(), 1080, nominalCloudMapSize(1080), kNow), GENERATE_OK);
    std::string map = folder.read("Clouds (1080 km).map");
    ASSERT_EQ(map.size(), 40u * 20 + 12);
    auto rowSum = [&](int row) {
        int sum = 0;
        for (int col = 0; col < 40; ++col) sum += static_cast<std::uint8_t>(map[row * 40 + col]);
        return sum;
    };
    for (int row = 2; row <= 5; ++row) EXPECT_GT(rowSum(row), 40 * 100) << row;
    for (int row = 8; row < 20; ++row) EXPECT_EQ(rowSum(row), 0) << row;
}

TEST_F(GenerateTest, FailuresLeaveNoTemporaryFileAndKeepTheOldMap) {
    struct Case {
        const char* name;
        std::string source;  // empty: no source file
        int N;
        int result;
    } cases[] = {
        {"no source", "", 20, GENERATE_SOURCE_OPEN},
        {"source shorter than a trailer", "12345", 20, GENERATE_SOURCE_TRAILER},
        {"zero width", cloudMap(0, 5, {}), 20, GENERATE_SOURCE_TRAILER},
        {"negative height", cloudMap(5, -1, {}), 20, GENERATE_SOURCE_TRAILER},
        {"width beyond any memory", cloudMap(2000000000, 1, {}), 20, GENERATE_NO_MEMORY},
        {"resolution 0", cloudMap(2, 1, {1, 2}), 0, GENERATE_TEMP_OPEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(folder.file("Clouds (0 km).map"));
        if (!c.source.empty()) folder.write("Clouds (0 km).map", c.source);
        folder.write("Clouds (20 km).map", "previous");
        EXPECT_EQ(generateCloudMap(folder.dir(), c.N, nominalCloudMapSize(c.N), kNow), c.result);
        EXPECT_EQ(latestStatusText(), "Update failed");
        EXPECT_EQ(latestStatusProgress(), -1);
        EXPECT_TRUE(platform::listFolder(folder.dir().c_str(), "*.tmp").empty());
        EXPECT_EQ(folder.read("Clouds (20 km).map"), "previous");
    }
    // The temporary name taken by a folder: it cannot be created.
    folder.write("Clouds (0 km).map", cloudMap(2, 1, {1, 2}));
    std::filesystem::create_directory(temporaryMapPath(folder.file("Clouds (20 km).map")));
    EXPECT_EQ(generateCloudMap(folder.dir(), 20, nominalCloudMapSize(20), kNow), GENERATE_TEMP_OPEN);
    EXPECT_EQ(folder.read("Clouds (20 km).map"), "previous");
}

TEST_F(GenerateTest, ParticleRowsFollowDensityAndNeighbours) {
    // One row: a dense pixel between dense neighbours, an isolated dense
    // pixel, clear pixels and a faint one; then a second row to read past.
    std::vector<std::uint8_t> row = {255, 255, 255, 0, 255, 0, 0, 10};
    folder.write("src.map", std::string(row.begin(), row.end()));
    BufferedFile source;
    ASSERT_EQ(source.openFile(folder.file("src.map").c_str(), false, 128), 0);
    const std::int32_t Ws = static_cast<std::int32_t>(row.size());
    std::vector<CloudParticle> cells(3 * Ws * kParticlesPerCell, CloudParticle{9, 9, 9, 9});
    std::vector<std::uint8_t> rowBuffer(Ws + 2);
    ParticleWindow window;
    window.sourceWidth = Ws;
    window.scale = 3.0;
    window.cells = cells.data();
    window.row = rowBuffer.data();
    window.source = &source;

    randomCursor = 100;
    const double first = randomTable[100];
    ASSERT_EQ(buildParticleRow(window, 1, 0), 0);
    auto count = [&](const CloudParticle* cell) {
        int n = 0;
        while (n < kParticlesPerCell && cell[n].radius != 0) ++n;
        return n;
    };
    // Column 0 comes first: its first value drawn is the one at the cursor,
    // which the branch test only looked at. 26 particles draw 78 values.
    EXPECT_FLOAT_EQ(window.cell(1, 0)[0].dx, static_cast<float>(first * 3.0));
    EXPECT_FLOAT_EQ(window.cell(1, 1)[0].dx, static_cast<float>(randomTable[178] * 3.0));
    // Column 1: dense, both neighbours above 128.
    const CloudParticle* dense = window.cell(1, 1);
    EXPECT_EQ(count(dense), 26);
    float largest = 0;
    for (int k = 0; k < 26; ++k) {
        EXPECT_EQ(dense[k].density, 1.0f);
        EXPECT_LE(dense[k].radius, 1.4f * 3.0f);
        EXPECT_GE(dense[k].dx, 0.0f);
        EXPECT_LE(dense[k].dx, 3.0f);
        largest = std::max(largest, dense[k].radius);
    }
    EXPECT_GT(largest, 3.0f);
    // Column 0 wraps: its left neighbour is the last pixel (10), so 1.0 x scale.
    for (int k = 0; k < count(window.cell(1, 0)); ++k) EXPECT_LE(window.cell(1, 0)[k].radius, 3.0f);
    EXPECT_EQ(count(window.cell(1, 0)), 26);
    // Clear pixels hold no particles.
    EXPECT_EQ(count(window.cell(1, 3)), 0);
    EXPECT_EQ(count(window.cell(1, 5)), 0);
    // The faint pixel: thin cloud of 5..12 small faint puffs, or a few dense ones.
    const CloudParticle* faint = window.cell(1, 7);
    EXPECT_LE(count(faint), 12);
    for (int k = 0; k < count(faint); ++k) EXPECT_LE(faint[k].density, 10 / 255.0f + 1e-6f);
    // Other slots untouched.
    EXPECT_EQ(window.cell(0, 0)[0].radius, 9.0f);
    EXPECT_EQ(window.cell(2, 0)[0].radius, 9.0f);

    // Past the end: 8, the slot keeps what it held.
    CloudParticle kept = window.cell(1, 1)[0];
    EXPECT_EQ(buildParticleRow(window, 1, 1), 8);
    EXPECT_EQ(window.cell(1, 1)[0].dx, kept.dx);
}

TEST_F(GenerateTest, DenseCellDrawsThreeValuesPerParticle) {
    // A one-pixel row of 255: its own neighbours (wrapped) are 255 too.
    folder.write("one.map", std::string(1, '\xFF'));
    BufferedFile source;
    ASSERT_EQ(source.openFile(folder.file("one.map").c_str(), false, 128), 0);
    std::vector<CloudParticle> cells(3 * kParticlesPerCell);
    std::vector<std::uint8_t> rowBuffer(3);
    ParticleWindow window{1, 2.0, cells.data(), rowBuffer.data(), &source};
    randomCursor = 4090;
    ASSERT_EQ(buildParticleRow(window, 0, 0), 0);
    EXPECT_EQ(randomCursor.load(), (4090 + 26 * 3) % 4096);
    EXPECT_EQ(cells[26].radius, 0.0f);
    EXPECT_FLOAT_EQ(cells[0].radius, static_cast<float>(randomTable[4092] * 2.0 * 1.4));
    EXPECT_FLOAT_EQ(cells[1].dy, static_cast<float>(randomTable[(4094)] * 2.0));
}

}  // namespace
