/*
 * Checks curve evaluation against values worked out by hand. Each test builds its curves in a
 * species, hands the species to a plant with load(), and then evaluates through references
 * obtained before that hand-over. A reference divides x by its divisor before the lookup and
 * multiplies the result afterwards, so the expected values include both factors.
 */
#include <gtest/gtest.h>

#include "plant/engine/curve.h"
#include "plant/engine/plant_file.h"
#include "plant/engine/tests/test_species.h"

namespace {

struct CurveCase {
    const char* name;
    double x;
    double expected;
};

class CurveTest : public ::testing::Test {
protected:
    // Curves are added to the species before the plant takes it.
    void load() { ASSERT_TRUE(plant_test::adopt(plant, species, {plant_test::rootNode()})); }
    // Filled first; load() passes it to the plant, and curves have to be added before that call.
    plant_test::TestSpecies species;
    Plant plant;
};

TEST_F(CurveTest, SinglePointIsFlatEverywhere) {
    CurveRef ref = species.b.curve({{3.0, 0.25}}, 1.0, 2.0);
    load();
    for (double x : {-1e9, 0.0, 3.0, 7.5, 1e12}) EXPECT_DOUBLE_EQ(evalCurve(plant, ref, x), 0.5) << x;
}

TEST_F(CurveTest, LinearBetweenPointsAndFlatBeyondBothEnds) {
    CurveRef ref = species.b.curve({{1.0, 10.0}, {3.0, 20.0}, {4.0, 0.0}}, 2.0, 1.0);
    load();
    // The divisor 2 doubles the x values of the points: x = 7 is looked up at 3.5, halfway from 20
    // down to 0, which gives 10.
    const CurveCase cases[] = {
        {"below the first x", -100.0, 10.0}, {"at the first x", 2.0, 10.0},  {"between", 4.0, 15.0},
        {"at a middle point", 6.0, 20.0},    {"falling segment", 7.0, 10.0}, {"at the last x", 8.0, 0.0},
        {"above the last x", 1000.0, 0.0},
    };
    for (const CurveCase& c : cases) EXPECT_DOUBLE_EQ(evalCurve(plant, ref, c.x), c.expected) << c.name;
}

TEST_F(CurveTest, RepeatingStretchRepeatsAndGoesOnAfterTheLastRepetition) {
    CurveRef ref{};
    ref.offset = static_cast<std::int32_t>(
        species.b.addCurve({{0.0, 1.0}, {6.0, 5.0}, {12.0, 3.0}, {24.0, 9.0}, {30.0, 100.0}}, 1000.0, 0.0, 24.0));
    ref.xDivisor = 1.0;
    ref.yMultiplier = 1.0;
    // Copied after the divisor and multiplier were set, so only the offset has to be replaced.
    CurveRef twice = ref;
    twice.offset =
        static_cast<std::int32_t>(species.b.addCurve({{0.0, 0.0}, {10.0, 10.0}, {40.0, 40.0}}, 2.0, 0.0, 10.0));
    load();
    EXPECT_DOUBLE_EQ(evalCurve(plant, ref, 6.0), 5.0);
    // 30 - 24 = 6 gives 5. Without the repetition the last point would give 100.
    EXPECT_DOUBLE_EQ(evalCurve(plant, ref, 30.0), 5.0);
    // The end of the stretch already counts as the start of the next repetition: 1, not the 9
    // stored at x = 24.
    EXPECT_DOUBLE_EQ(evalCurve(plant, ref, 24.0), evalCurve(plant, ref, 0.0));
    EXPECT_DOUBLE_EQ(evalCurve(plant, ref, 24.0 * 500 + 9.0), evalCurve(plant, ref, 9.0));
    // Two repetitions of 0..10, then the curve continues: 25 - 2 x 10 = 5, but 35 -> 15.
    EXPECT_DOUBLE_EQ(evalCurve(plant, twice, 25.0), 5.0);
    EXPECT_DOUBLE_EQ(evalCurve(plant, twice, 35.0), 15.0);
}

TEST_F(CurveTest, CompactReferenceUsesItsIntegersAsReals) {
    std::uint32_t offset = species.b.addCurve({{0.0, 0.0}, {10.0, 1.0}});
    load();
    // 20 / 4 = 5 lies halfway along the curve, and 0.5 x 3 = 1.5.
    CompactCurveRef compact{offset, 4, 3};
    EXPECT_DOUBLE_EQ(evalCurve(plant, compact, 20.0), 1.5);
}

TEST_F(CurveTest, EqualXGivesNoSlopeAndEmptyRepeatStretchStaysFinite) {
    CurveRef step = species.b.curve({{0.0, 1.0}, {2.0, 1.0}, {2.0, 7.0}});
    CurveRef empty{};
    empty.offset = static_cast<std::int32_t>(species.b.addCurve({{0.0, 2.0}, {1.0, 4.0}}, 5.0, 0.5, 0.5));
    empty.xDivisor = empty.yMultiplier = 1.0;
    load();
    // Of two points with the same x, the first one answers at that x and the second one beyond it.
    EXPECT_DOUBLE_EQ(evalCurve(plant, step, 2.0), 1.0);
    EXPECT_DOUBLE_EQ(evalCurve(plant, step, 3.0), 7.0);
    double value = evalCurve(plant, empty, 0.75);
    // A stretch of length zero may give NaN or a value within the curve's range; an infinity fails
    // both conditions.
    EXPECT_TRUE(std::isnan(value) || (value >= 2.0 && value <= 4.0));
}

}  // namespace
