// Plant files come from anywhere (the manager installs any file the user
// picks), so every offset, count and size the simulation and the drawing
// follow is checked once here, and they may then trust them.

#include "plant/engine/plant_validate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <map>
#include <set>
#include <vector>

#include "plant/engine/plant_file.h"
#include "plant/engine/species_records.h"

namespace {

// Every real the simulation and the drawing compute with must be a number:
// a NaN or an infinity in a file would otherwise run through every step
// (and be saved again) as a pot of infinite fertilizer or a node nowhere.
bool allFinite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}
// Tests the three components together, so that a vector with one bad part fails as a whole; the
// header and node checks below pass their vectors through here.
bool finite(const Vec3& v) {
    return allFinite({v.x, v.y, v.z});
}

// The fields are listed by hand, so a real added to PlantHeader goes unchecked until it is named
// here too. The header's curve references are not in the list; run passes them to curve, which
// also follows their offsets.
bool finiteHeader(const PlantHeader& h) {
    return allFinite({h.unitHeight,       h.plantScale, h.anchorX,    h.anchorY,    h.moistureTarget, h.nutrientTarget,
                      h.temperature,      h.light,      h.water,      h.fertilizer, h.idealWater,     h.idealFertilizer,
                      h.idealTemperature, h.idealLight, h.brightness, h.relLeft,    h.relTop,         h.relRight,
                      h.relBottom,        h.minWidth,   h.maxWidth,   h.minHeight,  h.maxHeight}) &&
           finite(h.lightDirection);
}

bool finiteNode(const PlantNode& n) {
    return allFinite({n.development, n.sizeX, n.sizeY, n.sizeZ, n.widthFactor, n.lengthFactor, n.moisture, n.nutrient,
                      n.moistureRateDown, n.moistureRateUp, n.nutrientRateDown, n.nutrientRateUp}) &&
           finite(n.sideRel) && finite(n.directionRel) && finite(n.axis0) && finite(n.axis1) && finite(n.axis2) &&
           finite(n.attachment) && finite(n.position);
}

// Covers only the plain reals of the record. Its curves are checked one by one in organClass,
// after this test has passed.
bool finiteOrganClass(const OrganClass& u) {
    return allFinite({u.widthFactorMin,   u.widthFactorMax,     u.lengthFactorMin,       u.lengthFactorMax,
                      u.moistureRateDown, u.moistureRateUp,     u.moistureRateSpread,    u.nutrientRateDown,
                      u.nutrientRateUp,   u.nutrientRateSpread, u.moistureDeclineFactor, u.nutrientDeclineFactor,
                      u.moistureLow,      u.moistureHigh,       u.nutrientLow,           u.nutrientHigh,
                      u.moistureMin,      u.moistureMax,        u.nutrientMin,           u.nutrientMax});
}

bool finitePlacement(const Placement& q) {
    return allFinite({q.radius, q.polar, q.azimuth, q.scaleMin, q.scaleMax, q.polarMin, q.polarMax, q.polarFlipChance,
                      q.azimuthMin, q.azimuthMax, q.azimuthFlipChance, q.rollMin, q.rollMax, q.rollFlipChance});
}

// Walks the species data the way its offsets lead: header curves, nodes, node types, organ
// classes, appearances, meshes, materials and colour sources. Offsets already met are kept in sets
// and maps, so a record shared by many others is examined once and the walk ends even where types
// refer to each other. The first failure makes run return false and nothing continues after it;
// the marking of offsets before their check depends on that.
class SpeciesValidator {
public:
    // The plant is held by reference and must outlive the validator and stay unchanged during run.
    // Every offset is measured against size_, taken once here.
    explicit SpeciesValidator(const Plant& plant) : plant_(plant), size_(plant.headerSize()) {}

    bool run() {
        const PlantHeader& h = plant_.header();
        if (h.stepSeconds == 0 || h.capacityIncrement > kMaxCapacityIncrement) return false;
        if (!finiteHeader(h)) return false;
        // The drawing sizes its work space from these.
        if (h.maxMeshFaces > size_ / sizeof(MeshFace) || h.maxMeshVertices > size_ / sizeof(MeshVertex)) return false;
        // The curves referred to directly by the header are followed here, because the walk from
        // the nodes starts at their types and does not come back to these references.
        for (const CurveRef* ref :
             {&h.waterUseByCount, &h.waterUseByTemperature, &h.fertilizerUseByCount, &h.seasonCurve,
              &h.growthByTemperature, &h.growthByLight, &h.moistureByWater, &h.nutrientByFertilizer})
            if (!curve(*ref)) return false;
        // The order matters: nodes puts the types in use on the work list and pendingTypes then
        // empties it. Swapped, the list would still be empty when it was drained and no type would
        // be checked.
        return nodes() && pendingTypes();
    }

private:
    // Compares the length with what is left after the offset instead of adding the two, so a huge
    // length cannot wrap around and pass. With a size of 100, offset 90 takes a length of 10 but
    // not 11, and offset 100 takes only a length of 0.
    bool inside(std::int64_t offset, std::uint64_t length) const {
        return offset >= 0 && static_cast<std::uint64_t>(offset) <= size_ &&
               length <= size_ - static_cast<std::uint64_t>(offset);
    }

    // The curve's fixed part and points lie inside and are numbers; its
    // values are then the range [low, high] (linear between points, flat
    // beyond both ends).
    bool curveAt(std::int64_t offset, double multiplier, double* low = nullptr, double* high = nullptr) const {
        if (!inside(offset, sizeof(Curve))) return false;
        // The curve is copied out rather than read through a cast pointer, since an offset from a
        // file need not be aligned for a double.
        Curve c;
        std::memcpy(&c, plant_.bytes() + offset, sizeof(c));
        if (!allFinite({c.repeatCount, c.repeatStart, c.repeatEnd})) return false;
        // The point count is stored as a real and truncated: 3.7 means three points, while 0.9
        // becomes 0 and is refused. Writing the test as !(count >= 1.0) also refuses a NaN, and
        // the upper bound keeps the conversion to 32 bits in range.
        double count = std::trunc(c.pointCount);
        if (!(count >= 1.0) || count > static_cast<double>(size_)) return false;
        auto n = static_cast<std::uint32_t>(count);
        if (!inside(offset + static_cast<std::int64_t>(sizeof(Curve)), std::uint64_t{n} * sizeof(CurvePoint)))
            return false;
        // Starting from the infinities lets the first point set both ends. At least one point
        // exists by now, so both are finite when the loop is over.
        double lo = INFINITY, hi = -INFINITY;
        for (std::uint32_t i = 0; i < n; ++i) {
            CurvePoint p;
            std::memcpy(&p, plant_.bytes() + offset + sizeof(Curve) + i * sizeof(CurvePoint), sizeof(p));
            // The range is taken after multiplying, so a negative multiplier, which swaps the
            // highest and lowest point, still gives low <= high. The product can also overflow
            // although both factors are finite, hence the test on y and not on p.y.
            double y = p.y * multiplier;
            if (!std::isfinite(p.x) || !std::isfinite(y)) return false;
            lo = std::min(lo, y);
            hi = std::max(hi, y);
        }
        // The range is handed back only when both pointers are given; a caller that wants one end
        // has to supply both, as indexCurve does.
        if (low && high) {
            *low = lo;
            *high = hi;
        }
        return true;
    }
    bool curve(const CurveRef& ref) const {
        return allFinite({ref.xDivisor, ref.yMultiplier}) && curveAt(ref.offset, ref.yMultiplier);
    }
    // The multiplier needs no test of its own: there is at least one point, and a NaN or infinite
    // multiplier makes that point's product NaN or infinite, which curveAt refuses.
    bool curve(const CompactCurveRef& ref) const { return curveAt(ref.offset, ref.yMultiplier); }
    // A curve whose truncated values index a table of count entries.
    bool indexCurve(const CompactCurveRef& ref, std::uint64_t count, double* high = nullptr) const {
        double lo, hi;
        if (!curveAt(ref.offset, ref.yMultiplier, &lo, &hi)) return false;
        // Truncation goes towards zero, so anything above -1 becomes index 0 or more. With count
        // 4, the values -0.9 and 3.9 give 0 and 3 and pass, while -1.0 and 4.0 are refused.
        if (!(lo > -1.0) || !(hi < static_cast<double>(count))) return false;
        if (high) *high = hi;
        return true;
    }

    bool nodes() {
        std::uint32_t count = plant_.header().nodeCount;
        // Node 0 is the root and the only node without a parent. Walks along the parents end at
        // its -1.
        if (plant_.node(0).parent != -1) return false;
        for (std::uint32_t i = 0; i < count; ++i)
            if (!finiteNode(plant_.node(i))) return false;
        // Nodes are taken in rising order because isAncestor relies on the parents of all lower
        // nodes having been checked already.
        for (std::uint32_t i = 1; i < count; ++i) {
            const PlantNode& n = plant_.node(i);
            // A parent must come before its child. That rules out cycles, since every step towards
            // the root lowers the index.
            if (n.parent < 0 || static_cast<std::uint32_t>(n.parent) >= i) return false;
            if (!isAncestor(i, n.orientationRef) || !isAncestor(i, n.tropismRef)) return false;
            // The node's rule index is held against the plant-wide capacity, the same limit
            // checkNodeType sets for the rule count of a type.
            if (n.ruleIndex >= plant_.ruleCountCapacity()) return false;
            // That value marks a node being removed.
            if (n.development == kRemovedDevelopment) return false;
            if (!nodeType(n.nodeType)) return false;
        }
        return true;
    }
    // Climbs from the node's parent to the root looking for the candidate; the node itself does
    // not count. Indices fall on the way, so the climb can stop once it is below the candidate:
    // with parents 5 -> 3 -> 1 -> 0 and candidate 2, it passes 3, reaches 1 and answers false.
    bool isAncestor(std::uint32_t node, std::int32_t candidate) const {
        if (candidate < 0 || static_cast<std::uint32_t>(candidate) >= node) return false;
        for (std::int32_t a = plant_.node(node).parent; a >= 0; a = plant_.node(static_cast<std::uint32_t>(a)).parent) {
            if (a == candidate) return true;
            if (a < candidate) return false;
        }
        return false;
    }

    // Node types reached from rules are checked from a work list, so that a
    // species whose types refer to one another needs no recursion.
    bool nodeType(std::int32_t offset) {
        // Only queues the offset, without looking at it, so the true returned here says nothing
        // about the type. The verdict comes from checkNodeType when pendingTypes takes the offset
        // off the list.
        if (!nodeTypes_.insert(offset).second) return true;
        pending_.push_back(offset);
        return true;
    }
    bool pendingTypes() {
        // Checking a type may queue its child types, and this same loop picks them up. It ends
        // because nodeTypes_ lets each offset onto the list only once.
        while (!pending_.empty()) {
            std::int32_t offset = pending_.back();
            pending_.pop_back();
            if (!checkNodeType(offset)) return false;
        }
        return true;
    }
    bool checkNodeType(std::int32_t offset) {
        // The fixed part must fit before ruleCount can be read from it, and only then can the
        // length of the rule array be tested.
        if (!inside(offset, sizeof(NodeType))) return false;
        auto t = speciesRecord<NodeType>(plant_, static_cast<std::uint32_t>(offset));
        if (t.ruleCount > plant_.ruleCountCapacity()) return false;
        if (!inside(offset, kNodeTypeRulesOffset + std::uint64_t{t.ruleCount} * sizeof(ChildRule))) return false;
        if (!curve(t.sizeXByDevelopment) || !curve(t.sizeYByDevelopment) || !curve(t.sizeZByDevelopment)) return false;
        if (!organClass(t.organClass)) return false;
        for (std::uint32_t i = 0; i < t.ruleCount; ++i) {
            auto rule = speciesRecord<ChildRule>(
                plant_, static_cast<std::uint32_t>(offset) + kNodeTypeRulesOffset + i * sizeof(ChildRule));
            if (!curve(rule.chanceByDevelopment)) return false;
            if (!inside(rule.placement, sizeof(Placement))) return false;
            if (!finitePlacement(speciesRecord<Placement>(plant_, static_cast<std::uint32_t>(rule.placement))))
                return false;
            // The result can be ignored, as nodeType does nothing but queue the child type; a bad
            // offset is refused when its turn comes.
            nodeType(rule.childType);
        }
        return true;
    }

    bool organClass(std::int32_t offset) {
        // The offset is marked before it is checked. A second visit answering true is still right,
        // because a failed check ends the whole validation and no later visit takes place. The
        // appearance and colour source checks work the same way.
        if (!organClasses_.insert(offset).second) return true;
        if (!inside(offset, sizeof(OrganClass))) return false;
        auto u = speciesRecord<OrganClass>(plant_, static_cast<std::uint32_t>(offset));
        if (!finiteOrganClass(u)) return false;
        for (const CurveRef* ref :
             {&u.bendByDevelopment, &u.sizeByMoisture, &u.droopByMoisture, &u.declineChanceByDay,
              &u.declineChanceByMoisture, &u.nutrientDeclineChance, &u.declineChanceByDevelopment, &u.creationBySeason,
              &u.vitalityByAge, &u.creationByParentMoisture, &u.creationByGrowth, &u.budgetByGrowth,
              &u.growthByMoisture, &u.growthByNutrient, &u.trackingByDevelopment, &u.growthBySeason})
            if (!curve(*ref)) return false;
        return appearance(u.appearance);
    }

    bool appearance(std::int32_t offset) {
        if (!appearances_.insert(offset).second) return true;
        if (!inside(offset, sizeof(Appearance))) return false;
        auto a = speciesRecord<Appearance>(plant_, static_cast<std::uint32_t>(offset));
        if (a.columns == 0) return true;  // never drawn: nothing else is read
        std::uint64_t meshCount = std::uint64_t{a.columns} * a.rows;
        if (a.rows == 0 || !inside(offset, kAppearanceMeshesOffset + meshCount * 4)) return false;
        // The two stage curves choose a column and a row of the mesh table, so their values must
        // stay within it; the two shade curves only need finite values.
        if (!indexCurve(a.stageByDevelopment, a.columns) || !indexCurve(a.stageByMoisture, a.rows) ||
            !curve(a.shadeByLight) || !curve(a.edgeShadeBySize))
            return false;
        // Collects the highest mixing positions over all meshes of this appearance, since one
        // mixing table, stored right behind the mesh offsets, serves them all.
        double mixHigh = 0.0, nutrientHigh = 0.0;
        for (std::uint64_t i = 0; i < meshCount; ++i) {
            std::uint32_t meshOffset;
            std::memcpy(&meshOffset, plant_.bytes() + offset + kAppearanceMeshesOffset + i * 4, 4);
            if (!mesh(meshOffset, mixHigh, nutrientHigh)) return false;
        }
        // The drawing reads the mixing table bilinearly at (trunc m, trunc q)
        // and one further entry in each direction.
        std::uint64_t tableStart = offset + kAppearanceMeshesOffset + meshCount * 4;
        // The table is stored row after row, mixWidth entries to a row. With highs of 2.7 and 1.2
        // and a mixWidth of 4, the last entry is (2 + 1) + 4 * (1 + 1) = 11, so 12 entries of 4
        // bytes must fit.
        std::uint64_t lastEntry = (static_cast<std::uint64_t>(mixHigh) + 1) +
                                  std::uint64_t{a.mixWidth} * (static_cast<std::uint64_t>(nutrientHigh) + 1);
        return inside(static_cast<std::int64_t>(tableStart), (lastEntry + 1) * 4);
    }

    // Each mesh is checked fully once; the highest mixing positions of its
    // materials are remembered for the appearances that use it.
    struct MeshReach {
        double mixHigh;
        double nutrientHigh;
    };
    bool mesh(std::uint32_t offset, double& mixHigh, double& nutrientHigh) {
        auto known = meshes_.find(offset);
        if (known == meshes_.end()) {
            MeshReach reach{0.0, 0.0};
            if (!checkMesh(offset, reach)) return false;
            known = meshes_.emplace(offset, reach).first;
        }
        // The caller's highs are only ever raised, so one pair of variables can gather the reach
        // of several meshes. This happens for a mesh already known as well, because another
        // appearance may have a smaller table.
        mixHigh = std::max(mixHigh, known->second.mixHigh);
        nutrientHigh = std::max(nutrientHigh, known->second.nutrientHigh);
        return true;
    }
    bool checkMesh(std::uint32_t offset, MeshReach& reach) {
        const PlantHeader& h = plant_.header();
        if (!inside(offset, sizeof(Mesh))) return false;
        auto m = speciesRecord<Mesh>(plant_, offset);
        // Holding each mesh to the header's maxima is what makes those maxima usable as work space
        // sizes. A mesh without vertices passes only if it has no faces, as any corner would then
        // be out of range.
        if (m.unit == 0 || m.vertexCount > h.maxMeshVertices || m.faceCount > h.maxMeshFaces) return false;
        if (!inside(m.vertices, std::uint64_t{m.vertexCount} * sizeof(MeshVertex))) return false;
        // Faces follow the mesh record directly and vary in length, so each one's place is known
        // only after the corner count of the one before. A face with 3 corners takes
        // sizeof(MeshFace) + 12 bytes.
        std::uint64_t at = std::uint64_t{offset} + sizeof(Mesh);
        for (std::uint32_t f = 0; f < m.faceCount; ++f) {
            if (!inside(static_cast<std::int64_t>(at), sizeof(MeshFace))) return false;
            auto face = speciesRecord<MeshFace>(plant_, static_cast<std::uint32_t>(at));
            // The drawing keeps maxMeshVertices + 1 points for one face.
            if (face.cornerCount == 0 || face.cornerCount > h.maxMeshVertices) return false;
            if (!inside(static_cast<std::int64_t>(at + sizeof(MeshFace)), std::uint64_t{face.cornerCount} * 4))
                return false;
            for (std::uint32_t k = 0; k < face.cornerCount; ++k) {
                std::uint32_t corner;
                std::memcpy(&corner, plant_.bytes() + at + sizeof(MeshFace) + k * 4, 4);
                // Only the bits under kCornerVertexMask are the vertex number; the other bits of
                // the corner are left out of the comparison.
                if ((corner & kCornerVertexMask) >= m.vertexCount) return false;
            }
            if (!material(face.material, reach)) return false;
            at += sizeof(MeshFace) + std::uint64_t{face.cornerCount} * 4;
        }
        return true;
    }

    bool material(std::uint32_t offset, MeshReach& reach) {
        auto known = materials_.find(offset);
        if (known == materials_.end()) {
            if (!inside(offset, sizeof(Material))) return false;
            auto m = speciesRecord<Material>(plant_, offset);
            MeshReach own{0.0, 0.0};
            // The file size serves as a generous limit here, which keeps the later conversion to
            // an integer in range. The real limit depends on the mixing table, which belongs to
            // the appearance and is tested there with these highs.
            if (!indexCurve(m.moisturePosition, size_, &own.mixHigh) ||
                !indexCurve(m.nutrientPosition, size_, &own.nutrientHigh))
                return false;
            // A curve lying wholly between -1 and 0 is allowed and truncates to position 0, so its
            // high is raised to 0 as well.
            own.mixHigh = std::max(own.mixHigh, 0.0);
            own.nutrientHigh = std::max(own.nutrientHigh, 0.0);
            const std::uint32_t sources[] = {m.frontColour,           m.backColour,
                                             m.lowMoistureColour,     m.highMoistureColour,
                                             m.lowNutrientColour,     m.highNutrientColour,
                                             m.edgeFrontColour,       m.edgeBackColour,
                                             m.edgeLowMoistureColour, m.edgeHighMoistureColour,
                                             m.edgeLowNutrientColour, m.edgeHighNutrientColour};
            for (std::uint32_t source : sources)
                if (!colourSource(source)) return false;
            known = materials_.emplace(offset, own).first;
        }
        reach.mixHigh = std::max(reach.mixHigh, known->second.mixHigh);
        reach.nutrientHigh = std::max(reach.nutrientHigh, known->second.nutrientHigh);
        return true;
    }

    bool colourSource(std::uint32_t offset) {
        if (!sources_.insert(offset).second) return true;
        if (!inside(offset, sizeof(ColourSource))) return false;
        auto s = speciesRecord<ColourSource>(plant_, offset);
        if (s.keyCount == 0 || !inside(offset, sizeof(ColourSource) + std::uint64_t{s.keyCount} * 4)) return false;
        // The position curve selects one of the keys, so its truncated values must be valid key
        // numbers.
        if (!indexCurve(s.position, s.keyCount)) return false;
        for (std::uint32_t k = 0; k < s.keyCount; ++k) {
            std::uint32_t keyOffset;
            std::memcpy(&keyOffset, plant_.bytes() + offset + sizeof(ColourSource) + k * 4, 4);
            if (!inside(keyOffset, sizeof(ColourKey))) return false;
            // The first byte of a key is its weight. From 128 on, a second colour slot at
            // kUserColourSlotBase + 4 * weight must lie inside too; a weight of 128 means 512
            // bytes beyond the base.
            std::uint8_t weight = plant_.bytes()[keyOffset];
            if (weight >= 128 && !inside(kUserColourSlotBase + 4 * weight, sizeof(ColourKey))) return false;
        }
        return true;
    }

    const Plant& plant_;
    std::uint32_t size_;
    std::set<std::int32_t> nodeTypes_, organClasses_, appearances_;
    std::set<std::uint32_t> sources_;
    // Holds only meshes and materials that passed, together with their reach, because an entry is
    // made after the check; the sets above take an offset before it.
    std::map<std::uint32_t, MeshReach> meshes_, materials_;
    std::vector<std::int32_t> pending_;
};

}  // namespace

bool validatePlantData(const Plant& plant) {
    // The size is asked only of a loaded plant, and the validator is built only once the data
    // reaches kSpeciesDataStart, since run reads the header straight away.
    if (!plant.loaded() || plant.headerSize() < kSpeciesDataStart) return false;
    return SpeciesValidator(plant).run();
}
