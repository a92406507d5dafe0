/*
 * Turns a JSON object of shape parameters into integer vertices and polygon faces. buildShape
 * picks a builder function by the "shape" name and hands it a Shape, which both reads the
 * parameters and appends to the mesh. Builders make vertices first and pass the returned indices
 * on as face corners. A bad parameter does not stop a builder: it goes on with a fallback, and
 * finish reports the first error afterwards.
 */
#include "tools/species_compiler/mesh_shapes.h"

#include <cmath>
#include <functional>
#include <set>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Marks a polygon corner as the end of a drawn edge. The low 28 bits stay the vertex index, so
// corner 5 with a line is 0x10000005 and a mesh must keep fewer than 2^28 vertices.
constexpr std::uint32_t kLine = 1u << 28;

using nlohmann::json;

// Reader and mesh writer in one. Each getter notes its key in used_ before looking at the value,
// which is how finish can tell a misspelt key from an optional one left out.
class Shape {
public:
    Shape(const json& d, ShapeMesh& mesh) : d_(d), mesh_(mesh) {}

    double number(const char* key, double fallback, double low, double high) {
        used_.insert(key);
        if (!d_.contains(key)) return fallback;
        if (!d_[key].is_number()) return fail(std::string(key) + " must be a number"), fallback;
        double v = d_[key].get<double>();
        if (!(v >= low && v <= high))
            return fail(std::string(key) + " must lie within " + std::to_string(low) + " .. " + std::to_string(high)),
                   fallback;
        return v;
    }
    int count(const char* key, int fallback, int low, int high) {
        return static_cast<int>(number(key, fallback, low, high));
    }
    // Gives only the name; the species compiler resolves it to a record later. An empty result
    // means absent, which thickLeaf uses to let the underside take the top's material.
    std::string material(const char* key, bool required = true) {
        used_.insert(key);
        if (!d_.contains(key)) {
            if (required) fail(std::string("missing material ") + key);
            return {};
        }
        if (!d_[key].is_string()) return fail(std::string(key) + " must name a material"), std::string();
        return d_[key].get<std::string>();
    }
    bool flag(const char* key, bool fallback) {
        used_.insert(key);
        if (!d_.contains(key)) return fallback;
        if (!d_[key].is_boolean()) return fail(std::string(key) + " must be true or false"), fallback;
        return d_[key].get<bool>();
    }
    std::vector<double> list(const char* key, std::vector<double> fallback) {
        used_.insert(key);
        if (!d_.contains(key)) return fallback;
        std::vector<double> out;
        if (!d_[key].is_array() || d_[key].size() < 2)
            return fail(std::string(key) + " must list two or more numbers"), fallback;
        for (const json& v : d_[key]) {
            if (!v.is_number()) return fail(std::string(key) + " must list numbers"), fallback;
            out.push_back(v.get<double>());
        }
        return out;
    }

    // Rounds to the nearest thousandth of a node unit, 0.55 becoming 550. The index is taken
    // before the push, so the first vertex is 0.
    std::uint32_t vertex(double x, double y, double z) {
        auto index = static_cast<std::uint32_t>(mesh_.vertices.size() / 3);
        for (double c : {x, y, z}) mesh_.vertices.push_back(static_cast<std::int32_t>(std::lround(c * kMeshUnit)));
        return index;
    }
    // A bool picks this overload and flags all corners or none. Masks must be std::uint32_t,
    // because a plain int would fit both overloads equally well and not compile.
    void face(const std::string& material, std::vector<std::uint32_t> corners, bool outline) {
        face(material, std::move(corners), outline ? ~0u : 0u);
    }
    // A corner's edge flag draws the edge that ends at that corner (from the
    // corner before it); bit i of lines flags corner i.
    void face(const std::string& material, std::vector<std::uint32_t> corners, std::uint32_t lines) {
        for (std::size_t i = 0; i < corners.size() && i < 32; ++i)
            if (lines & (1u << i)) corners[i] |= kLine;
        mesh_.faces.push_back({material, std::move(corners)});
    }

    // Call it after the builder has read everything, as a key not yet asked for counts as unknown.
    // "shape" is added by hand because buildShape reads it without a getter.
    bool finish(std::string& error) {
        used_.insert("shape");
        for (auto it = d_.begin(); it != d_.end(); ++it)
            if (!used_.count(it.key())) fail("unknown parameter " + it.key());
        error = error_;
        return error_.empty();
    }
    void fail(const std::string& message) {
        if (error_.empty()) error_ = message;
    }

private:
    const json& d_;
    ShapeMesh& mesh_;
    std::set<std::string> used_;
    std::string error_;
};

// Width along a blade at t (0 base .. 1 tip), from a profile of samples.
double sampleProfile(const std::vector<double>& profile, double t) {
    // Maps t onto the gaps between samples: with blade's seven default samples t = 0.25 lands at
    // 1.5, halfway between 0.55 and 0.85, and gives 0.70.
    double at = t * static_cast<double>(profile.size() - 1);
    auto i = static_cast<std::size_t>(std::floor(at));
    // At the tip there is no next sample to blend with, so the last one is returned.
    if (i >= profile.size() - 1) return profile.back();
    double f = at - static_cast<double>(i);
    return profile[i] * (1 - f) + profile[i + 1] * f;
}

// A ring of points around the z axis at height z.
std::vector<std::uint32_t> ring(Shape& s, int sides, double radius, double z, double phase = 0.0) {
    std::vector<std::uint32_t> out;
    for (int i = 0; i < sides; ++i) {
        double a = phase + 2 * kPi * i / sides;
        out.push_back(s.vertex(radius * std::cos(a), radius * std::sin(a), z));
    }
    return out;
}

// Quads between two rings, outward facing.
void band(Shape& s, const std::vector<std::uint32_t>& lower, const std::vector<std::uint32_t>& upper,
          const std::string& material, bool outline) {
    // Both rings need the same number of points. The modulo joins the last point back to the
    // first: with six points, i = 5 pairs with j = 0.
    std::size_t n = lower.size();
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t j = (i + 1) % n;
        s.face(material, {lower[i], lower[j], upper[j], upper[i]}, outline);
    }
}

void cylinder(Shape& s) {
    int sides = s.count("sides", 6, 3, 32);
    double bottom = s.number("radiusBottom", 1.0, 0.0, 10.0), top = s.number("radiusTop", 1.0, 0.0, 10.0);
    std::string m = s.material("material");
    bool outline = s.flag("outline", false);
    band(s, ring(s, sides, bottom, 0.0), ring(s, sides, top, 1.0), m, outline);
}

// A leaf blade in the y-z plane: folded along its midrib (fold moves the
// edges towards +x), curled along its length (curl bends the tip towards +x).
void blade(Shape& s, double azimuth = 0.0, double tilt = 0.0, double length = 1.0, double widthScale = 1.0,
           const std::string& forcedMaterial = {}) {
    int segments = s.count("segments", 6, 1, 24);
    std::vector<double> profile = s.list("profile", {0.0, 0.55, 0.85, 1.0, 0.9, 0.6, 0.0});
    double fold = s.number("fold", 0.15, -2.0, 2.0), curl = s.number("curl", 0.0, -3.0, 3.0);
    std::string m = forcedMaterial.empty() ? s.material("material") : forcedMaterial;
    bool outline = s.flag("outline", true), midrib = s.flag("midrib", false);
    // A petal of a flower head is turned by azimuth about z and tilted out by tilt.
    auto place = [&](double x, double y, double z) {
        // Tilt comes before azimuth: turning first would lean every petal towards +x. With both at
        // 90 degrees the tip (0, 0, 1) goes to (1, 0, 0) and then to (0, 1, 0).
        double ct = std::cos(tilt), st = std::sin(tilt);
        double px = x * ct + z * st, pz = -x * st + z * ct;
        double ca = std::cos(azimuth), sa = std::sin(azimuth);
        return s.vertex(px * ca - y * sa, px * sa + y * ca, pz);
    };
    std::vector<std::uint32_t> mid, left, right;
    for (int k = 0; k <= segments; ++k) {
        double t = static_cast<double>(k) / segments;
        double w = sampleProfile(profile, t) * widthScale;
        // The square keeps the base in line with the axis: with curl 0.4 the middle moves by 0.1
        // and the tip by 0.4.
        double bend = curl * t * t;
        mid.push_back(place(bend * length, 0.0, t * length));
        left.push_back(place((bend + fold * w) * length, -0.5 * w * length, t * length));
        right.push_back(place((bend + fold * w) * length, 0.5 * w * length, t * length));
    }
    // Only the blade's rim (and the midrib if asked) gets lines: flagging the
    // joins between segments would draw a net across the leaf.
    std::uint32_t leftLines = outline ? 1u << 2 : 0u;
    // The bits depend on the corner order below: corner 3 of a right-hand face ends the edge from
    // right[k + 1] to right[k], and corner 1 ends the midrib edge from mid[k]. Reordering corners
    // means changing the masks.
    std::uint32_t rightLines = (outline ? 1u << 3 : 0u) | (midrib ? 1u << 1 : 0u);
    for (int k = 0; k < segments; ++k) {
        s.face(m, {mid[k], left[k], left[k + 1], mid[k + 1]}, leftLines);
        s.face(m, {mid[k], mid[k + 1], right[k + 1], right[k]}, rightLines);
    }
}

// A fleshy leaf: a blade with a thickness profile above and below.
void thickLeaf(Shape& s) {
    int segments = s.count("segments", 5, 1, 24);
    std::vector<double> profile = s.list("profile", {0.3, 0.9, 1.0, 0.7, 0.0});
    std::vector<double> thickness = s.list("thickness", {0.4, 0.45, 0.4, 0.25, 0.0});
    double curl = s.number("curl", 0.0, -3.0, 3.0);
    std::string top = s.material("material"), under = s.material("underside", false);
    if (under.empty()) under = top;
    bool outline = s.flag("outline", true);
    std::vector<std::uint32_t> upper, lower, left, right;
    for (int k = 0; k <= segments; ++k) {
        double t = static_cast<double>(k) / segments;
        // Both profiles hold full measures and are halved here, because the points lie on either
        // side of the leaf's middle surface. At the base the defaults give w = 0.15 and h = 0.2.
        double w = sampleProfile(profile, t) * 0.5, h = sampleProfile(thickness, t) * 0.5;
        double bend = curl * t * t;
        upper.push_back(s.vertex(bend + h, 0.0, t));
        lower.push_back(s.vertex(bend - h, 0.0, t));
        left.push_back(s.vertex(bend, -w, t));
        right.push_back(s.vertex(bend, w, t));
    }
    // Lines only along the leaf's two side edges, not across it.
    std::uint32_t second = outline ? 1u << 2 : 0u, third = outline ? 1u << 3 : 0u;
    // Four faces close a diamond-shaped cross-section. The underside faces list their corners the
    // opposite way so that all four wind consistently, which also swaps the two line masks.
    for (int k = 0; k < segments; ++k) {
        s.face(top, {upper[k], left[k], left[k + 1], upper[k + 1]}, second);
        s.face(top, {upper[k], upper[k + 1], right[k + 1], right[k]}, third);
        s.face(under, {lower[k], lower[k + 1], left[k + 1], left[k]}, third);
        s.face(under, {lower[k], right[k], right[k + 1], lower[k + 1]}, second);
    }
}

// A flower head: petals around the growth axis, tilted out from it, and a
// small centre.
void flowerHead(Shape& s) {
    int petals = s.count("petals", 5, 1, 16);
    // Given in degrees: 0 leaves the petals along the axis, 90 spreads them flat and 180 folds
    // them right back.
    double tilt = s.number("tilt", 60.0, 0.0, 180.0) * kPi / 180.0;
    double width = s.number("petalWidth", 0.6, 0.05, 3.0);
    std::string petal = s.material("material"), centre = s.material("centre");
    double centreRadius = s.number("centreRadius", 0.12, 0.0, 1.0);
    for (int i = 0; i < petals; ++i) blade(s, 2 * kPi * i / petals, tilt, 1.0, width, petal);
    if (centreRadius > 0) {
        std::vector<std::uint32_t> disc = ring(s, 6, centreRadius, 0.08);
        s.face(centre, disc, false);
    }
}

void disc(Shape& s) {
    int sides = s.count("sides", 12, 3, 48);
    double radius = s.number("radius", 1.0, 0.0, 10.0), height = s.number("height", 0.0, -1.0, 1.0);
    std::string m = s.material("material");
    bool outline = s.flag("outline", false);
    // A flat disc is a single polygon. With any other height the rim is joined to an apex, making
    // a mound or, for a negative height, a hollow.
    if (height == 0.0) {
        s.face(m, ring(s, sides, radius, 0.0), outline);
        return;
    }
    std::uint32_t apex = s.vertex(0, 0, height);
    std::vector<std::uint32_t> rim = ring(s, sides, radius, 0.0);
    for (int i = 0; i < sides; ++i) s.face(m, {rim[i], rim[(i + 1) % sides], apex}, outline);
}

// A flower pot: a tapering body, a rim band above it and the dark inside
// seen over the rim.
void pot(Shape& s) {
    int sides = s.count("sides", 14, 6, 48);
    double bottom = s.number("radiusBottom", 0.75, 0.1, 10.0), top = s.number("radiusTop", 1.0, 0.1, 10.0);
    double rimHeight = s.number("rimHeight", 0.18, 0.0, 0.5), rimOut = s.number("rimOut", 0.08, 0.0, 0.5);
    std::string body = s.material("material"), rimMaterial = s.material("rim"), inside = s.material("inside");
    bool outline = s.flag("outline", false);
    // The body ends where the rim begins, on the straight line from bottom to top radius. With the
    // defaults that is height 0.82 and radius 0.75 + 0.25 * 0.82 = 0.955, and the rim band runs
    // from radius 1.035 to 1.08.
    double bodyTop = 1.0 - rimHeight;
    double atBodyTop = bottom + (top - bottom) * bodyTop;
    std::vector<std::uint32_t> base = ring(s, sides, bottom, 0.0), upper = ring(s, sides, atBodyTop, bodyTop);
    band(s, base, upper, body, outline);
    std::vector<std::uint32_t> rimLow = ring(s, sides, atBodyTop + rimOut, bodyTop),
                               rimHigh = ring(s, sides, top + rimOut, 1.0);
    band(s, rimLow, rimHigh, rimMaterial, outline);
    // A ring of its own at the body's top radius, so the face showing the inside ends rimOut short
    // of the rim's outer edge.
    std::vector<std::uint32_t> opening = ring(s, sides, top, 1.0);
    s.face(inside, opening, false);
}

void saucer(Shape& s) {
    int sides = s.count("sides", 16, 6, 48);
    double bottom = s.number("radiusBottom", 0.85, 0.1, 10.0), top = s.number("radiusTop", 1.0, 0.1, 10.0);
    std::string m = s.material("material"), inside = s.material("inside");
    bool outline = s.flag("outline", false);
    band(s, ring(s, sides, bottom, 0.0), ring(s, sides, top, 1.0), m, outline);
    s.face(inside, ring(s, sides, top, 1.0), false);
}

}  // namespace

// The mesh is filled while the shape runs, so after false it can hold part of a shape and the
// caller must drop it. On success finish leaves error empty.
bool buildShape(const nlohmann::json& description, ShapeMesh& mesh, std::string& error) {
    if (!description.is_object() || !description.contains("shape") || !description["shape"].is_string()) {
        error = "a mesh needs a \"shape\"";
        return false;
    }
    // blade needs the lambda because default arguments are not part of a function's type, so it
    // cannot be called through std::function<void(Shape&)> directly.
    static const std::pair<const char*, std::function<void(Shape&)>> shapes[] = {
        {"cylinder", cylinder},   {"blade", [](Shape& s) { blade(s); }},
        {"thickLeaf", thickLeaf}, {"flowerHead", flowerHead},
        {"disc", disc},           {"pot", pot},
        {"saucer", saucer}};
    std::string name = description["shape"].get<std::string>();
    Shape s(description, mesh);
    for (const auto& shape : shapes)
        if (name == shape.first) {
            shape.second(s);
            return s.finish(error);
        }
    error = "unknown shape " + name;
    return false;
}
