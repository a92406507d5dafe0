#include "base/numeric_limits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(TruncateSaturated, TruncatesTowardZeroAndSaturatesInsideThirtyBits) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        std::int32_t expected;
    } cases[] = {
        {2.99, 2},      {-2.99, -2},        {0.0, 0},          {1e300, 1 << 30},           {-1e300, -(1 << 30)},
        {inf, 1 << 30}, {-inf, -(1 << 30)}, {std::nan(""), 0}, {1073741823.5, 1073741823},
    };
    for (const auto& c : cases) EXPECT_EQ(truncateSaturated(c.value), c.expected) << c.value;
    EXPECT_GT(std::int64_t{truncateSaturated(1e300)} * 2, std::int64_t{0});
}

TEST(FitsFilePositions, EndsAtTheLargestSignedThirtyTwoBitPosition) {
    EXPECT_TRUE(fitsFilePositions(0, INT32_MAX));
    EXPECT_FALSE(fitsFilePositions(1, INT32_MAX));
    EXPECT_TRUE(fitsFilePositions(54, INT32_MAX - 54));
    EXPECT_FALSE(fitsFilePositions(-1, 10));
    EXPECT_FALSE(fitsFilePositions(10, -1));
    EXPECT_FALSE(fitsFilePositions(0, INT64_MAX)) << "no overflow in the check itself";
}
