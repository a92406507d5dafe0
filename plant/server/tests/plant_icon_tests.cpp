/*
 * Builds small icon files in memory and checks which image findIconImage picks from them and which
 * damaged directories it refuses. The expected offset and size are read straight from the
 * directory bytes, so the finder is compared with the file and not with its own arithmetic. A last
 * test, built when SHIPPED_PLANT_DIR is defined, runs the finder over the start of real plant
 * files.
 */
#include "plant/server/plant_icon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "base/ico_format.h"
#include "plant/engine/plant_file.h"
#include "platform/file.h"

namespace {

IconImage image(int size, std::uint16_t bitCount) {
    IconImage i;
    i.size = size;
    i.bitCount = bitCount;
    // Only an 8 bit image gets a palette, 256 entries of 4 bytes; at 32 bits it stays empty.
    if (bitCount == 8) i.palette.assign(256 * 4, 0);
    i.colourRows.assign(static_cast<std::size_t>(iconRowBytes(size, bitCount)) * size, 0x40);
    i.maskRows.assign(static_cast<std::size_t>(iconRowBytes(size, 1)) * size, 0);
    return i;
}

// Where the directory of an icon file says its image `index` is.
IconImageSpan entry(const std::vector<std::uint8_t>& file, int index) {
    // Entries of 16 bytes follow a 6 byte header, so index 2 starts at byte 38, its size at 46 and
    // its offset at 50.
    const std::uint8_t* e = file.data() + 6 + 16 * index;
    return IconImageSpan{loadLe32(e + 12), loadLe32(e + 8)};
}

}  // namespace

TEST(PlantIcon, TakesTheDeepestImageOfTheWantedSizeElseTheWidest) {
    // 16 (32 bits), 32 (8 bits), 32 (32 bits), 48 (8 bits)
    const std::vector<std::uint8_t> file = icoFileBytes({image(16, 32), image(32, 8), image(32, 32), image(48, 8)});
    ASSERT_FALSE(file.empty());
    // Sizes 24 and 64 match no image, so both get the 48 pixel one, even where that is smaller
    // than wanted.
    struct Case {
        std::int32_t wanted;
        int index;
    } cases[] = {{32, 2}, {16, 0}, {48, 3}, {24, 3}, {64, 3}};
    for (const Case& c : cases) {
        IconImageSpan span{};
        ASSERT_TRUE(findIconImage(file.data(), file.size(), c.wanted, &span)) << c.wanted;
        EXPECT_EQ(span.offset, entry(file, c.index).offset) << c.wanted;
        EXPECT_EQ(span.size, entry(file, c.index).size) << c.wanted;
    }
}

TEST(PlantIcon, RefusesADirectoryThatLeadsOutsideTheBytes) {
    // The 32 pixel image asked for is the second entry, yet a bad size in the first one must also
    // refuse the file.
    const std::vector<std::uint8_t> good = icoFileBytes({image(16, 8), image(32, 8)});
    ASSERT_FALSE(good.empty());
    struct Case {
        const char* what;
        void (*damage)(std::vector<std::uint8_t>&);
        std::size_t shortenBy;  // bytes left off the end
    } cases[] = {
        {"reserved word set", [](auto& f) { storeLe16(f.data(), 1); }, 0},
        {"a cursor, not an icon", [](auto& f) { storeLe16(f.data() + 2, 2); }, 0},
        {"no image", [](auto& f) { storeLe16(f.data() + 4, 0); }, 0},
        {"more entries than bytes", [](auto& f) { storeLe16(f.data() + 4, 200); }, 0},
        {"an image beyond the end", [](auto& f) { storeLe32(f.data() + 6 + 16 + 12, 0xFFFFFF00u); }, 0},
        {"an image running past the end", [](auto& f) { storeLe32(f.data() + 6 + 16 + 8, 0x7FFFFFFFu); }, 0},
        {"an image too small to be one", [](auto& f) { storeLe32(f.data() + 6 + 8, 12); }, 0},
        {"the file cut in its last image", [](auto&) {}, 10},
        {"only part of the directory", [](auto& f) { f.resize(20); }, 0},
        {"no directory", [](auto& f) { f.resize(4); }, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> file = good;
        c.damage(file);
        IconImageSpan span{};
        // Only the length passed on is shortened; the vector keeps its bytes.
        EXPECT_FALSE(findIconImage(file.data(), file.size() - c.shortenBy, 32, &span)) << c.what;
    }
    IconImageSpan span{};
    EXPECT_FALSE(findIconImage(nullptr, 0, 32, &span));
}

#ifdef SHIPPED_PLANT_DIR
TEST(PlantIcon, TheShippedPlantsCarryA32PixelIconInTheirFirstBytes) {
    for (const char* name : {"ROVUZ10E.PLT", "GERANIUM.PLT", "ECHEVERI.PLT"}) {
        std::vector<std::uint8_t> file;
        ASSERT_TRUE(platform::readWholeFile((std::string(SHIPPED_PLANT_DIR) + "/" + name).c_str(), 1 << 24, &file))
            << name;
        // The finder is told of kPlantIconBytes bytes, not of the whole file, so a shorter file
        // must stop here.
        ASSERT_GE(file.size(), kPlantIconBytes);
        IconImageSpan span{};
        ASSERT_TRUE(findIconImage(file.data(), kPlantIconBytes, 32, &span)) << name;
        // The width follows the 4 byte size field that opens a bitmap header.
        EXPECT_EQ(loadLe32(file.data() + span.offset + 4), 32u) << name << ": a 32 pixel wide image";
    }
}
#endif
