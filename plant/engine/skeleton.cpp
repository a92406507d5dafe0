/*
 * Places nodes in space in two stages. placeChild runs once for a new node: it draws the
 * attachment and angles at random, builds a direction and a side vector from chosen ancestors, and
 * stores both relative to the orientation ancestor. computeFrame then turns the stored vectors
 * back into world axes, applying bend first and droop second, and can be repeated without new
 * draws. It reads the frames of the parent and the referenced ancestors, which have lower indices,
 * so refreshFrames works upwards from node 1.
 */
#include "plant/engine/skeleton.h"

#include <cmath>

#include "plant/engine/curve.h"
#include "plant/engine/plant_random.h"
#include "plant/engine/simulation.h"
#include "plant/engine/species_records.h"

namespace {

Vec3 frameCombine(const PlantNode& frame, const Vec3& v) {
    return vecCombine(v, frame.axis0, frame.axis1, frame.axis2);
}

// The node's attachment point in world space: it moves outwards as the parent grows.
Vec3 attachmentPoint(const PlantNode& parent, const Vec3& attachment) {
    return parent.position + frameCombine(parent, vecScaleEach(attachment, parent.sizeX, parent.sizeY, parent.sizeZ));
}

// Rotates dir and W about F0 keeping their angle to F0; phi is measured from
// F2 towards F1, and newPhi gives the turned azimuth of dir.
template <class Rule>
void turn(Vec3& dir, Vec3& w, const Vec3& f0, const Vec3& f1, const Vec3& f2, Rule newPhi) {
    // dir and w must have unit length and f0, f1, f2 must be perpendicular unit vectors, because
    // the part along f0 is kept as it is while the rest is rebuilt from the angle. For dir = f2,
    // theta is a quarter turn and phi is 0; a newPhi of 0.5 then gives about 0.88 * f2 + 0.48 *
    // f1.
    double x = vecProject(dir, f0), y = vecProject(dir, f1), z = vecProject(dir, f2);
    double theta = std::atan2(std::sqrt(y * y + z * z), x);
    double phi = std::atan2(y, z);
    double turned = newPhi(phi);
    dir = (std::sin(theta) * std::cos(turned)) * f2 + (std::sin(theta) * std::sin(turned)) * f1 + x * f0;

    // w turns by the same difference in azimuth as dir, so the angle between the two is kept.
    double wx = vecProject(w, f0), wy = vecProject(w, f1), wz = vecProject(w, f2);
    double thetaW = std::atan2(std::sqrt(wy * wy + wz * wz), wx);
    double phiW = std::atan2(wy, wz) + (turned - phi);
    w = (std::sin(thetaW) * std::cos(phiW)) * f2 + (std::sin(thetaW) * std::sin(phiW)) * f1 + wx * f0;
}

// The horizontal of a frame perpendicular to dir, or the frame's axis1 when
// dir is vertical in it.
Vec3 horizontalAcross(const Vec3& dir, const PlantNode& frame) {
    // Swapping the two components and negating one gives a vector perpendicular to both dir and
    // axis2. Its length is the sine of the tilt for a unit dir: components 0.6, 0 and 0.8 give 0.6
    // * axis1.
    double c0 = vecProject(dir, frame.axis0), c1 = vecProject(dir, frame.axis1);
    Vec3 g = (-c1) * frame.axis0 + c0 * frame.axis1;
    return vecLength(g) < kVanishingLength ? frame.axis1 : g;
}

// f0 is the axis to turn about and f2 the zero of the azimuth. Callers pass them perpendicular but
// not always of unit length.
void normaliseFrame(Vec3& f0, Vec3& f1, Vec3& f2) {
    f1 = vecCross(f0, f2);
    vecNormalize(f2);
    vecNormalize(f1);
    vecNormalize(f0);
}

void bendDirection(const OrganClass& u, const PlantNode& tropism, double bend, Vec3& dir, Vec3& w) {
    Vec3 g = horizontalAcross(dir, tropism);
    Vec3 e = vecCross(g, dir);
    Vec3 f0, f1, f2;
    // Only the size of bendFrame counts, not its sign. Widening to 64 bits first lets even the
    // lowest 32-bit value be negated without overflow.
    switch (u.bendFrame < 0 ? -static_cast<std::int64_t>(u.bendFrame) : u.bendFrame) {
        case 0:
            f0 = tropism.axis0;
            f2 = tropism.axis2;
            break;
        case 1:
            f0 = tropism.axis1;
            f2 = tropism.axis2;
            break;
        case 2:
            f0 = tropism.axis2;
            f2 = tropism.axis0;
            break;
        case 3:
            // Turning about dir itself leaves the direction alone and only rolls w around it.
            f0 = dir;
            f2 = g;
            break;
        case 4:
            f0 = e;
            f2 = g;
            break;
        case 5:
            f0 = g;
            f2 = tropism.axis2;
            break;
        default:
            return;  // no turning frame
    }
    normaliseFrame(f0, f1, f2);
    // The modes add to the azimuth, scale it or replace it: with phi 0.4 and bend 0.5 they give
    // 0.9, 0.2 and 0.5.
    switch (u.bendMode) {
        case 1:
            turn(dir, w, f0, f1, f2, [bend](double phi) { return bend + phi; });
            break;
        case 2:
            turn(dir, w, f0, f1, f2, [bend](double phi) { return phi * bend; });
            break;
        case 3:
            turn(dir, w, f0, f1, f2, [bend](double) { return bend; });
            break;
        default:
            break;
    }
}

}  // namespace

AncestorSelection selectAncestors(const Plant& plant, std::uint32_t child, std::int32_t orientationSelector,
                                  std::int32_t tropismSelector, std::int32_t directionSelector,
                                  std::int32_t sideSelector) {
    const std::int32_t selectors[4] = {orientationSelector, tropismSelector, directionSelector, sideSelector};
    // Selector 0 is the root at once; the walk ends when all are chosen, so
    // that a child of a long chain does not walk the whole chain.
    std::int32_t chosen[4];
    int open = 0;
    for (int s = 0; s < 4; ++s) {
        chosen[s] = selectors[s] == 0 ? 0 : -1;
        if (selectors[s] != 0) ++open;
    }
    std::int32_t generation = 0, marked = 0;
    // One walk serves the four selectors, and the nearest match wins. If the parent is unmarked
    // and the grandparent marked, selectors 1 and -2 both choose the grandparent. The walk ends at
    // the root, whose parent is negative.
    for (std::int32_t a = plant.node(child).parent; a >= 0 && open > 0;
         a = plant.node(static_cast<std::uint32_t>(a)).parent) {
        --generation;
        if (plant.node(static_cast<std::uint32_t>(a)).marker != 0) ++marked;
        for (int s = 0; s < 4; ++s)
            if (chosen[s] < 0 && (selectors[s] == generation || selectors[s] == marked)) {
                chosen[s] = a;
                --open;
            }
    }
    for (std::int32_t& c : chosen)
        if (c < 0) c = 0;
    return {chosen[0], chosen[1], chosen[2], chosen[3]};
}

void placeChild(Plant& plant, std::uint32_t child) {
    PlantNode& c = plant.node(child);
    const PlantNode& parent = plant.node(static_cast<std::uint32_t>(c.parent));
    auto rule = speciesRecord<ChildRule>(plant, static_cast<std::uint32_t>(parent.nodeType) + kNodeTypeRulesOffset +
                                                    c.ruleIndex * static_cast<std::uint32_t>(sizeof(ChildRule)));
    auto q = speciesRecord<Placement>(plant, static_cast<std::uint32_t>(rule.placement));
    platform::CrtRandom& random = plant.random;

    c.attachment = uniform(random, q.scaleMin, q.scaleMax) * vecFromSpherical(q.radius, q.polar, q.azimuth);
    AncestorSelection refs =
        selectAncestors(plant, child, q.orientationSelector, q.tropismSelector, q.directionSelector, q.sideSelector);
    c.orientationRef = refs.orientation;
    c.tropismRef = refs.tropism;

    // The angles are drawn before the flips, each in its own statement, so the sequence of draws
    // is fixed.
    double a1 = uniform(random, q.polarMin, q.polarMax);
    double a2 = uniform(random, q.azimuthMin, q.azimuthMax);
    double a3 = uniform(random, q.rollMin, q.rollMax);
    if (chance(random, q.polarFlipChance)) a1 = -a1;
    if (chance(random, q.azimuthFlipChance)) a2 = -a2;
    if (chance(random, q.rollFlipChance)) a3 = -a3;

    const PlantNode& dirNode = plant.node(static_cast<std::uint32_t>(refs.direction));
    const PlantNode& sideNode = plant.node(static_cast<std::uint32_t>(refs.side));
    Vec3 dir = (std::sin(a1) * std::cos(a2)) * dirNode.axis0 + (std::sin(a1) * std::sin(a2)) * dirNode.axis1 +
               std::cos(a1) * dirNode.axis2;
    // The cross product vanishes when dir runs along the side node's axis2. The line from that
    // node to the attachment point is tried next, and its axis1 is the last resort.
    Vec3 v = vecCross(sideNode.axis2, dir);
    if (vecLength(v) < kVanishingLength) {
        v = vecCross(attachmentPoint(parent, c.attachment) - sideNode.position, dir);
        if (vecLength(v) < kVanishingLength) v = sideNode.axis1;
    }
    Vec3 w = vecCross(v, dir);
    vecNormalize(w);
    vecNormalize(v);
    // With a3 at 0 the cosine is practically 0 and side equals v.
    Vec3 side = std::cos(a3 + kQuarterTurn) * w + std::sin(a3 + kQuarterTurn) * v;

    const PlantNode& a = plant.node(static_cast<std::uint32_t>(refs.orientation));
    // Projecting onto the orientation node's axes stores components that frameCombine in
    // computeFrame turns back into world vectors.
    c.sideRel = {vecProject(side, a.axis0), vecProject(side, a.axis1), vecProject(side, a.axis2)};
    c.directionRel = {vecProject(dir, a.axis0), vecProject(dir, a.axis1), vecProject(dir, a.axis2)};
    vecNormalize(c.sideRel);
    vecNormalize(c.directionRel);
    computeFrame(plant, child);
}

void computeFrame(Plant& plant, std::uint32_t index) {
    PlantNode& n = plant.node(index);
    const PlantNode& parent = plant.node(static_cast<std::uint32_t>(n.parent));
    const PlantNode& orientation = plant.node(static_cast<std::uint32_t>(n.orientationRef));
    const PlantNode& tropism = plant.node(static_cast<std::uint32_t>(n.tropismRef));
    const PlantNode& root = plant.node(0);
    auto t = speciesRecord<NodeType>(plant, static_cast<std::uint32_t>(n.nodeType));
    auto u = speciesRecord<OrganClass>(plant, static_cast<std::uint32_t>(t.organClass));

    double k = evalCurve(plant, u.sizeByMoisture, n.moisture);
    n.sizeX = evalCurve(plant, t.sizeXByDevelopment, n.development) * k * n.widthFactor;
    n.sizeY = evalCurve(plant, t.sizeYByDevelopment, n.development) * k * n.widthFactor;
    n.sizeZ = evalCurve(plant, t.sizeZByDevelopment, n.development) * n.lengthFactor * k;
    n.position = attachmentPoint(parent, n.attachment);

    Vec3 w = frameCombine(orientation, n.sideRel);
    Vec3 dir = frameCombine(orientation, n.directionRel);
    double bend = evalCurve(plant, u.bendByDevelopment, n.development);
    double droop = evalCurve(plant, u.droopByMoisture, n.moisture);
    // A bend of 0 leaves the node unbent in each mode, although modes 2 and 3 would otherwise
    // force the azimuth to 0.
    if (bend != 0.0 && u.bendMode != 0) bendDirection(u, tropism, bend, dir, w);
    if (droop != 1.0) {
        // The azimuth is measured from straight down, the root's negated axis2, in the upright
        // plane through dir. A droop of 0.5 brings a direction 120 degrees from down to 60
        // degrees, and 1 would change nothing.
        Vec3 f0 = horizontalAcross(dir, root), f1, f2 = -root.axis2;
        normaliseFrame(f0, f1, f2);
        turn(dir, w, f0, f1, f2, [droop](double phi) { return phi * droop; });
    }
    n.axis0 = vecCross(w, dir);
    vecNormalize(n.axis0);
    n.axis1 = w;
    vecNormalize(n.axis1);
    n.axis2 = dir;
    vecNormalize(n.axis2);
}

// Repeated calls at one age return at once, even if levels have changed since. A child appended in
// between gets its frame from placeChild.
void refreshFrames(Plant& plant) {
    std::uint32_t age = plant.header().ageSteps;
    if (plant.framesComputed && plant.framesAge == age) return;
    for (std::uint32_t i = 1; i < plant.header().nodeCount; ++i) computeFrame(plant, i);
    plant.framesComputed = true;
    plant.framesAge = age;
}
