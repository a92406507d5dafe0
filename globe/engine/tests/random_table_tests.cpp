/*
 * Checks that buildRandomTable shuffles the evenly spaced steps from 0 to 1 without losing one and
 * gives the same order on each run, and that drawRandom walks the table in a circle. The table and
 * its cursor are globals shared by the tests, so each test rebuilds the table first.
 */
#include "globe/engine/random_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

TEST(RandomTable, IsAPermutationOfTheSteps) {
    buildRandomTable(-1);
    std::vector<double> sorted(randomTable, randomTable + kRandomTableSize);
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < kRandomTableSize; ++i) EXPECT_DOUBLE_EQ(sorted[i], i * (1.0 / 4095)) << i;
}

TEST(RandomTable, IsTheSameAtEveryStart) {
    // The first swaps come from the default-seeded generator's first draws:
    // 41 and 18467 give indices 5 and 2307.
    buildRandomTable(1);
    EXPECT_DOUBLE_EQ(randomTable[5], 2307 * (1.0 / 4095));
    EXPECT_DOUBLE_EQ(randomTable[2307], 5 * (1.0 / 4095));
    EXPECT_DOUBLE_EQ(randomTable[6], 6 * (1.0 / 4095));

    buildRandomTable(-1);
    std::vector<double> first(randomTable, randomTable + kRandomTableSize);
    buildRandomTable(4096);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), randomTable));
    int unmoved = 0;
    for (int i = 0; i < kRandomTableSize; ++i) unmoved += randomTable[i] == i * (1.0 / 4095);
    EXPECT_LT(unmoved, kRandomTableSize / 4) << "4096 swaps move most entries";
}

TEST(RandomTable, DrawingAdvancesAndWrapsTheCursor) {
    buildRandomTable(0);
    // Build 0 makes no swaps, so entry i holds i / 4095 and the draws show which slots were read:
    // 4094, 4095, then 0.
    randomCursor = 4094;
    EXPECT_DOUBLE_EQ(drawRandom(), 4094 * (1.0 / 4095));
    EXPECT_DOUBLE_EQ(drawRandom(), 1.0);
    EXPECT_EQ(randomCursor.load(), 0);
    EXPECT_DOUBLE_EQ(drawRandom(), 0.0);
    EXPECT_EQ(randomCursor.load(), 1);
    // Leaves the shared cursor at the start for whatever draws next.
    randomCursor = 0;
}
