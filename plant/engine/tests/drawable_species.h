#pragma once
// The engine tests' species with a shape: leaves show one square face in the
// y-z plane (corners (-1, 0), (1, 0), (1, 2), (-1, 2) times the node's sizes),
// coloured by single-key colour sources a test can change.

#include <cstdint>
#include <vector>

#include "plant/engine/species_records.h"
#include "plant/engine/tests/test_species.h"

namespace plant_test {

struct DrawableSpecies : TestSpecies {
    std::uint32_t appearance = 0, mesh = 0, material = 0;
    // The twelve colour sources in Material order.
    std::uint32_t sources[12] = {};
    // Entries (base weight << 8 | moisture share), mixWidth 2, two rows.
    std::uint32_t mixTable[4] = {0, 0, 0, 0};

    // Colours of the fill (front, back) and edges (front, back); the other
    // sources are weight 0.
    static constexpr ColourKey kFront{100, 0, 160, 0};        // green
    static constexpr ColourKey kBack{100, 0, 0, 200};         // red
    static constexpr ColourKey kEdgeFront{100, 0, 255, 255};  // yellow
    static constexpr ColourKey kEdgeBack{100, 255, 0, 0};     // blue
    static constexpr ColourKey kOther{0, 90, 90, 90};

    explicit DrawableSpecies(const std::uint32_t* cornerFlags = nullptr, const std::uint32_t* mix = nullptr) {
        if (mix)
            for (int e = 0; e < 4; ++e) mixTable[e] = mix[e];
        std::uint32_t flags[4] = {0, 0, 0, 0};
        if (cornerFlags)
            for (int k = 0; k < 4; ++k) flags[k] = cornerFlags[k];
        PlantHeader& h = b.header();
        h.maxMeshFaces = 4;
        h.maxMeshVertices = 8;
        h.maxHeight = h.maxWidth = 10.0;
        h.minHeight = h.minWidth = 0.0;
        h.anchorX = h.anchorY = 0.5;
        h.unitHeight = 0.1;
        h.lightDirection = {1.0, 0.0, 0.0};
        std::uint32_t zeroPosition = b.addCurve({{0.0, 0.0}});
        for (int s = 0; s < 12; ++s) {
            ColourKey key = s == 0 ? kFront : s == 1 ? kBack : s == 6 ? kEdgeFront : s == 7 ? kEdgeBack : kOther;
            std::uint32_t keyOffset = b.add(key);
            ColourSource source{1, {zeroPosition, 1, 1}};
            sources[s] = b.add(source);
            b.addBytes(&keyOffset, 4);
        }
        Material m{};
        std::memcpy(&m, sources, sizeof(sources));
        m.moisturePosition = m.nutrientPosition = {zeroPosition, 1, 1};
        material = b.add(m);
        const MeshVertex vertices[4] = {{0, -100, 0}, {0, 100, 0}, {0, 100, 200}, {0, -100, 200}};
        std::uint32_t vertexOffset = b.addBytes(vertices, sizeof(vertices));
        // Records with their variable parts in one piece: the builder aligns every addition.
        std::vector<std::uint32_t> meshWords = {100, 4, vertexOffset, 1, material, 4};
        for (std::uint32_t k = 0; k < 4; ++k) meshWords.push_back(k | (flags[k] << 28));
        mesh = b.addBytes(meshWords.data(), meshWords.size() * 4);
        Appearance a{};
        a.columns = a.rows = 1;
        a.mixWidth = 2;
        a.stageByDevelopment = a.stageByMoisture = a.shadeByLight = a.edgeShadeBySize = {zeroPosition, 1, 1};
        std::vector<std::uint8_t> record(sizeof(a) + 4 + sizeof(mixTable));
        std::memcpy(record.data(), &a, sizeof(a));
        std::memcpy(record.data() + sizeof(a), &mesh, 4);
        std::memcpy(record.data() + sizeof(a) + 4, mixTable, sizeof(mixTable));
        appearance = b.addBytes(record.data(), record.size());
        OrganClass leaf = leafOrgan();
        leaf.appearance = static_cast<std::int32_t>(appearance);
        setLeafOrgan(leaf);
    }
};

// A leaf standing at `position` with the identity frame and sizes s.
inline PlantNode leafAt(const DrawableSpecies& species, Vec3 position, double s = 1.0) {
    PlantNode n = childNode(0, species.leafType);
    n.position = position;
    n.axis0 = {1, 0, 0};
    n.axis1 = {0, 1, 0};
    n.axis2 = {0, 0, 1};
    n.sizeX = n.sizeY = n.sizeZ = s;
    n.development = 0.5;
    return n;
}

}  // namespace plant_test
