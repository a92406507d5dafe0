#include "tools/species_compiler/mesh_shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

namespace {

constexpr std::uint32_t kLine = 1u << 28;
constexpr std::uint32_t kIndex = 0x0FFFFFFFu;

struct Edge {
    std::uint32_t from, to;
};

// Lines the drawing will make: a flagged corner draws the edge from the
// corner before it (the last corner for the first).
std::vector<Edge> flaggedEdges(const ShapeMesh& mesh) {
    std::vector<Edge> out;
    for (const ShapeFace& face : mesh.faces)
        for (std::size_t i = 0; i < face.corners.size(); ++i)
            if (face.corners[i] & kLine) {
                std::uint32_t before = face.corners[(i + face.corners.size() - 1) % face.corners.size()];
                out.push_back({before & kIndex, face.corners[i] & kIndex});
            }
    return out;
}

double y(const ShapeMesh& mesh, std::uint32_t v) {
    return mesh.vertices[3 * v + 1];
}
double z(const ShapeMesh& mesh, std::uint32_t v) {
    return mesh.vertices[3 * v + 2];
}

ShapeMesh build(const char* text) {
    ShapeMesh mesh;
    std::string error;
    EXPECT_TRUE(buildShape(nlohmann::json::parse(text), mesh, error)) << error;
    return mesh;
}

struct LeafCase {
    const char* description;
    int segments;
    bool midrib;
};

// Leaves get lines along their rim only: a line on every corner would also
// draw each join between segments and the midrib, a net across the leaf.
TEST(SpeciesMeshes, LeafLinesFollowTheRimOnly) {
    const LeafCase cases[] = {
        {R"({"shape": "blade", "segments": 4, "profile": [0.5, 1.0, 0.5], "material": "leaf"})", 4, false},
        {R"({"shape": "blade", "segments": 3, "profile": [0.4, 0.8], "material": "leaf", "midrib": true})", 3, true},
        {R"({"shape": "thickLeaf", "segments": 5, "profile": [0.3, 1.0, 0.4], "material": "leaf"})", 5, false},
    };
    for (const LeafCase& c : cases) {
        SCOPED_TRACE(c.description);
        ShapeMesh mesh = build(c.description);
        std::set<std::pair<std::uint32_t, std::uint32_t>> rim, rib;
        for (const Edge& e : flaggedEdges(mesh)) {
            // Every line runs along the leaf, from one segment boundary to the next.
            EXPECT_NE(z(mesh, e.from), z(mesh, e.to));
            auto key = std::minmax(e.from, e.to);
            bool onMidrib = y(mesh, e.from) == 0 && y(mesh, e.to) == 0;
            if (onMidrib) {
                rib.insert(key);
                continue;
            }
            // A rim line stays on one side of the leaf.
            EXPECT_GT(y(mesh, e.from) * y(mesh, e.to), 0);
            rim.insert(key);
        }
        EXPECT_EQ(rim.size(), 2u * c.segments);
        EXPECT_EQ(rib.size(), c.midrib ? static_cast<std::size_t>(c.segments) : 0u);
    }
}

TEST(SpeciesMeshes, OutlineFalseDrawsNoLinesAndOutlinedBandsFlagEveryCorner) {
    ShapeMesh bare = build(R"({"shape": "blade", "segments": 4, "material": "leaf", "outline": false})");
    EXPECT_TRUE(flaggedEdges(bare).empty());

    ShapeMesh stem = build(R"({"shape": "cylinder", "sides": 5, "material": "stem", "outline": true})");
    ASSERT_EQ(stem.faces.size(), 5u);
    for (const ShapeFace& face : stem.faces)
        for (std::uint32_t corner : face.corners) EXPECT_TRUE(corner & kLine);
}

}  // namespace
