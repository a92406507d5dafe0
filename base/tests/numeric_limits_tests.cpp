/*
 * Checks the saturating conversion, its one-comparison form for low bytes, and the file position
 * check at the edges of their ranges. The low-byte form is not given expected values of its own
 * but is held against the plain conversion.
 */
#include "base/numeric_limits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

TEST(TruncateSaturated, TruncatesTowardZeroAndSaturatesInsideThirtyBits) {
    const double inf = std::numeric_limits<double>::infinity();
    // The last case, 1073741823.5, lies just below 2^30, so it must be truncated and not
    // saturated.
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

TEST(TruncatedLowByte, IsTheLowByteOfTheSaturatedTruncation) {
    const double inf = std::numeric_limits<double>::infinity();
    const double limit = 1 << 30;
    // These include values outside 32 bits, such as 4e9, where a plain cast would be undefined.
    std::vector<double> values = {0.0, -0.0, inf,          -inf,          std::nan(""), -std::nan(""), 1e300, -1e300,
                                  4e9, -4e9, 2147483647.0, -2147483648.0, 2147483648.0, 1.5e9,         -1.5e9};
    // Each edge, the doubles either side of it and half a step away.
    for (double edge : {limit, -limit, 255.0, 256.0, -255.0, -256.0, 0.0, 1.0, -1.0})
        for (double near : {edge, std::nextafter(edge, inf), std::nextafter(edge, -inf), edge + 0.5, edge - 0.5})
            values.push_back(near);
    // Every quarter step through the range the pixel pipeline meets.
    for (int quarter = -4 * 2000; quarter <= 4 * 2000; ++quarter) values.push_back(quarter / 4.0);
    // For instance 256.5 truncates to 256 and gives 0, while -1.5 truncates to -1 and gives 255.
    for (double value : values) EXPECT_EQ(truncatedLowByte(value), truncateSaturated(value) & 0xFF) << value;
}

TEST(FitsFilePositions, EndsAtTheLargestSignedThirtyTwoBitPosition) {
    EXPECT_TRUE(fitsFilePositions(0, INT32_MAX));
    // The length that just fits from byte 0 ends one byte too far from byte 1.
    EXPECT_FALSE(fitsFilePositions(1, INT32_MAX));
    EXPECT_TRUE(fitsFilePositions(54, INT32_MAX - 54));
    EXPECT_FALSE(fitsFilePositions(-1, 10));
    EXPECT_FALSE(fitsFilePositions(10, -1));
    // The check subtracts the start from the limit, so even the largest length is compared without
    // a sum that could overflow.
    EXPECT_FALSE(fitsFilePositions(0, INT64_MAX)) << "no overflow in the check itself";
}
