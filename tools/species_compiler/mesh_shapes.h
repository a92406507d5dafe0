#pragma once
// Meshes made from a few parameters instead of typed-in vertices: stems,
// leaf blades, thick succulent leaves, flower heads, pots, saucers and soil.
// Coordinates are in node units (x towards the viewer, y across, z along the
// growth axis from 0 to 1), scaled by kMeshUnit and later by the node's sizes.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

inline constexpr std::int32_t kMeshUnit = 1000;

struct ShapeFace {
    std::string material;
    std::vector<std::uint32_t> corners;  // vertex index | edge flag << 28
};

struct ShapeMesh {
    std::vector<std::int32_t> vertices;  // x, y, z triples
    std::vector<ShapeFace> faces;
};

// Builds the mesh a description names with "shape"; false with a message
// when the shape or one of its parameters is unknown or out of range.
bool buildShape(const nlohmann::json& description, ShapeMesh& mesh, std::string& error);
