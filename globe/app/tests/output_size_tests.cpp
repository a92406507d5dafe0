/*
 * Runs chooseOutputSize over a table of settings and checks the width and height it writes through
 * its last two arguments.
 */
#include <gtest/gtest.h>

#include "globe/app/app_state.h"

TEST(OutputSize, VirtualScreenOnlyWithMultiMonAndAReportedSize) {
    struct Case {
        std::int32_t multiMon;
        int virtualWidth, virtualHeight;
        std::int32_t width, height;
    } cases[] = {
        {1, 3840, 1080, 3840, 1080}, {0, 3840, 1080, 1920, 1080},
        {2, 3840, 1080, 1920, 1080},  // only exactly 1 means "whole virtual screen"
        {1, 0, 1080, 1920, 1080},    {1, 3840, 0, 1920, 1080},
    };
    for (const Case& c : cases) {
        // Zeroed so that an output left unwritten fails; 1920 by 1080 is the fallback, expected
        // also when either virtual dimension is 0.
        std::int32_t width = 0, height = 0;
        chooseOutputSize(c.multiMon, c.virtualWidth, c.virtualHeight, 1920, 1080, &width, &height);
        EXPECT_EQ(width, c.width) << c.multiMon << " " << c.virtualWidth << "x" << c.virtualHeight;
        EXPECT_EQ(height, c.height);
    }
}
