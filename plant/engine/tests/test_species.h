/*
 * Builds a complete species in memory and loads it with a list of nodes into a plant. The
 * constructor lays out curves, organ classes, a placement and node types through one
 * SpeciesBuilder and keeps the record offsets, since the records refer to each other by offset.
 * Tests alter a record by reading it, changing it and patching it back at the same offset, make
 * nodes with rootNode and childNode, and hand both to adopt, which takes the builder's bytes as
 * they are at that moment.
 */
#pragma once
// A small species for the engine tests: a stem type whose one rule makes
// leaves, leaves without rules, every curve flat unless a test changes it.

#include <cstring>
#include <vector>

#include "plant/engine/plant_file.h"
#include "plant/engine/plant_validate.h"
#include "plant/engine/species_builder.h"
#include "plant/engine/species_records.h"

namespace plant_test {

inline constexpr std::uint32_t kRecordSize = 312;  // eight rule counters

struct TestSpecies {
    SpeciesBuilder b;
    std::uint32_t stemType = 0, leafType = 0, stemClass = 0, leafClass = 0, placement = 0, hidden = 0;

    TestSpecies() {
        // Curves first: adding them may move the header.
        CurveRef waterUse = b.constant(0.001), one = b.constant(1.0), fertilizerUse = b.constant(0.0005);
        // Returns its input between 0 and 1, so the moisture and nutrient targets equal the water
        // and fertilizer levels, 0.5 at the start.
        CurveRef rising = b.curve({{0.0, 0.0}, {1.0, 1.0}});
        // Not used past the last header field below, because the b.add calls that follow may move
        // the header again.
        PlantHeader& h = b.header();
        h.nodeRecordSize = kRecordSize;
        h.capacityIncrement = 4;
        h.stepSeconds = 3600;
        h.lastStepTime = 1700000000;
        h.unitHeight = 0.01;
        h.plantScale = 1.0;
        h.waterUseByCount = waterUse;
        h.waterUseByTemperature = one;
        h.fertilizerUseByCount = fertilizerUse;
        h.seasonCurve = one;
        h.growthByTemperature = one;
        h.growthByLight = one;
        h.moistureByWater = rising;
        h.nutrientByFertilizer = rising;
        h.water = h.idealWater = 0.5;
        h.fertilizer = h.idealFertilizer = 0.5;
        h.temperature = h.idealTemperature = 20.0;
        h.light = h.idealLight = 1.0;
        Appearance none{};
        hidden = b.add(none);
        stemClass = b.add(organClass());
        leafClass = b.add(organClass());
        Placement q{};
        q.scaleMin = q.scaleMax = 1.0;
        q.radius = 1.0;
        // Equal bounds fix the polar angle, as they do scale and roll; the azimuth alone is drawn
        // from a range.
        q.polarMin = q.polarMax = 0.7;
        q.azimuthMin = 0.0;
        q.azimuthMax = 3.0;
        q.rollMin = q.rollMax = 0.0;
        q.orientationSelector = -1;
        q.tropismSelector = -1;
        q.directionSelector = -1;
        q.sideSelector = -1;
        placement = b.add(q);
        leafType = b.add(nodeType(leafClass, 0));
        stemType = addStemType(3, 10);
    }

    OrganClass organClass() {
        OrganClass u{};
        u.appearance = static_cast<std::int32_t>(hidden);
        u.widthFactorMin = 0.8;
        u.widthFactorMax = 1.2;
        u.lengthFactorMin = 0.9;
        u.lengthFactorMax = 1.1;
        u.bendByDevelopment = b.constant(0.0);
        u.sizeByMoisture = b.constant(1.0);
        u.droopByMoisture = b.constant(1.0);
        CurveRef zero = b.constant(0.0), one = b.constant(1.0);
        // Chances of 0 keep random decline out, so state changes come from the moisture and
        // nutrient limits below.
        u.declineChanceByDay = u.declineChanceByMoisture = u.nutrientDeclineChance = zero;
        u.declineChanceByDevelopment = zero;
        u.creationBySeason = u.vitalityByAge = u.creationByParentMoisture = u.creationByGrowth = one;
        u.budgetByGrowth = one;
        u.moistureRateDown = -0.01;
        u.moistureRateUp = 0.01;
        u.moistureRateSpread = 0.1;
        u.nutrientRateDown = -0.01;
        u.nutrientRateUp = 0.01;
        u.nutrientRateSpread = 0.1;
        u.moistureDeclineFactor = u.nutrientDeclineFactor = 1.0;
        u.moistureLow = 0.1;
        u.moistureHigh = 0.95;
        u.nutrientLow = 0.1;
        u.nutrientHigh = 0.95;
        u.moistureMin = 0.0;
        u.moistureMax = 1.0;
        u.nutrientMin = 0.0;
        u.nutrientMax = 1.0;
        // Times the flat factors of 1 this gives 0.01 of development per step, so a node needs
        // about 100 steps to reach 1.
        u.growthByMoisture = b.constant(0.01);
        u.growthByNutrient = one;
        u.trackingByDevelopment = one;
        u.growthBySeason = one;
        return u;
    }
    NodeType nodeType(std::uint32_t organClass, std::uint8_t ruleCount) {
        NodeType t{};
        t.organClass = static_cast<std::int32_t>(organClass);
        t.sizeXByDevelopment = t.sizeYByDevelopment = b.constant(0.2);
        t.sizeZByDevelopment = b.curve({{0.0, 0.1}, {1.0, 2.0}});
        t.budgetBase = 10;
        // Has to match the number of ChildRule records written right after the node type.
        t.ruleCount = ruleCount;
        return t;
    }
    // A stem type with one rule making leaves.
    std::uint32_t addStemType(std::uint8_t maxChildren, std::uint32_t budgetBase) {
        NodeType t = nodeType(stemClass, 1);
        t.budgetBase = budgetBase;
        ChildRule rule{};
        rule.childType = static_cast<std::int32_t>(leafType);
        rule.maxChildren = maxChildren;
        rule.chanceByDevelopment = b.constant(1.0);
        rule.placement = static_cast<std::int32_t>(placement);
        // Nothing may be added between these two calls: the rule belongs directly behind its type,
        // so its curve is made beforehand.
        std::uint32_t offset = b.add(t);
        b.addBytes(&rule, sizeof(rule));
        return offset;
    }
    OrganClass leafOrgan() const { return b.read<OrganClass>(leafClass); }
    void setLeafOrgan(const OrganClass& u) { b.patch(leafClass, u); }
    OrganClass stemOrgan() const { return b.read<OrganClass>(stemClass); }
    void setStemOrgan(const OrganClass& u) { b.patch(stemClass, u); }
};

inline PlantNode rootNode() {
    PlantNode n{};
    // -1 marks the node without a parent; the identity axes make vectors relative to the root
    // equal to world ones.
    n.parent = -1;
    n.axis0 = {1, 0, 0};
    n.axis1 = {0, 1, 0};
    n.axis2 = {0, 0, 1};
    n.sizeX = n.sizeY = n.sizeZ = 1.0;
    return n;
}

// The parent is an index into the list later given to adopt. Its childCount is not raised here, so
// a test that relies on the count sets it.
inline PlantNode childNode(std::int32_t parent, std::uint32_t type) {
    PlantNode n{};
    n.parent = parent;
    n.nodeType = static_cast<std::int32_t>(type);
    n.orientationRef = n.tropismRef = parent;
    n.directionRel = {0, 0, 1};
    n.sideRel = {0, 1, 0};
    n.widthFactor = n.lengthFactor = 1.0;
    n.moisture = n.nutrient = 0.5;
    n.moistureRateDown = n.nutrientRateDown = -0.01;
    n.moistureRateUp = n.nutrientRateUp = 0.01;
    return n;
}

// Loads the species and nodes into a plant as loadPlantFile would.
inline bool adopt(Plant& plant, TestSpecies& species, const std::vector<PlantNode>& nodes) {
    std::vector<std::uint8_t> header = species.b.finish();
    // The file image starts with the header, so the node records begin at header.size().
    std::vector<std::uint8_t> file = plantFileBytes(header, nodes, kRecordSize);
    if (!plant.adoptHeader(header.data(), static_cast<std::uint32_t>(header.size()))) return false;
    if (!plant.adoptNodes(file.data() + header.size(), static_cast<std::uint32_t>(nodes.size()), kRecordSize))
        return false;
    // Cleared so that the first refresh or simulateSteps computes the frames from the stored
    // vectors.
    plant.framesComputed = false;
    return validatePlantData(plant);
}

}  // namespace plant_test
