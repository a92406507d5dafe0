/*
 * Checks that chunks in a package are found by group and sequence number, and that a damaged
 * payload size is turned down, using small packages built in memory and written to a temporary
 * folder.
 */
#include "globe/engine/map_package.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "testing/map_package_builder.h"
#include "testing/temp_folder.h"

using testing_support::PackageBuilder;
using testing_support::TempFolder;

namespace {

TEST(MapPackage, FindChunkWalksTheHeaders) {
    TempFolder folder;
    std::vector<std::uint8_t> three = {1, 2, 3};
    folder.write(
        "p.ocd",
        PackageBuilder().tile(1, TILE_PNG, 1, three).information(1, 540, 540).tile(1, TILE_PNG, 2, three).bytes());
    BufferedFile package;
    ASSERT_EQ(package.openFile(folder.file("p.ocd").c_str(), false, 2048), 0);
    EXPECT_EQ(findChunk(package, 1, kAnySequence), 0);
    // Offsets count from the start of the file: the first tile takes 15 bytes, 3 of them payload,
    // and the information chunk 24, so the second tile starts at 39.
    EXPECT_EQ(findChunk(package, kInformationGroup, kAnySequence), 15);
    EXPECT_EQ(findChunk(package, 1, 2), 15 + 24);
    EXPECT_EQ(findChunk(package, 1, 3), -1);
    EXPECT_EQ(findChunk(package, 2, kAnySequence), -1);
}

TEST(MapPackage, AHugeClaimedPayloadIsRefusedBeforeAllocating) {
    TempFolder folder;
    std::string bytes = PackageBuilder().tile(1, TILE_PNG, 1, {1}).bytes();
    std::uint32_t huge = 0xFFFFFFF0u;
    std::memcpy(bytes.data() + 8, &huge, 4);
    folder.write("p.ocd", bytes);
    BufferedFile package;
    ASSERT_EQ(package.openFile(folder.file("p.ocd").c_str(), false, 2048), 0);
    platform::Image tile;
    EXPECT_EQ(decodeTile(package, 1, 1, &tile), TILE_NO_MEMORY);
    // The search for tile 2 must step over the same oversized chunk and end as not found.
    EXPECT_EQ(decodeTile(package, 1, 2, &tile), TILE_NOT_FOUND);
}

}  // namespace
