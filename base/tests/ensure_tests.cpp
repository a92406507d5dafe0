/*
 * Checks that ENSURE evaluates its condition once and, when it is false, aborts with the
 * condition's text.
 */
#include "base/ensure.h"

#include <gtest/gtest.h>

TEST(Ensure, StopsTheProgramWhereTheFaultIsInEveryBuild) {
    int evaluated = 0;
    ENSURE(++evaluated == 1);
    EXPECT_EQ(evaluated, 1) << "the condition runs once, also in release builds";
    EXPECT_DEATH(ENSURE(evaluated == 2), "ENSURE failed: evaluated == 2");
}
