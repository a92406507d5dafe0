/*
 * Checks how a node's stored relative vectors become a world frame, and how a new child gets those
 * vectors. Tests set up nodes, often under a parent with a hand-made frame, run computeFrame,
 * selectAncestors, placeChild or refreshFrames, and compare the outcome, with vectors held to
 * 1e-9. The fixture's load marks the frames as already computed, so the axes written by hand stay
 * in force. A parent's frame has to be in place before its child's, since the child is expressed
 * in it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "plant/engine/simulation.h"
#include "plant/engine/skeleton.h"
#include "plant/engine/tests/test_species.h"

namespace {

using plant_test::childNode;
using plant_test::rootNode;

void expectNear(const Vec3& actual, const Vec3& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-9) << what;
}

// A parent whose frame is turned away from the world axes, so that a child's
// relative vectors are visibly expressed in it.
PlantNode tiltedStem(std::uint32_t type) {
    // Turns the frame by 0.5 radians about the y axis; the axes stay unit, perpendicular and
    // right-handed, with axis0 x axis1 = axis2. The position (0, 0, 1) is the tip of the root
    // node.
    PlantNode n = childNode(0, type);
    double c = std::cos(0.5), s = std::sin(0.5);
    n.axis0 = {c, 0, -s};
    n.axis1 = {0, 1, 0};
    n.axis2 = {s, 0, c};
    n.position = {0, 0, 1};
    n.sizeX = n.sizeY = 0.5;
    n.sizeZ = 2.0;
    return n;
}

class SkeletonTest : public ::testing::Test {
protected:
    void load(const std::vector<PlantNode>& nodes) {
        ASSERT_TRUE(plant_test::adopt(plant, species, nodes));
        plant.framesComputed = true;  // keep the hand-made frames
        // refreshFrames also recomputes when the age has moved on, and adopt has just cleared the
        // flag, so both are set after it.
        plant.framesAge = plant.header().ageSteps;
    }
    plant_test::TestSpecies species;
    Plant plant;
};

TEST_F(SkeletonTest, WithoutBendOrDroopTheFrameIsTheStoredVectorsInTheReference) {
    PlantNode leaf = childNode(1, species.leafType);
    leaf.orientationRef = 1;
    leaf.directionRel = {0.6, 0, 0.8};
    leaf.sideRel = {0, 1, 0};
    // Counted in the parent's sizes: 1 along axis2 times sizeZ 2.0 puts the leaf two units up the
    // stem.
    leaf.attachment = {0, 0, 1};
    leaf.development = 1.0;
    load({rootNode(), tiltedStem(species.stemType), leaf});
    computeFrame(plant, 2);
    const PlantNode& stem = plant.node(1);
    const PlantNode& n = plant.node(2);
    Vec3 dir = vecCombine(leaf.directionRel, stem.axis0, stem.axis1, stem.axis2);
    expectNear(n.axis2, dir, "axis2");
    expectNear(n.axis1, stem.axis1, "axis1");
    expectNear(n.axis0, vecCross(stem.axis1, dir), "axis0");
    expectNear(n.position, stem.position + 2.0 * stem.axis2, "position at the parent's tip");
    EXPECT_DOUBLE_EQ(n.sizeZ, 2.0);
    EXPECT_DOUBLE_EQ(n.sizeX, 0.2);
}

TEST_F(SkeletonTest, DroopZeroHangsTheNodeStraightDownAndTurnsItsSide) {
    OrganClass u = species.leafOrgan();
    // A droop of 0 gives up the stored direction for straight down, while the species default of 1
    // leaves it alone. The side has to turn too, or it would not stay perpendicular.
    u.droopByMoisture = species.b.constant(0.0);
    species.setLeafOrgan(u);
    PlantNode leaf = childNode(1, species.leafType);
    leaf.orientationRef = 1;
    leaf.directionRel = {0.6, 0.0, 0.8};
    leaf.sideRel = {0, 1, 0};
    load({rootNode(), tiltedStem(species.stemType), leaf});
    computeFrame(plant, 2);
    const PlantNode& n = plant.node(2);
    expectNear(n.axis2, {0, 0, -1}, "axis2 down");
    EXPECT_NEAR(vecDot(n.axis1, n.axis2), 0.0, 1e-9);
    EXPECT_NEAR(vecLength(n.axis1), 1.0, 1e-9);
    EXPECT_NEAR(vecLength(n.axis0), 1.0, 1e-9);
}

TEST_F(SkeletonTest, BendModeThreeBringsEveryDirectionToTheSameAzimuth) {
    OrganClass u = species.leafOrgan();
    u.bendMode = 3;
    u.bendFrame = 0;
    u.bendByDevelopment = species.b.constant(0.4);
    species.setLeafOrgan(u);
    PlantNode a = childNode(0, species.leafType), b = childNode(0, species.leafType);
    // Under the untilted root these are world directions, with azimuths atan2(-0.6, 0.8) = -0.64
    // and atan2(0.5, 0.71) = 0.62. Both end at 0.4, while their x of 0 and 0.5 is kept.
    a.directionRel = {0.0, 0.6, 0.8};
    b.directionRel = {0.5, -0.5, std::sqrt(0.5)};
    load({rootNode(), a, b});
    computeFrame(plant, 1);
    computeFrame(plant, 2);
    // Turning frame 0: F0 = axis0, F2 = axis2, F1 = F0 x F2 = -axis1.
    for (std::uint32_t i : {1u, 2u}) {
        const Vec3& dir = plant.node(i).axis2;
        const Vec3& stored = i == 1 ? a.directionRel : b.directionRel;
        EXPECT_NEAR(dir.x, stored.x, 1e-9) << "angle to F0 kept, node " << i;
        EXPECT_NEAR(std::atan2(-dir.y, dir.z), 0.4, 1e-9) << "azimuth, node " << i;
    }
}

TEST_F(SkeletonTest, AncestorSelectionCountsGenerationsAndMarkers) {
    PlantNode n1 = childNode(0, species.stemType), n2 = childNode(1, species.stemType),
              n3 = childNode(2, species.stemType), n4 = childNode(3, species.leafType);
    n1.marker = 1;
    n3.marker = 1;
    load({rootNode(), n1, n2, n3, n4});
    struct Case {
        std::int32_t selector;
        std::int32_t expected;
    };
    // From node 4: parent 3 (d -1, m 1), 2 (d -2, m 1), 1 (d -3, m 2), root (d -4).
    const Case cases[] = {{0, 0}, {-1, 3}, {-2, 2}, {-3, 1}, {-4, 0}, {-9, 0}, {1, 3}, {2, 1}, {3, 0}};
    // Zero selects the root, a negative selector counts generations upwards, and a positive one
    // counts marked ancestors: 2 passes the marked node 3 and stops at node 1. Running out of
    // either ends at the root, as -9 and 3 do.
    for (const Case& c : cases) {
        AncestorSelection s = selectAncestors(plant, 4, c.selector, 0, c.selector, -1);
        EXPECT_EQ(s.orientation, c.expected) << c.selector;
        EXPECT_EQ(s.direction, c.expected) << c.selector;
        EXPECT_EQ(s.tropism, 0);
        EXPECT_EQ(s.side, 3);
    }
}

// A child grown along its side node's axis2 finds its side vector elsewhere.
TEST_F(SkeletonTest, PlaceChildFallsBackWhenTheDirectionIsParallelToTheSideAxis) {
    struct Case {
        const char* name;
        double radius;
        Vec3 expectedSide;
    };
    const Case cases[] = {{"from the line to the attachment point", 1.0, {0, -1, 0}},
                          {"from the side node's axis1", 0.0, {0, 1, 0}}};
    for (const Case& c : cases) {
        plant_test::TestSpecies s;
        Placement q = s.b.read<Placement>(s.placement);
        q.radius = c.radius;
        q.polar = kQuarterTurn;
        q.azimuth = 0.0;
        // A polar range of 0 sends the child along the stem's axis2, which is also the side axis;
        // the cross product of parallel vectors is zero and gives no side.
        q.polarMin = q.polarMax = 0.0;
        q.azimuthMin = q.azimuthMax = 0.0;
        s.b.patch(s.placement, q);
        Plant p;
        PlantNode stem = childNode(0, s.stemType);
        stem.sizeX = stem.sizeY = stem.sizeZ = 1.0;
        stem.axis0 = {1, 0, 0};
        stem.axis1 = {0, 1, 0};
        stem.axis2 = {0, 0, 1};
        ASSERT_TRUE(plant_test::adopt(p, s, {rootNode(), stem}));
        p.framesComputed = true;
        ASSERT_TRUE(appendChild(p, 1, 0));
        PlantNode& child = p.node(2);
        // Type, factors and moisture are filled in before placeChild, which also computes the
        // child's frame.
        child.nodeType = static_cast<std::int32_t>(s.leafType);
        child.widthFactor = child.lengthFactor = 1.0;
        child.moisture = 0.5;
        placeChild(p, 2);
        EXPECT_EQ(p.node(2).orientationRef, 1) << c.name;
        expectNear(p.node(2).directionRel, {0, 0, 1}, c.name);
        expectNear(p.node(2).sideRel, c.expectedSide, c.name);
        expectNear(p.node(2).axis2, {0, 0, 1}, c.name);
    }
}

TEST_F(SkeletonTest, RefreshTwiceWithoutAStepComputesNothingTheSecondTime) {
    load({rootNode(), tiltedStem(species.stemType), childNode(1, species.leafType)});
    // Undoes the fixture's mark so that the first refresh really computes.
    plant.framesComputed = false;
    refreshFrames(plant);
    Vec3 computed = plant.node(2).position;
    plant.node(2).position = {9, 9, 9};
    refreshFrames(plant);
    expectNear(plant.node(2).position, {9, 9, 9}, "second refresh");
    // Only the age changes, so recomputing must give the earlier position again and wipe out the
    // planted 9s.
    plant.header().ageSteps += 1;
    refreshFrames(plant);
    expectNear(plant.node(2).position, computed, "after the age changed");
}

}  // namespace
