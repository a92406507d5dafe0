#include "platform/crt_random.h"

#include <gtest/gtest.h>

#include <cstdlib>

using platform::CrtRandom;

// The first values of the Windows C library's rand() after srand(1) and srand(12345).
TEST(CrtRandom, ProducesTheWindowsSequence) {
    CrtRandom fromDefault;
    for (int expected : {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358}) EXPECT_EQ(fromDefault.next(), expected);
    CrtRandom seeded(12345);
    for (int expected : {7584, 19164, 25795}) EXPECT_EQ(seeded.next(), expected);
}

#ifdef _WIN32
// On Windows the real library must agree with our generator.
TEST(CrtRandom, AgreesWithTheSystemLibrary) {
    CrtRandom ours(777);
    std::srand(777);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(ours.next(), std::rand()) << "draw " << i;
}
#endif
