/*
 * Checks the little-endian loads and stores, and the bounds checks of ByteReader with its lasting
 * failure mark.
 */
#include "base/byte_order.h"

#include <gtest/gtest.h>

TEST(ByteOrder, FieldsAreLittleEndianWhateverTheHost) {
    std::uint8_t bytes[8] = {};
    storeLe32(bytes + 1, 0x80A0B0C1u);
    // The surplus 1 above the low 16 bits would land in byte 7 if it were stored, which is why
    // that byte is expected to be 0 below.
    storeLe16(bytes + 5, 0x1BEEF);  // bits above 16 are not stored
    EXPECT_EQ(bytes[1], 0xC1);
    EXPECT_EQ(bytes[4], 0x80);
    EXPECT_EQ(loadLe16(bytes + 5), 0xBEEF);
    EXPECT_EQ(bytes[7], 0);
    EXPECT_EQ(loadLe32(bytes + 1), 0x80A0B0C1u);
    EXPECT_EQ(loadLeInt32(bytes + 1), static_cast<std::int32_t>(0x80A0B0C1u)) << "the high bit is the sign";
    EXPECT_EQ(loadLe16(bytes + 1), 0xB0C1);
}

TEST(ByteReader, ReadsPastTheEndGiveZeroAndFailOnce) {
    const std::uint8_t bytes[] = {1, 0, 0, 0, 2, 0};
    ByteReader reader(bytes, sizeof bytes);
    EXPECT_EQ(reader.le32(0), 1u);
    EXPECT_EQ(reader.le16(4), 2u);
    EXPECT_TRUE(reader.ok());
    // Four bytes from offset 3 end at 7, and the buffer holds 6.
    EXPECT_EQ(reader.le32(3), 0u) << "runs one byte past the end";
    EXPECT_FALSE(reader.ok());
    EXPECT_EQ(reader.le16(4), 2u) << "later reads inside still work";
    EXPECT_FALSE(reader.ok()) << "the failure is kept";
}

TEST(ByteReader, OffsetsNearTheTopOfTheRangeCannotWrapAround) {
    const std::uint8_t bytes[8] = {};
    ByteReader reader(bytes, sizeof bytes);
    // Adding offset and length would wrap here: SIZE_MAX - 1 + 4 comes to 2, which looks like it
    // lies inside. The reader subtracts from its size instead.
    EXPECT_FALSE(reader.has(SIZE_MAX - 1, 4));
    EXPECT_FALSE(reader.has(4, SIZE_MAX));
    // An empty range at the very end counts as inside.
    EXPECT_TRUE(reader.has(8, 0));
    EXPECT_EQ(reader.byte(SIZE_MAX), 0);
    struct Pair {
        std::uint32_t a, b;
    } pair{};
    EXPECT_FALSE(reader.record(1, pair));
    EXPECT_FALSE(reader.ok());
}
