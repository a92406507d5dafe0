/*
 * Checks the engine's random helpers and day count, then steps whole plants and reads them back. A
 * test adjusts the species or the node list, calls load to turn both into plant data, runs
 * simulateSteps and looks at the header, the nodes or the raw record bytes. Species changes come
 * before load, because the plant is built from the bytes the builder yields at that moment. The
 * curves are largely flat, so expected values can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include "plant/engine/plant_random.h"
#include "plant/engine/plant_validate.h"
#include "plant/engine/simulation.h"
#include "plant/engine/skeleton.h"
#include "plant/engine/tests/test_species.h"

namespace {

using plant_test::childNode;
using plant_test::rootNode;

// Noon is the default hour so that a daylight saving shift, which mktime settles itself because
// tm_isdst is -1, cannot push the result into a neighbouring day.
std::int32_t localTime(int year, int month, int day, int hour = 12) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_isdst = -1;
    return static_cast<std::int32_t>(std::mktime(&t));
}

// Takes one record more than nodeCount, so the slot after the last node is compared too; the
// explicit length keeps zero bytes in the string.
std::string nodeBytes(const Plant& plant) {
    const auto* first = reinterpret_cast<const char*>(&plant.node(0));
    return std::string(first, static_cast<std::size_t>(plant.header().nodeCount + 1) * plant.nodeStride());
}

TEST(PlantRandomTest, DrawsFollowTheLibraryGeneratorAndReachBothBounds) {
    platform::CrtRandom random(1);
    EXPECT_DOUBLE_EQ(uniform(random, 0.0, 32767.0), 41.0);  // the library's first rand() after srand(1)
    platform::CrtRandom never(7), always(7);
    for (int i = 0; i < 2000; ++i) {
        EXPECT_FALSE(chance(never, 0.0));
        EXPECT_TRUE(chance(always, 1.0 + 1.0 / 32767.0 + 1e-12));
    }
    platform::CrtRandom bounds(3);
    double low = 1e9, high = -1e9;
    // The ends -2 and 2 come only from the extreme draws, hence the many repetitions; the fixed
    // seed makes the outcome repeatable.
    for (int i = 0; i < 200000; ++i) {
        double u = uniform(bounds, -2.0, 2.0);
        low = std::min(low, u);
        high = std::max(high, u);
    }
    EXPECT_DOUBLE_EQ(low, -2.0);
    EXPECT_DOUBLE_EQ(high, 2.0);
}

TEST(PlantCalendarTest, LeapDaySharesItsDayWithTheDayBefore) {
    struct Case {
        int year, month, day, expected;
    };
    // In a leap year 28 and 29 February both give 58 and 1 March gives 59 as in other years, so
    // the index runs from 0 to 364.
    const Case cases[] = {{2024, 1, 1, 0},  {2024, 2, 28, 58}, {2024, 2, 29, 58},   {2024, 3, 1, 59},
                          {2023, 3, 1, 59}, {2023, 2, 28, 58}, {2024, 12, 31, 364}, {2023, 12, 31, 364}};
    for (const Case& c : cases)
        EXPECT_EQ(plantDayOfYear(localTime(c.year, c.month, c.day)), c.expected)
            << c.year << "-" << c.month << "-" << c.day;
}

class SimulationTest : public ::testing::Test {
protected:
    void load(const std::vector<PlantNode>& nodes) { ASSERT_TRUE(plant_test::adopt(plant, species, nodes)); }
    plant_test::TestSpecies species;
    Plant plant;
};

TEST_F(SimulationTest, StepMovesCalendarAndUsesWaterOnLeapDay) {
    // One step adds stepSeconds, 3600, so it ends at noon on 29 February.
    species.b.header().lastStepTime = localTime(2024, 2, 29, 12) - 3600;
    load({rootNode(), childNode(0, species.stemType)});
    simulateSteps(plant, 1);
    EXPECT_EQ(plant.header().dayOfYear, 58);
    EXPECT_EQ(plant.header().ageSteps, 1u);
    EXPECT_DOUBLE_EQ(plant.header().water, 0.5 - 0.001);
    EXPECT_DOUBLE_EQ(plant.header().fertilizer, 0.5 - 0.0005);
    // The target is read from the water left after use: 0.5 - 0.001 = 0.499 through the rising
    // curve, which returns its input.
    EXPECT_DOUBLE_EQ(plant.header().moistureTarget, 0.499);
}

TEST_F(SimulationTest, ZeroStepsChangeNothingButComputeFramesOnce) {
    load({rootNode(), childNode(0, species.stemType)});
    std::string header(reinterpret_cast<const char*>(plant.bytes()), plant.headerSize());
    std::uint32_t state = plant.random.state();
    simulateSteps(plant, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(plant.bytes()), plant.headerSize()), header);
    EXPECT_EQ(plant.random.state(), state);
    EXPECT_DOUBLE_EQ(plant.node(1).moisture, 0.5);
    EXPECT_DOUBLE_EQ(plant.node(1).development, 0.0);
    EXPECT_DOUBLE_EQ(plant.node(1).sizeZ, 0.1);  // the frame was computed: never before
    plant.node(1).sizeZ = 42.0;
    simulateSteps(plant, 0);
    EXPECT_DOUBLE_EQ(plant.node(1).sizeZ, 42.0);  // same age: nothing recomputed
}

TEST_F(SimulationTest, AutomaticCareHoldsTheIdealValuesAfterEveryStep) {
    species.b.header().flags = PF_ACS;
    species.b.header().idealWater = 0.7;
    species.b.header().idealTemperature = 23.0;
    load({rootNode(), childNode(0, species.stemType)});
    for (int step = 0; step < 5; ++step) {
        plant.header().water = 0.01 * step;  // the dialog changed it between steps
        plant.header().fertilizer = 3.0;
        plant.header().temperature = 45.0;
        plant.header().light = 0.0;
        simulateSteps(plant, 1);
        // Exact equality shows that the ideal is restored after the step's own water use;
        // otherwise 0.699 would be left. The 0.5 and 1.0 below are the species defaults.
        EXPECT_EQ(plant.header().water, 0.7);
        EXPECT_EQ(plant.header().fertilizer, 0.5);
        EXPECT_EQ(plant.header().temperature, 23.0);
        EXPECT_EQ(plant.header().light, 1.0);
    }
}

TEST_F(SimulationTest, DyingNodeTakesItsSubtreeAndTheNextNodeIsProcessedInTheSameStep) {
    // Node 1 carries 2 and 4, node 2 carries 3, node 3 carries 6, and node 4 carries 5. Node 2
    // dies and takes 3 and 6 along, which leaves 7 - 3 = 4 nodes, and the former 4 and 5 move down
    // to 2 and 3.
    std::uint32_t stem = species.addStemType(0, 10);  // makes no children of its own
    PlantNode s1 = childNode(0, stem), s2 = childNode(1, stem), l3 = childNode(2, species.leafType),
              l4 = childNode(1, species.leafType), s5 = childNode(4, stem), l6 = childNode(3, species.leafType);
    s1.childCount = 2;
    s2.childCount = 1;
    l3.childCount = 1;
    l4.childCount = 1;
    s2.moisture = -0.5;  // beyond moistureMin: dies in this step
    s5.orientationRef = 1;
    s5.tropismRef = 4;
    load({rootNode(), s1, s2, l3, l4, s5, l6});
    plant.ruleCounts(1)[0] = 2;
    plant.ruleCounts(2)[0] = 1;
    plant.ruleCounts(3)[0] = 1;
    plant.ruleCounts(4)[0] = 1;

    simulateSteps(plant, 1);

    ASSERT_EQ(plant.header().nodeCount, 4u);
    EXPECT_EQ(plant.node(1).childCount, 1u);
    EXPECT_EQ(plant.ruleCounts(1)[0], 1);
    EXPECT_EQ(plant.node(2).parent, 1);  // the former node 4
    EXPECT_EQ(plant.node(2).nodeType, static_cast<std::int32_t>(species.leafType));
    EXPECT_EQ(plant.node(3).parent, 2);  // the former node 5
    EXPECT_EQ(plant.node(3).orientationRef, 1);
    EXPECT_EQ(plant.node(3).tropismRef, 2);
    // One step of growth is 0.01, so this value shows that a moved node was neither skipped nor
    // processed twice.
    for (std::uint32_t i = 1; i < 4; ++i) EXPECT_DOUBLE_EQ(plant.node(i).development, 0.01) << "node " << i;
    const auto* slots = reinterpret_cast<const std::uint8_t*>(&plant.node(4));
    // Slots 4 to 6 were given up by the removal and slot 7 lies past the old end; all four must be
    // zero.
    for (std::uint32_t i = 0; i < 4 * plant.nodeStride(); ++i) ASSERT_EQ(slots[i], 0) << "byte " << i;
}

TEST_F(SimulationTest, ChildrenStopAtTheRuleLimitAndAtTheBudget) {
    struct Case {
        const char* name;
        std::uint8_t maxChildren;
        std::uint32_t budgetBase;
        std::uint32_t expectedChildren;
    };
    // The smaller of the two limits wins: 3 with a budget of 10 gives 3, but 3 with a budget of 2
    // gives 2. Zero means none, not unlimited.
    const Case cases[] = {
        {"rule limit", 3, 10, 3}, {"budget", 3, 2, 2}, {"maxChildren 0", 0, 10, 0}, {"budget 0", 3, 0, 0}};
    for (const Case& c : cases) {
        plant_test::TestSpecies s;
        std::uint32_t stem = s.addStemType(c.maxChildren, c.budgetBase);
        Plant p;
        ASSERT_TRUE(plant_test::adopt(p, s, {rootNode(), childNode(0, stem)}));
        simulateSteps(p, 20);
        EXPECT_EQ(p.header().nodeCount, 2 + c.expectedChildren) << c.name;
        EXPECT_EQ(p.node(1).childCount, c.expectedChildren) << c.name;
        EXPECT_EQ(p.ruleCounts(1)[0], static_cast<std::int8_t>(c.expectedChildren)) << c.name;
        for (std::uint32_t i = 2; i < p.header().nodeCount; ++i) {
            EXPECT_EQ(p.node(i).parent, 1) << c.name;
            EXPECT_GE(p.node(i).widthFactor, 0.8) << c.name;
            EXPECT_LE(p.node(i).widthFactor, 1.2) << c.name;
            EXPECT_GT(p.node(i).development, 0.0) << c.name;  // processed in the step it was made
        }
    }
}

TEST_F(SimulationTest, SpeciesWhoseNewNodesSproutAtOnceStopsAtTheNodeLimit) {
    // A chance of 2.0 is beyond the value the random test uses as certain, so no link of the chain
    // fails by luck. The curve is made before the node type because the rule must follow that
    // record directly.
    CurveRef always = species.b.constant(2.0);
    std::uint32_t runaway = species.b.add(species.nodeType(species.stemClass, 1));
    ChildRule rule{};
    // The type is its own child type, and one child per node makes the plant a single chain.
    rule.childType = static_cast<std::int32_t>(runaway);
    rule.maxChildren = 1;
    rule.chanceByDevelopment = always;
    rule.placement = static_cast<std::int32_t>(species.placement);
    species.b.appendUnaligned(&rule, sizeof(rule));
    load({rootNode(), childNode(0, runaway)});
    simulateSteps(plant, 1);  // each new node is processed in this step and makes the next
    EXPECT_EQ(plant.header().nodeCount, kMaxPlantNodes);
    EXPECT_EQ(plant.node(kMaxPlantNodes - 1).parent, static_cast<std::int32_t>(kMaxPlantNodes - 2));
    // The slot just past the limit can be read, and the refused child must not have written to it.
    const auto* slot = reinterpret_cast<const std::uint8_t*>(&plant.node(kMaxPlantNodes));
    for (std::uint32_t i = 0; i < plant.nodeStride(); ++i) ASSERT_EQ(slot[i], 0);
}

TEST_F(SimulationTest, HealthCountsDecliningTissueAsZeroAndIsUnknownWithoutTissue) {
    load({rootNode(), childNode(0, species.stemType), childNode(1, species.leafType)});
    // Two growing nodes average 0.505. With one of them declining the result is 0.505 / 2, so that
    // node still counts in the divisor.
    EXPECT_DOUBLE_EQ(plantHealth(plant), (1.0 + 0.01) * 0.5);
    plant.node(1).moistureState = -1;
    EXPECT_DOUBLE_EQ(plantHealth(plant), (1.0 + 0.01) * 0.5 / 2);
    plant.node(2).nutrientState = 1;
    EXPECT_DOUBLE_EQ(plantHealth(plant), 0.0);

    plant_test::TestSpecies bare;
    OrganClass u = bare.leafOrgan();
    // A down rate of 0 on both organ classes leaves no tissue to average; the answer is then -1,
    // distinct from the 0 of full decline.
    u.moistureRateDown = 0.0;
    bare.setLeafOrgan(u);
    bare.setStemOrgan(u);
    Plant tissueless;
    ASSERT_TRUE(plant_test::adopt(tissueless, bare, {rootNode(), childNode(0, bare.stemType)}));
    EXPECT_DOUBLE_EQ(plantHealth(tissueless), -1.0);
    Plant rootOnly;
    plant_test::TestSpecies other;
    ASSERT_TRUE(plant_test::adopt(rootOnly, other, {rootNode()}));
    EXPECT_DOUBLE_EQ(plantHealth(rootOnly), -1.0);
}

TEST_F(SimulationTest, SameSeedGivesTheSameNodesAndDeclineFollowsTheThresholds) {
    OrganClass leaf = species.leafOrgan();
    leaf.declineChanceByDevelopment = species.b.constant(0.02);
    species.setLeafOrgan(leaf);
    std::uint32_t stem = species.addStemType(5, 10);
    std::vector<std::uint8_t> header = species.b.finish();
    auto run = [&](std::uint32_t seed) {
        Plant p;
        EXPECT_TRUE(p.adoptHeader(header.data(), static_cast<std::uint32_t>(header.size())));
        std::vector<std::uint8_t> file =
            plantFileBytes(header, {rootNode(), childNode(0, stem)}, plant_test::kRecordSize);
        EXPECT_TRUE(p.adoptNodes(file.data() + header.size(), 2, plant_test::kRecordSize));
        EXPECT_TRUE(validatePlantData(p));
        // Seeded after loading, so a state set while loading cannot take part.
        p.random.seed(seed);
        simulateSteps(p, 300);
        return nodeBytes(p);
    };
    std::string first = run(12345);
    EXPECT_EQ(run(12345), first);
    EXPECT_NE(run(54321), first);
}

TEST_F(SimulationTest, DroughtDrivesNodesIntoDeclineAndDeath) {
    species.b.header().water = 0.0;
    std::uint32_t stem = species.addStemType(0, 10);
    load({rootNode(), childNode(0, stem), childNode(1, species.leafType)});
    // From 0.5, 45 steps of 0.01 bring the moisture to about 0.05, under moistureLow 0.1 but still
    // above moistureMin 0.
    simulateSteps(plant, 45);  // moisture falls by 0.01 per step past the low threshold
    ASSERT_GE(plant.header().nodeCount, 2u);
    EXPECT_EQ(plant.node(1).moistureState, -1);
    // Twenty more steps carry it below 0; the stem dies and takes its leaf along, and only the
    // root is left, which has no tissue to score.
    simulateSteps(plant, 20);
    EXPECT_EQ(plant.header().nodeCount, 1u);
    EXPECT_DOUBLE_EQ(plantHealth(plant), -1.0);
}

}  // namespace
