/*
 * Advances a plant through fixed time steps: simulateSteps moves the clock, the pot's supplies and
 * the targets derived from them, then hands the nodes to growNode in index order. growNode decides
 * whether a node declines, shifts its moisture and nutrient, removes it when a level leaves its
 * limits, and otherwise develops it and may append children. Parents lie before their children in
 * the node array, and both the decline passed down a branch and the marking in removeNode depend
 * on that. Random draws share one generator in the plant, so their order is part of the result.
 */
#include "plant/engine/simulation.h"

#include <cmath>
#include <ctime>

#include "plant/engine/curve.h"
#include "plant/engine/plant_random.h"
#include "plant/engine/skeleton.h"
#include "plant/engine/species_records.h"

namespace {

NodeType nodeTypeOf(const Plant& plant, const PlantNode& node) {
    return speciesRecord<NodeType>(plant, static_cast<std::uint32_t>(node.nodeType));
}
OrganClass organClassOf(const Plant& plant, const NodeType& type) {
    return speciesRecord<OrganClass>(plant, static_cast<std::uint32_t>(type.organClass));
}
// The rules lie one after another, starting kNodeTypeRulesOffset bytes past the node type's own
// offset, so rule 2 begins 2 * sizeof(ChildRule) bytes after rule 0.
ChildRule ruleOf(const Plant& plant, std::int32_t nodeType, std::uint32_t index) {
    return speciesRecord<ChildRule>(plant, static_cast<std::uint32_t>(nodeType) + kNodeTypeRulesOffset +
                                               index * static_cast<std::uint32_t>(sizeof(ChildRule)));
}

// Moisture and nutrient of one node, one step.
void updateLevels(Plant& plant, PlantNode& n, const OrganClass& u, double development0) {
    // A declining node moves by its decline factor and ignores the pot; otherwise the level
    // follows its target at a speed scaled by tracking. The change is added as it stands, so its
    // direction comes from the signs of the stored rates and factors.
    const PlantHeader& h = plant.header();
    double tracking = evalCurve(plant, u.trackingByDevelopment, development0);
    double dm = 0.0;
    if (n.moistureState < 0)
        dm = u.moistureDeclineFactor * n.moistureRateDown;
    else if (n.moistureState > 0)
        dm = u.moistureDeclineFactor * n.moistureRateUp;
    else if (h.moistureTarget < n.moisture)
        dm = tracking * n.moistureRateDown;
    else if (h.moistureTarget > n.moisture)
        dm = tracking * n.moistureRateUp;
    double dn = 0.0;
    if (n.nutrientState < 0)
        dn = u.nutrientDeclineFactor * n.nutrientRateDown;
    else if (n.nutrientState > 0)
        dn = u.nutrientDeclineFactor * n.nutrientRateUp;
    else if (h.nutrientTarget < n.nutrient)
        dn = tracking * n.nutrientRateDown;
    else if (h.nutrientTarget > n.nutrient)
        dn = tracking * n.nutrientRateUp;
    n.moisture += dm;
    n.nutrient += dn;
}

void initialiseChild(Plant& plant, std::uint32_t child, const ChildRule& rule) {
    const PlantHeader& h = plant.header();
    PlantNode& c = plant.node(child);
    auto q = speciesRecord<Placement>(plant, static_cast<std::uint32_t>(rule.placement));
    auto r = organClassOf(plant, speciesRecord<NodeType>(plant, static_cast<std::uint32_t>(rule.childType)));
    platform::CrtRandom& random = plant.random;
    c.nodeType = rule.childType;
    c.marker = q.marker;
    c.widthFactor = uniform(random, r.widthFactorMin, r.widthFactorMax);
    c.lengthFactor = uniform(random, r.lengthFactorMin, r.lengthFactorMax);
    c.moisture = evalCurve(plant, h.moistureByWater, h.idealWater);
    c.nutrient = evalCurve(plant, h.nutrientByFertilizer, h.idealFertilizer);
    double s = r.moistureRateSpread;
    // The draw varies the species rate by a fraction: 0.1 on a rate of 2 gives 2.2. Reordering
    // these statements would hand the draws to different fields and change the plant.
    c.moistureRateDown = (uniform(random, -s, s) + 1.0) * r.moistureRateDown;
    c.moistureRateUp = (uniform(random, -s, s) + 1.0) * r.moistureRateUp;
    s = r.nutrientRateSpread;
    c.nutrientRateDown = (uniform(random, -s, s) + 1.0) * r.nutrientRateDown;
    c.nutrientRateUp = (uniform(random, -s, s) + 1.0) * r.nutrientRateUp;
}

}  // namespace

std::int32_t truncateToInt32(double value) {
    // Truncation drops the fraction, so -2147483648.5 still fits and the lower bound lies one
    // below INT32_MIN. The test is negated as a whole because NaN fails both comparisons and must
    // be caught here.
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

std::int32_t plantDayOfYear(std::int32_t calendarTime) {
    std::time_t t = calendarTime;
    std::tm local{};
#ifdef _WIN32
    if (localtime_s(&local, &t) != 0) return -1;
#else
    if (!localtime_r(&t, &local)) return -1;
#endif
    std::int32_t day = local.tm_yday;
    // tm_yday counts from 0, so 28 February is 58. In a leap year the days after it move back by
    // one: 1 March goes from 60 to 59, as in a common year, and 31 December from 365 to 364. The
    // plain four-year test holds for the years a 32-bit time reaches, 1901 to 2038.
    if ((local.tm_year + 1900) % 4 == 0 && day > 58) --day;
    return day;
}

void simulateSteps(Plant& plant, std::uint32_t steps) {
    for (std::uint32_t step = 0; step < steps; ++step) {
        PlantHeader& h = plant.header();
        // Unsigned arithmetic: a clock running past 2038 wraps instead of overflowing.
        h.lastStepTime = static_cast<std::int32_t>(static_cast<std::uint32_t>(h.lastStepTime) + h.stepSeconds);
        std::int32_t day = plantDayOfYear(h.lastStepTime);
        if (day >= 0) h.dayOfYear = day;
        h.ageSteps += 1;
        double season = evalCurve(plant, h.seasonCurve, h.dayOfYear);
        if (h.flags & PF_ACS) {
            h.water = h.idealWater;
            h.fertilizer = h.idealFertilizer;
            h.temperature = h.idealTemperature;
            h.light = h.idealLight;
        } else {
            h.water -= evalCurve(plant, h.waterUseByCount, h.nodeCount) *
                       evalCurve(plant, h.waterUseByTemperature, h.temperature) * season;
            h.fertilizer -= evalCurve(plant, h.fertilizerUseByCount, h.nodeCount) * season;
        }
        h.moistureTarget = evalCurve(plant, h.moistureByWater, h.water);
        h.nutrientTarget = evalCurve(plant, h.nutrientByFertilizer, h.fertilizer);
        // growNode returns the next index, because a removal pulls a later node into the current
        // slot. The count is read afresh on each turn, so children appended during the step are
        // processed in it too.
        for (std::uint32_t i = 1; i < plant.header().nodeCount;) i = growNode(plant, i);
    }
    refreshFrames(plant);
}

std::uint32_t growNode(Plant& plant, std::uint32_t a) {
    const PlantHeader& h = plant.header();
    PlantNode* n = &plant.node(a);
    const PlantNode& parent = plant.node(static_cast<std::uint32_t>(n->parent));
    const NodeType t = nodeTypeOf(plant, *n);
    const OrganClass u = organClassOf(plant, t);
    const double development0 = n->development;
    platform::CrtRandom& random = plant.random;

    // The parent has already had its turn in this step, so a decline that begins there can run
    // down the whole branch within the same step.
    if (parent.moistureState != 0) n->moistureState = parent.moistureState;
    if (parent.nutrientState != 0) n->nutrientState = parent.nutrientState;

    if (n->moistureState == 0) {
        // A vitality of exactly -1 makes decline certain. The tests stop at the first hit, and the
        // later chances are then not tried.
        bool decline = evalCurve(plant, u.vitalityByAge, h.ageSteps) == -1.0 ||
                       chance(random, evalCurve(plant, u.declineChanceByDevelopment, development0)) ||
                       chance(random, evalCurve(plant, u.declineChanceByDay, h.dayOfYear)) ||
                       chance(random, evalCurve(plant, u.declineChanceByMoisture, n->moisture));
        // The level is driven away from its ideal: with an ideal of 0.5, a moisture of 0.6 gets
        // state 1 and one of 0.4 gets -1.
        if (decline) n->moistureState = evalCurve(plant, h.moistureByWater, h.idealWater) < n->moisture ? 1 : -1;
    }
    if (n->nutrientState == 0 && chance(random, evalCurve(plant, u.nutrientDeclineChance, n->nutrient)))
        n->nutrientState = evalCurve(plant, h.nutrientByFertilizer, h.idealFertilizer) < n->nutrient ? 1 : -1;

    if (n->moisture >= u.moistureHigh) n->moistureState = 1;
    if (n->moisture <= u.moistureLow) n->moistureState = -1;
    if (n->nutrient >= u.nutrientHigh) n->nutrientState = 1;
    if (n->nutrient <= u.nutrientLow) n->nutrientState = -1;

    updateLevels(plant, *n, u, development0);

    if (n->moisture < u.moistureMin || n->moisture > u.moistureMax || n->nutrient < u.nutrientMin ||
        n->nutrient > u.nutrientMax) {
        removeNode(plant, a);
        return a;
    }

    // The factors multiply, so one curve at 0 stops development. Moisture is left out of growth
    // and applied to development alone, since the budget and creation curves below read growth
    // too.
    double growth = evalCurve(plant, u.growthBySeason, h.dayOfYear) * evalCurve(plant, h.growthByLight, h.light) *
                    evalCurve(plant, h.growthByTemperature, h.temperature) *
                    evalCurve(plant, u.growthByNutrient, n->nutrient);
    n->development += evalCurve(plant, u.growthByMoisture, n->moisture) * growth;
    // Exactly -1 marks a node being removed; a living node steps just past it.
    if (n->development == kRemovedDevelopment) n->development = std::nextafter(kRemovedDevelopment, 0.0);

    // The fraction is dropped: a curve value of 0.5 with a budgetBase of 5 allows 2 children,
    // counted over all rules together, so earlier rules have first claim.
    auto budget = static_cast<std::uint32_t>(
        truncateToInt32(evalCurve(plant, u.budgetByGrowth, growth) * static_cast<double>(t.budgetBase)));

    for (std::uint32_t i = 0; i < t.ruleCount; ++i) {
        n = &plant.node(a);  // appending may have moved the array
        if (n->childCount >= budget) break;
        ChildRule rule = ruleOf(plant, n->nodeType, i);
        // Signed counters: a limit above 127 limits nothing.
        if (static_cast<int>(plant.ruleCounts(a)[i]) >= static_cast<int>(rule.maxChildren)) continue;
        const OrganClass r =
            organClassOf(plant, speciesRecord<NodeType>(plant, static_cast<std::uint32_t>(rule.childType)));
        double p =
            evalCurve(plant, r.creationBySeason, h.dayOfYear) *
            evalCurve(plant, rule.chanceByDevelopment, n->development) * evalCurve(plant, r.vitalityByAge, h.ageSteps) *
            evalCurve(plant, r.creationByParentMoisture, n->moisture) * evalCurve(plant, r.creationByGrowth, growth);
        if (!chance(random, p)) continue;
        // Placement reads the ancestors' frames, so they must be current. This comes before
        // appendChild because computeFrame would otherwise run over a node that has no type or
        // placement yet.
        refreshFrames(plant);
        if (!appendChild(plant, a, i)) continue;
        std::uint32_t child = plant.header().nodeCount - 1;
        initialiseChild(plant, child, rule);
        placeChild(plant, child);
    }
    return a + 1;
}

bool appendChild(Plant& plant, std::uint32_t parent, std::uint32_t ruleIndex) {
    PlantHeader& h = plant.header();
    if (h.nodeCount >= kMaxPlantNodes) return false;
    // Both refusals come before the first write, and the array grows before a node reference is
    // taken, since growing may move it.
    if (h.nodeCount >= h.nodeCapacity && !plant.growNodeArray()) return false;
    plant.ruleCounts(parent)[ruleIndex] += 1;
    plant.node(parent).childCount += 1;
    PlantNode& child = plant.node(h.nodeCount);
    child.parent = static_cast<std::int32_t>(parent);
    child.ruleIndex = static_cast<std::uint8_t>(ruleIndex);
    h.nodeCount += 1;
    return true;
}

// Node a must not be the root, which has no parent. Lowering the parent's two counters frees the
// place for a new child of the same rule.
void removeNode(Plant& plant, std::uint32_t a) {
    PlantHeader& h = plant.header();
    PlantNode& node = plant.node(a);
    auto parent = static_cast<std::uint32_t>(node.parent);
    plant.ruleCounts(parent)[node.ruleIndex] -= 1;
    plant.node(parent).childCount -= 1;

    // Children lie after their parents, so one forward pass marks the subtree.
    node.development = kRemovedDevelopment;
    for (std::uint32_t j = a + 1; j < h.nodeCount; ++j)
        if (plant.node(static_cast<std::uint32_t>(plant.node(j).parent)).development == kRemovedDevelopment &&
            static_cast<std::uint32_t>(plant.node(j).parent) >= a)
            plant.node(j).development = kRemovedDevelopment;

    for (std::uint32_t b = a; b < h.nodeCount;) {
        if (plant.node(b).development != kRemovedDevelopment) {
            ++b;
            continue;
        }
        // Indices beyond the gap move down by one: when slot 4 closes, a parent of 6 becomes 5 and
        // a parent of 3 stays. A parent equal to b belongs to a node that is marked as well and
        // goes in a later turn.
        auto above = static_cast<std::int32_t>(b);
        for (std::uint32_t j = 1; j < h.nodeCount; ++j) {
            PlantNode& other = plant.node(j);
            if (other.parent > above) --other.parent;
            if (other.orientationRef > above) --other.orientationRef;
            if (other.tropismRef > above) --other.tropismRef;
        }
        plant.closeGap(b);
        h.nodeCount -= 1;
    }
}

double plantHealth(const Plant& plant) {
    double sum = 0.0;
    std::uint32_t counted = 0;
    for (std::uint32_t i = 1; i < plant.header().nodeCount; ++i) {
        const PlantNode& n = plant.node(i);
        OrganClass u = organClassOf(plant, nodeTypeOf(plant, n));
        if (u.moistureRateDown == 0.0) continue;
        ++counted;
        if (n.moistureState == 0 && n.nutrientState == 0)
            sum += evalCurve(plant, u.growthByNutrient, n.nutrient) + evalCurve(plant, u.growthByMoisture, n.moisture);
    }
    return counted == 0 ? -1.0 : sum * 0.5 / counted;
}
