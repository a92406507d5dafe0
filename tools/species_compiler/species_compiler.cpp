/*
 * Compiles a plant species description in JSON into the bytes of a ready-to-load plant file. The
 * Compiler walks the description section by section, appending records to one SpeciesBuilder and
 * remembering each record's offset under its name, so that later sections can refer to earlier
 * ones. Reading may go on after an error, but only the first error is kept and no plant is handed
 * out. The last step builds the first plant body, runs the shared plant validation on it and saves
 * the result.
 */
#include "tools/species_compiler/species_compiler.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "plant/engine/curve.h"
#include "plant/engine/plant_file.h"
#include "plant/engine/plant_validate.h"
#include "plant/engine/simulation.h"
#include "plant/engine/skeleton.h"
#include "plant/engine/species_builder.h"
#include "plant/engine/species_records.h"
#include "tools/species_compiler/icon_file.h"
#include "tools/species_compiler/mesh_shapes.h"

namespace {

using nlohmann::json;
constexpr double kDegrees = 3.14159265358979323846 / 180.0;

// Holds the state of one compilation. Names resolve to byte offsets within builder_, not to
// pointers, because the builder's storage can move as records are added. context_ names the item
// being read and is put in front of an error message.
class Compiler {
public:
    explicit Compiler(const json& d) : d_(d) {}

    // The lookups fix the order of the calls: materials need colours_, meshes need materials_,
    // appearances need meshes_, organ classes need appearances_, and node types need organClasses_
    // and placements_. A bad header stops everything at once; the other sections all run, and body
    // starts only if none of them failed.
    bool run(std::vector<std::uint8_t>& plantFile) {
        if (!d_.is_object()) return fail("the description must be a JSON object");
        header();
        if (!error_.empty()) return false;
        // Kept as JSON and turned into records only where a curve is used, so an unused curve is
        // not checked and takes no space in the file.
        curves_ = section("curves");
        colours();
        materials();
        meshes();
        appearances();
        organClasses();
        placements();
        nodeTypes();
        environment();
        if (!error_.empty()) return false;
        return body(plantFile);
    }
    const std::string& error() const { return error_; }

private:
    // Keeps the first error only. The false it returns lets callers write return fail(...), and
    // the comma form adds a dummy value of another type. In a material called leaf a message
    // reads: material leaf: missing "fill".
    bool fail(const std::string& message) {
        if (error_.empty()) error_ = context_.empty() ? message : context_ + ": " + message;
        return false;
    }
    // A missing section counts as empty, so every section read this way is optional; header,
    // environment and body go through field instead and must be there. The empty object is static
    // so that the returned reference stays valid.
    const json& section(const char* name) {
        static const json empty = json::object();
        if (!d_.contains(name)) return empty;
        if (!d_[name].is_object()) return fail(std::string(name) + " must be an object"), empty;
        return d_[name];
    }
    // Fields of an object; unknown keys are typing errors.
    const json* field(const json& o, const char* key, bool required = true) {
        // The key is noted under the address of the object, so an object must stay where it is
        // between its field calls and checkKeys; marks made on a copy would be lost.
        used_[&o].insert(key);
        if (!o.contains(key)) {
            if (required) fail(std::string("missing \"") + key + "\"");
            return nullptr;
        }
        return &o[key];
    }
    // Looks at one level only, so each nested object needs its own call, after the last field read
    // from it.
    void checkKeys(const json& o) {
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!used_[&o].count(it.key())) fail("unknown field \"" + it.key() + "\"");
    }
    // NaN as the fallback makes the field required, which works because JSON has no way to write
    // NaN. The fallback itself is not range checked.
    double number(const json& o, const char* key, double fallback = NAN, double low = -1e300, double high = 1e300) {
        const json* v = field(o, key, std::isnan(fallback));
        if (!v) return fallback;
        if (!v->is_number()) return fail(std::string(key) + " must be a number"), 0.0;
        double x = v->get<double>();
        if (!(x >= low && x <= high)) return fail(std::string(key) + " is out of range"), 0.0;
        return x;
    }
    // A single number stands for a range of no width: 45 with kDegrees gives about 0.785 for both
    // ends.
    std::pair<double, double> range(const json& o, const char* key, double scale = 1.0) {
        const json* v = field(o, key);
        if (!v) return {0, 0};
        if (v->is_number()) return {v->get<double>() * scale, v->get<double>() * scale};
        if (!v->is_array() || v->size() != 2 || !(*v)[0].is_number() || !(*v)[1].is_number())
            return fail(std::string(key) + " must be a number or [min, max]"), std::pair<double, double>{0, 0};
        return {(*v)[0].get<double>() * scale, (*v)[1].get<double>() * scale};
    }
    std::string text(const json& o, const char* key, std::size_t limit, bool required = true) {
        const json* v = field(o, key, required);
        if (!v) return {};
        if (!v->is_string()) return fail(std::string(key) + " must be text"), std::string();
        std::string s = v->get<std::string>();
        if (s.size() > limit) fail(std::string(key) + " is longer than " + std::to_string(limit) + " characters");
        return s;
    }
    Vec3 vector(const json& o, const char* key, Vec3 fallback) {
        const json* v = field(o, key, false);
        if (!v) return fallback;
        if (!v->is_array() || v->size() != 3) return fail(std::string(key) + " must be [x, y, z]"), fallback;
        for (const json& c : *v)
            if (!c.is_number()) return fail(std::string(key) + " must be [x, y, z]"), fallback;
        return {(*v)[0].get<double>(), (*v)[1].get<double>(), (*v)[2].get<double>()};
    }
    // The 0 given back on failure never reaches a file, because the recorded error stops run
    // before anything is saved.
    std::uint32_t lookup(const std::map<std::string, std::uint32_t>& table, const json& name, const char* what) {
        if (!name.is_string()) return fail(std::string(what) + " must be named"), 0;
        auto found = table.find(name.get<std::string>());
        if (found == table.end())
            return fail(std::string("unknown ") + what + " \"" + name.get<std::string>() + "\""), 0;
        return found->second;
    }

    // Curves: a number (constant), a name from "curves", a list of [x, y]
    // points, or {"curve": ..., "xDivisor": d, "yMultiplier": m}.
    std::uint32_t curveOffset(const json& v, int depth = 0) {
        // A constant is a curve with one point, at x = 0.
        if (v.is_number()) return builder_.addCurve({{0.0, v.get<double>()}});
        if (v.is_string()) {
            std::string name = v.get<std::string>();
            // The depth limit ends curves that name each other in a circle: five names can be
            // followed in a row, and the sixth is refused with the same message as a missing name.
            if (!curves_.contains(name) || depth > 4) return fail("unknown curve \"" + name + "\""), 0;
            return curveOffset(curves_[name], depth + 1);
        }
        if (v.is_array()) {
            std::vector<CurvePoint> points;
            for (const json& p : v) {
                if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
                    return fail("curve points are [x, y]"), 0;
                CurvePoint point{p[0].get<double>(), p[1].get<double>()};
                // Equal x values pass, so [5, 0], [5, 1] is accepted; going back, as in [5, 0],
                // [4, 1], is not.
                if (!points.empty() && point.x < points.back().x) return fail("curve x values must ascend"), 0;
                points.push_back(point);
            }
            if (points.empty()) return fail("a curve needs a point"), 0;
            return builder_.addCurve(points);
        }
        // The points are compiled as a plain curve first, so that they may be given in any form
        // curveOffset takes, even as a name. They are then read back from the builder, where they
        // lie directly behind the Curve head, and added again with the repeat count and stretch.
        if (v.is_object() && v.contains("points") && v.contains("repeat")) {
            const json& r = v["repeat"];
            if (!r.is_array() || r.size() != 3) return fail("repeat is [count, start, end]"), 0;
            std::uint32_t plain = curveOffset(v["points"], depth + 1);
            // Without this check a failed curve's offset 0 would be read as if a Curve stood
            // there.
            if (!error_.empty()) return 0;
            Curve head = builder_.read<Curve>(plain);
            std::vector<CurvePoint> points(static_cast<std::size_t>(head.pointCount));
            for (std::size_t i = 0; i < points.size(); ++i)
                points[i] = builder_.read<CurvePoint>(plain + sizeof(Curve) +
                                                      static_cast<std::uint32_t>(i * sizeof(CurvePoint)));
            if (r[2].get<double>() <= r[1].get<double>()) return fail("a repeated stretch must not be empty"), 0;
            return builder_.addCurve(points, r[0].get<double>(), r[1].get<double>(), r[2].get<double>());
        }
        return fail("not a curve"), 0;
    }
    // Accepts the wrapped form with divisor and multiplier as well as everything curveOffset does.
    // The wrapper works only at the point of use: an entry in "curves" that holds one goes to
    // curveOffset, which answers "not a curve".
    CurveRef curve(const json& v) {
        CurveRef ref{};
        ref.xDivisor = ref.yMultiplier = 1.0;
        if (v.is_object() && v.contains("curve")) {
            ref.offset = static_cast<std::int32_t>(curveOffset(v["curve"]));
            if (v.contains("xDivisor")) ref.xDivisor = v["xDivisor"].get<double>();
            if (v.contains("yMultiplier")) ref.yMultiplier = v["yMultiplier"].get<double>();
            if (ref.xDivisor == 0.0) fail("xDivisor must not be 0");
        } else {
            ref.offset = static_cast<std::int32_t>(curveOffset(v));
        }
        return ref;
    }
    CurveRef curveField(const json& o, const char* key) {
        const json* v = field(o, key);
        return v ? curve(*v) : CurveRef{};
    }
    // The compact form stores both factors as unsigned whole numbers, so 2.5 or a negative value
    // is refused instead of being cut off. A multiplier of 0 is allowed, a divisor of 0 is not.
    CompactCurveRef compactField(const json& o, const char* key) {
        const json* v = field(o, key);
        if (!v) return {};
        CurveRef full = curve(*v);
        double divisor = full.xDivisor, multiplier = full.yMultiplier;
        if (divisor != std::floor(divisor) || divisor < 1 || multiplier != std::floor(multiplier) || multiplier < 0)
            fail(std::string(key) + " takes whole positive divisors and multipliers");
        return {static_cast<std::uint32_t>(full.offset), static_cast<std::uint32_t>(divisor),
                static_cast<std::uint32_t>(multiplier)};
    }

    // Fills the builder's header in place. The reference p stays good because nothing here adds a
    // record to the builder; a curve added in between could move the header.
    void header() {
        context_ = "header";
        const json* h = field(d_, "header");
        if (!h) return;
        PlantHeader& p = builder_.header();
        std::string name = text(d_, "name", 31), tips = text(d_, "careTips", 515);
        std::memcpy(p.plantName, name.c_str(), name.size());
        std::memcpy(p.careTips, tips.c_str(), tips.size());
        // A node record is 304 fixed bytes plus one counter byte for each child rule, so the
        // default 312 leaves room for 8 rules and the upper bound of 559 for 255, the most a
        // one-byte rule count can express.
        recordSize_ = static_cast<std::uint32_t>(number(*h, "nodeRecordSize", 312, 304, 304 + 255));
        p.nodeRecordSize = recordSize_;
        p.capacityIncrement = static_cast<std::uint32_t>(number(*h, "capacityIncrement", 16, 1, 4096));
        p.stepSeconds = static_cast<std::uint32_t>(number(*h, "stepSeconds", NAN, 1, 86400 * 7));
        p.lastStepTime = static_cast<std::int32_t>(number(*h, "startTime", NAN, 0, 2147483647.0));
        p.dayOfYear = std::max(0, plantDayOfYear(p.lastStepTime));
        p.unitHeight = number(*h, "unitHeight", NAN, 1e-6, 1);
        p.plantScale = 1.0;
        auto anchor = range(*h, "anchor");
        p.anchorX = anchor.first;
        p.anchorY = anchor.second;
        p.lightDirection = vector(*h, "lightDirection", {1, 0, 0});
        vecNormalize(p.lightDirection);
        p.brightness = number(*h, "brightness", 0.0, -1, 1);
        auto width = range(*h, "width"), height = range(*h, "height");
        p.minWidth = width.first;
        p.maxWidth = width.second;
        p.minHeight = height.first;
        p.maxHeight = height.second;
        const json* rect = field(*h, "rectangle");
        // A missing rectangle has already been reported by field, so the second branch only deals
        // with a malformed one.
        if (rect && rect->is_array() && rect->size() == 4) {
            p.relLeft = (*rect)[0].get<double>();
            p.relTop = (*rect)[1].get<double>();
            p.relRight = (*rect)[2].get<double>();
            p.relBottom = (*rect)[3].get<double>();
        } else if (rect) {
            fail("rectangle is [left, top, right, bottom]");
        }
        // The ideal water and fertilizer values matter again in body, which derives the first
        // nodes' moisture and nutrient from them and not from "start".
        if (const json* ideal = field(*h, "ideal")) {
            p.idealWater = number(*ideal, "water", NAN, -10, 10);
            p.idealFertilizer = number(*ideal, "fertilizer", NAN, -10, 10);
            p.idealTemperature = number(*ideal, "temperature", NAN, -50, 100);
            p.idealLight = number(*ideal, "light", NAN, 0, 10);
            checkKeys(*ideal);
        }
        if (const json* start = field(*h, "start")) {
            p.water = number(*start, "water", NAN, -10, 10);
            p.fertilizer = number(*start, "fertilizer", NAN, -10, 10);
            p.temperature = number(*start, "temperature", NAN, -50, 100);
            p.light = number(*start, "light", NAN, 0, 10);
            checkKeys(*start);
        }
        if (field(*h, "growWhileOff", false) && (*h)["growWhileOff"].get<bool>()) p.flags |= PF_GROW_WHILE_OFF;
        checkKeys(*h);
        for (const char* which : {"pot", "saucer"}) {
            const json* c = field(d_, which);
            if (!c) continue;
            std::string label = text(*c, "label", 31);
            const json* colour = field(*c, "colour");
            ColourKey key{100, 0, 0, 0};
            if (colour && !parseKey(*colour, key)) fail(std::string(which) + " colour must be \"#rrggbb\"");
            checkKeys(*c);
            // The same key goes into the current and the default colour, so a new plant starts out
            // with its default pot and saucer.
            bool isPot = std::strcmp(which, "pot") == 0;
            std::memcpy(isPot ? p.potColourLabel : p.saucerColourLabel, label.c_str(), label.size());
            (isPot ? p.potColour : p.saucerColour) = key;
            (isPot ? p.defaultPotColour : p.defaultSaucerColour) = key;
        }
        // The size is checked before the copy, because the icon has a fixed place of
        // kPlantIconBytes in the header. A smaller icon leaves the rest of that place untouched.
        if (const json* icon = field(d_, "icon")) {
            std::vector<std::uint8_t> bytes;
            std::string iconError;
            if (!buildIcon(*icon, bytes, iconError))
                fail("icon: " + iconError);
            else if (bytes.size() > kPlantIconBytes)
                fail("the icon exceeds 2240 bytes");
            else
                std::memcpy(p.icon, bytes.data(), bytes.size());
        }
        context_.clear();
    }

    // "#rrggbb", "#rrggbb/weight", or a user colour slot by name.
    static bool parseKey(const json& v, ColourKey& key) {
        if (!v.is_string()) return false;
        std::string s = v.get<std::string>();
        // Slot numbers share the byte that otherwise holds the weight. They start at 128 and
        // weights end at 100, so the two cannot be confused.
        static const std::map<std::string, std::uint8_t> slots{
            {"pot", 128}, {"saucer", 129}, {"defaultPot", 130}, {"defaultSaucer", 131}};
        if (slots.count(s)) {
            key = {slots.at(s), 0, 0, 0};
            return true;
        }
        unsigned r, g, b, w = 100;
        int used = 0;
        // %n counts the characters read, 7 for "#rrggbb", and so shows where a "/weight" would
        // begin. "#4a7c2f/60" becomes {60, 47, 124, 74}: weight, blue, green, red.
        if (s.size() >= 7 && std::sscanf(s.c_str(), "#%02x%02x%02x%n", &r, &g, &b, &used) == 3) {
            if (static_cast<std::size_t>(used) < s.size() && std::sscanf(s.c_str() + used, "/%u", &w) != 1)
                return false;
            if (w > 100) return false;
            key = {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g),
                   static_cast<std::uint8_t>(r)};
            return true;
        }
        return false;
    }

    void colours() {
        for (auto& [name, c] : section("colours").items()) {
            context_ = "colour " + name;
            const json* keys = field(c, "keys");
            if (!keys || !keys->is_array() || keys->empty()) {
                fail("keys must list colours");
                continue;
            }
            // The keys are added before the source, because the list of their offsets must follow
            // the source directly and nothing may come between.
            std::vector<std::uint32_t> keyOffsets;
            for (const json& k : *keys) {
                ColourKey key{};
                if (!parseKey(k, key)) fail("a key is \"#rrggbb\", \"#rrggbb/weight\" or a slot name");
                keyOffsets.push_back(builder_.add(key));
            }
            ColourSource source{static_cast<std::uint32_t>(keyOffsets.size()), {}};
            // field only tests for presence here, as compactField would report a missing position
            // as an error. Without one, a constant 0 curve is used.
            if (field(c, "position", false))
                source.position = compactField(c, "position");
            else
                source.position = {builder_.addCurve({{0.0, 0.0}}), 1, 1};
            checkKeys(c);
            colours_[name] = builder_.add(source);
            builder_.appendUnaligned(keyOffsets.data(), keyOffsets.size() * 4);
        }
    }

    void materials() {
        for (auto& [name, m] : section("materials").items()) {
            context_ = "material " + name;
            Material material{};
            // The role names and the two pointer arrays run in parallel: index i is the same role
            // in each, so a role added or moved must change in all three.
            const char* roles[] = {"front", "back", "lowMoisture", "highMoisture", "lowNutrient", "highNutrient"};
            std::uint32_t* fill[] = {&material.frontColour,       &material.backColour,
                                     &material.lowMoistureColour, &material.highMoistureColour,
                                     &material.lowNutrientColour, &material.highNutrientColour};
            std::uint32_t* edge[] = {&material.edgeFrontColour,       &material.edgeBackColour,
                                     &material.edgeLowMoistureColour, &material.edgeHighMoistureColour,
                                     &material.edgeLowNutrientColour, &material.edgeHighNutrientColour};
            for (int part = 0; part < 2; ++part) {
                // Only "fill" is required. Without "edge" the edges take the fill's offsets, role
                // by role.
                const json* group = field(m, part == 0 ? "fill" : "edge", part == 0);
                if (!group) {
                    for (int i = 0; i < 6; ++i) *edge[i] = *fill[i];
                    continue;
                }
                // Front is required; the others fall back to it.
                std::uint32_t front = 0;
                // front comes first because the other roles fall back to the front of their own
                // group. A material that gives only the fill front, say "green", and no edge ends
                // up with green in all twelve places.
                for (int i = 0; i < 6; ++i) {
                    const json* v = field(*group, roles[i], i == 0);
                    std::uint32_t offset = v ? lookup(colours_, *v, "colour") : front;
                    if (i == 0) front = offset;
                    *(part == 0 ? fill : edge)[i] = offset;
                }
                checkKeys(*group);
            }
            material.moisturePosition = compactField(m, "moisturePosition");
            material.nutrientPosition = compactField(m, "nutrientPosition");
            checkKeys(m);
            materials_[name] = builder_.add(material);
        }
    }

    void meshes() {
        std::uint32_t maxFaces = 0, maxVertices = 0;
        for (auto& [name, m] : section("meshes").items()) {
            context_ = "mesh " + name;
            // A fresh mesh for each name, since buildShape appends and can leave part of a shape
            // behind when it fails.
            ShapeMesh shape;
            std::string shapeError;
            if (!buildShape(m, shape, shapeError)) {
                fail(shapeError);
                continue;
            }
            auto vertexCount = static_cast<std::uint32_t>(shape.vertices.size() / 3);
            std::uint32_t vertices = builder_.addBytes(shape.vertices.data(), shape.vertices.size() * 4);
            Mesh head{static_cast<std::uint32_t>(kMeshUnit), vertexCount, vertices,
                      static_cast<std::uint32_t>(shape.faces.size())};
            // The faces must follow the head directly, with each face's corners behind it, so
            // nothing else may be added to the builder until the loop ends. lookup only reads, so
            // it can be called in between.
            std::uint32_t offset = builder_.add(head);
            for (const ShapeFace& f : shape.faces) {
                MeshFace face{lookup(materials_, json(f.material), "material"),
                              static_cast<std::uint32_t>(f.corners.size())};
                // Faces follow one another without padding.
                builder_.appendUnaligned(&face, sizeof(face));
                builder_.appendUnaligned(f.corners.data(), f.corners.size() * 4);
                maxVertices = std::max(maxVertices, face.cornerCount);
            }
            maxFaces = std::max(maxFaces, head.faceCount);
            maxVertices = std::max(maxVertices, vertexCount);
            meshes_[name] = offset;
        }
        // Looked up again: adding records may have moved the header.
        PlantHeader& h = builder_.header();
        h.maxMeshFaces = maxFaces;
        h.maxMeshVertices = maxVertices;
    }

    void appearances() {
        for (auto& [name, a] : section("appearances").items()) {
            context_ = "appearance " + name;
            Appearance record{};
            // An appearance without "meshes" has to be an empty object, because checkKeys then
            // treats every other field as unknown. Its record is all zeros, with no rows or
            // columns.
            const json* grid = field(a, "meshes", false);
            if (!grid) {  // never drawn
                checkKeys(a);
                appearances_[name] = builder_.add(record);
                continue;
            }
            if (!grid->is_array() || grid->empty() || !(*grid)[0].is_array() || (*grid)[0].empty()) {
                fail("meshes is a list of rows (moisture stages) of mesh names (development stages)");
                continue;
            }
            record.rows = static_cast<std::uint32_t>(grid->size());
            record.columns = static_cast<std::uint32_t>((*grid)[0].size());
            // Filled row by row, so the mesh for moisture stage r and development stage c is at r
            // * columns + c.
            std::vector<std::uint32_t> entries;
            for (const json& row : *grid) {
                if (!row.is_array() || row.size() != record.columns)
                    fail("every row needs the same number of meshes");
                else
                    for (const json& mesh : row) entries.push_back(lookup(meshes_, mesh, "mesh"));
            }
            // These curves have to be added before the record itself, because the mesh and mix
            // tables must come straight after it.
            record.stageByDevelopment = compactField(a, "stageByDevelopment");
            record.stageByMoisture = compactField(a, "stageByMoisture");
            record.shadeByLight = compactField(a, "shadeByLight");
            record.edgeShadeBySize = compactField(a, "edgeShadeBySize");
            record.moistureSplit = static_cast<std::uint32_t>(number(a, "moistureSplit", 1, 0, 255));
            record.nutrientSplit = static_cast<std::uint32_t>(number(a, "nutrientSplit", 1, 0, 255));
            std::vector<std::uint32_t> table;
            if (const json* mix = field(a, "mix")) {
                // Rows of [base weight, moisture share] pairs, one row per nutrient position.
                if (!mix->is_array() || mix->empty())
                    fail("mix is a list of rows");
                else {
                    // The first row sets the width. Two rows of three pairs fill 6 entries, and
                    // the padding of width + 1 below brings the table to 10.
                    record.mixWidth = static_cast<std::uint32_t>((*mix)[0].size());
                    for (const json& row : *mix) {
                        if (!row.is_array() || row.size() != record.mixWidth) {
                            fail("every mix row needs the same length");
                            break;
                        }
                        for (const json& e : row) {
                            if (!e.is_array() || e.size() != 2 || !e[0].is_number_unsigned() ||
                                !e[1].is_number_unsigned() || e[0].get<unsigned>() > 100 ||
                                e[1].get<unsigned>() > 100) {
                                fail("mix entries are [base weight 0..100, moisture share 0..100]");
                                break;
                            }
                            // Packs the base weight above the low byte: [60, 25] becomes 60 * 256
                            // + 25 = 15385. Both values are at most 100, so neither spills over.
                            table.push_back((e[0].get<std::uint32_t>() << 8) | e[1].get<std::uint32_t>());
                        }
                    }
                    // The drawing blends towards the next entry in both directions,
                    // also at the last position, where that entry weighs nothing.
                    table.resize(table.size() + record.mixWidth + 1, table.empty() ? 0 : table.back());
                }
            }
            checkKeys(a);
            // The layout is the record, then rows * columns mesh offsets, then the mix table, each
            // directly behind the one before, so these three calls must stay together in this
            // order.
            std::uint32_t offset = builder_.add(record);
            builder_.appendUnaligned(entries.data(), entries.size() * 4);
            builder_.appendUnaligned(table.data(), table.size() * 4);
            appearances_[name] = offset;
        }
    }

    // An organ class may start from another one ("base") and change fields.
    json mergedClass(const std::string& name, int depth = 0) {
        // The depth limit ends a circle of classes based on each other.
        const json& all = section("organClasses");
        if (!all.contains(name) || depth > 8) return fail("unknown organ class \"" + name + "\""), json::object();
        json own = all[name];
        if (!own.contains("base")) return own;
        // The base is merged first and the class's own fields replace its values whole: a class
        // giving "moisture" replaces all four numbers, not some of them.
        json merged = mergedClass(own["base"].get<std::string>(), depth + 1);
        for (auto it = own.begin(); it != own.end(); ++it)
            if (it.key() != "base") merged[it.key()] = it.value();
        merged.erase("base");
        return merged;
    }

    void organClasses() {
        for (auto& [name, unused] : section("organClasses").items()) {
            (void)unused;
            context_ = "organ class " + name;
            // The flag is read from the class's own entry, before merging, so a class based on an
            // abstract one is still compiled.
            if (section("organClasses")[name].value("abstract", false)) continue;
            // The merged copy is stored in a map that lives as long as the compiler, because used_
            // goes by address: a temporary could hand its address, and with it its marks, to the
            // next class.
            json& c = classStore_[name] = mergedClass(name);
            // Merging may have brought in the base's "abstract", which no field call reads and
            // checkKeys would refuse.
            c.erase("abstract");
            OrganClass u{};
            if (const json* a = field(c, "appearance"))
                u.appearance = static_cast<std::int32_t>(lookup(appearances_, *a, "appearance"));
            auto width = range(c, "widthFactor"), length = range(c, "lengthFactor");
            u.widthFactorMin = width.first;
            u.widthFactorMax = width.second;
            u.lengthFactorMin = length.first;
            u.lengthFactorMax = length.second;
            u.bendMode = static_cast<std::int32_t>(number(c, "bendMode", 0, 0, 3));
            u.bendFrame = static_cast<std::int32_t>(number(c, "bendFrame", 0, -5, 5));
            // Pairs each key with the field it fills. Every curve listed is required, in the class
            // or in one of its bases.
            const std::pair<const char*, CurveRef*> curves[] = {
                {"bendByDevelopment", &u.bendByDevelopment},
                {"sizeByMoisture", &u.sizeByMoisture},
                {"droopByMoisture", &u.droopByMoisture},
                {"declineChanceByDay", &u.declineChanceByDay},
                {"declineChanceByMoisture", &u.declineChanceByMoisture},
                {"nutrientDeclineChance", &u.nutrientDeclineChance},
                {"declineChanceByDevelopment", &u.declineChanceByDevelopment},
                {"creationBySeason", &u.creationBySeason},
                {"vitalityByAge", &u.vitalityByAge},
                {"creationByParentMoisture", &u.creationByParentMoisture},
                {"creationByGrowth", &u.creationByGrowth},
                {"budgetByGrowth", &u.budgetByGrowth},
                {"growthByMoisture", &u.growthByMoisture},
                {"growthByNutrient", &u.growthByNutrient},
                {"trackingByDevelopment", &u.trackingByDevelopment},
                {"growthBySeason", &u.growthBySeason},
            };
            for (const auto& [key, ref] : curves) *ref = curveField(c, key);
            // Low must be strictly under high, while the outer pairs may coincide: [0, 0, 1, 1]
            // passes and [0, 1, 1, 2] is refused.
            auto fourNumbers = [&](const char* key, double out[4]) {
                const json* v = field(c, key);
                if (!v) return;
                if (!v->is_array() || v->size() != 4) return void(fail(std::string(key) + " is [min, low, high, max]"));
                for (int i = 0; i < 4; ++i) out[i] = (*v)[static_cast<std::size_t>(i)].get<double>();
                if (!(out[0] <= out[1] && out[1] < out[2] && out[2] <= out[3]))
                    fail(std::string(key) + " must be in order min <= low < high <= max");
            };
            auto threeNumbers = [&](const char* key, double& down, double& up, double& spread) {
                const json* v = field(c, key);
                if (!v) return;
                if (!v->is_array() || v->size() != 3) return void(fail(std::string(key) + " is [down, up, spread]"));
                down = (*v)[0].get<double>();
                up = (*v)[1].get<double>();
                spread = (*v)[2].get<double>();
                if (down > 0 || up < 0)
                    fail(std::string(key) + ": the falling rate is negative, the rising one positive");
            };
            threeNumbers("moistureRates", u.moistureRateDown, u.moistureRateUp, u.moistureRateSpread);
            threeNumbers("nutrientRates", u.nutrientRateDown, u.nutrientRateUp, u.nutrientRateSpread);
            // Not a minimum and maximum in this case: the first number goes to moisture, the
            // second to nutrient, and a single number to both.
            auto factors = range(c, "declineFactors");
            u.moistureDeclineFactor = factors.first;
            u.nutrientDeclineFactor = factors.second;
            double moisture[4] = {}, nutrient[4] = {};
            fourNumbers("moisture", moisture);
            fourNumbers("nutrient", nutrient);
            u.moistureMin = moisture[0];
            u.moistureLow = moisture[1];
            u.moistureHigh = moisture[2];
            u.moistureMax = moisture[3];
            u.nutrientMin = nutrient[0];
            u.nutrientLow = nutrient[1];
            u.nutrientHigh = nutrient[2];
            u.nutrientMax = nutrient[3];
            checkKeys(c);
            organClasses_[name] = builder_.add(u);
            // A copy is kept for body, which takes the rates and size factors of the first nodes
            // from it.
            classRecords_[name] = u;
        }
    }

    void placements() {
        for (auto& [name, q] : section("placements").items()) {
            context_ = "placement " + name;
            Placement p{};
            p.radius = number(q, "radius", 0.0);
            // Angles are in degrees in the description and in radians in the record.
            p.polar = number(q, "polar", 0.0) * kDegrees;
            p.azimuth = number(q, "azimuth", 0.0) * kDegrees;
            // field is called first only to see whether the key is there, since range would report
            // it as missing. Without it the scale is 1.
            auto scale = field(q, "scale", false) ? range(q, "scale") : std::pair<double, double>{1, 1};
            p.scaleMin = scale.first;
            p.scaleMax = scale.second;
            p.marker = static_cast<std::uint8_t>(number(q, "marker", 0, 0, 255));
            p.orientationSelector = static_cast<std::int32_t>(number(q, "orientation", -1, -1000, 1000));
            p.tropismSelector = static_cast<std::int32_t>(number(q, "tropism", 0, -1000, 1000));
            p.directionSelector = static_cast<std::int32_t>(number(q, "directionFrame", -1, -1000, 1000));
            p.sideSelector = static_cast<std::int32_t>(number(q, "sideFrame", -1, -1000, 1000));
            // The keys change names on the way: "direction" fills the polar range and "turn" the
            // azimuth range, while the keys "polar" and "azimuth" above are single angles.
            auto polar = range(q, "direction", kDegrees), azimuth = range(q, "turn", kDegrees),
                 roll = field(q, "roll", false) ? range(q, "roll", kDegrees) : std::pair<double, double>{0, 0};
            p.polarMin = polar.first;
            p.polarMax = polar.second;
            p.azimuthMin = azimuth.first;
            p.azimuthMax = azimuth.second;
            p.rollMin = roll.first;
            p.rollMax = roll.second;
            p.polarFlipChance = number(q, "directionFlip", 0.0, 0, 1);
            p.azimuthFlipChance = number(q, "turnFlip", 0.0, 0, 1);
            p.rollFlipChance = number(q, "rollFlip", 0.0, 0, 1);
            checkKeys(q);
            placements_[name] = builder_.add(p);
        }
    }

    void nodeTypes() {
        const json& all = section("nodeTypes");
        // Offsets first: rules may name types defined later or themselves.
        for (auto& [name, t] : all.items()) {
            context_ = "node type " + name;
            const json* rules = t.contains("rules") ? &t["rules"] : nullptr;
            std::size_t ruleCount = rules && rules->is_array() ? rules->size() : 0;
            // Each rule needs its own counter byte in the node record: with a record size of 312 a
            // ninth rule is refused.
            if (ruleCount > 255 || ruleCount > recordSize_ - kPlantNodeFixedBytes) {
                fail("more rules than the node records have counters for (nodeRecordSize - 304)");
                continue;
            }
            NodeType head{};
            head.ruleCount = static_cast<std::uint8_t>(ruleCount);
            std::uint32_t offset = builder_.add(head);
            // The blank rules behind the head hold the place that the second pass fills with
            // patch, once every type has an offset.
            std::vector<ChildRule> none(ruleCount);
            builder_.appendUnaligned(none.data(), ruleCount * sizeof(ChildRule));
            nodeTypes_[name] = offset;
        }
        for (auto& [name, t] : all.items()) {
            context_ = "node type " + name;
            if (!nodeTypes_.count(name)) continue;
            std::uint32_t offset = nodeTypes_[name];
            // The head is read back to keep its rule count, changed as a local copy and then
            // patched in, as the curves added in between can move the builder's storage.
            NodeType head = builder_.read<NodeType>(offset);
            const json* organ = field(t, "organClass");
            if (organ) {
                head.organClass = static_cast<std::int32_t>(lookup(organClasses_, *organ, "organ class"));
                typeClass_[name] = organ->get<std::string>();
            }
            head.sizeXByDevelopment = curveField(t, "sizeX");
            head.sizeYByDevelopment = curveField(t, "sizeY");
            head.sizeZByDevelopment = curveField(t, "sizeZ");
            head.budgetBase = static_cast<std::uint32_t>(number(t, "budgetBase", 0, 0, 1e6));
            builder_.patch(offset, head);
            if (const json* rules = field(t, "rules", false)) {
                for (std::size_t i = 0; i < rules->size(); ++i) {
                    const json& r = (*rules)[i];
                    ChildRule rule{};
                    if (const json* child = field(r, "child")) {
                        rule.childType = static_cast<std::int32_t>(lookup(nodeTypes_, *child, "node type"));
                        // Stays in the same order as the rules in the record, because body uses a
                        // position in this list as the node's ruleIndex.
                        ruleChildren_[name].push_back(child->get<std::string>());
                    }
                    // The limit of 127 matches the signed one-byte counters that body keeps for
                    // each rule.
                    rule.maxChildren = static_cast<std::uint8_t>(number(r, "maxChildren", NAN, 0, 127));
                    rule.chanceByDevelopment = curveField(r, "chance");
                    if (const json* q = field(r, "placement"))
                        rule.placement = static_cast<std::int32_t>(lookup(placements_, *q, "placement"));
                    checkKeys(r);
                    builder_.patch(offset + kNodeTypeRulesOffset + static_cast<std::uint32_t>(i * sizeof(ChildRule)),
                                   rule);
                }
            }
            checkKeys(t);
        }
    }

    void environment() {
        context_ = "environment";
        const json* e = field(d_, "environment");
        if (!e) return;
        // The curves are collected before the header is fetched, because adding their records may
        // move the header. The order of the keys must match the assignments below.
        CurveRef refs[8];
        const char* keys[8] = {"waterUseByCount", "waterUseByTemperature", "fertilizerUseByCount",
                               "seasonCurve",     "growthByTemperature",   "growthByLight",
                               "moistureByWater", "nutrientByFertilizer"};
        for (int i = 0; i < 8; ++i) refs[i] = curveField(*e, keys[i]);
        checkKeys(*e);
        PlantHeader& h = builder_.header();
        h.waterUseByCount = refs[0];
        h.waterUseByTemperature = refs[1];
        h.fertilizerUseByCount = refs[2];
        h.seasonCurve = refs[3];
        h.growthByTemperature = refs[4];
        h.growthByLight = refs[5];
        h.moistureByWater = refs[6];
        h.nutrientByFertilizer = refs[7];
        context_.clear();
    }

    // The first body: the root and the listed nodes, each counted by the
    // first rule of its parent's type that makes its type.
    bool body(std::vector<std::uint8_t>& plantFile) {
        context_ = "body";
        const json* list = field(d_, "body");
        if (!list || !list->is_array()) return fail("body lists the first nodes");
        // The header bytes are fixed from here on; a record added to the builder later would not
        // be in them.
        std::vector<std::uint8_t> header = builder_.finish();
        Plant plant;
        // The root is not listed: it is node 0, and the first entry of "body" is node 1, which is
        // also how "parent" counts.
        std::vector<PlantNode> nodes(1 + list->size());
        // One signed counter for each rule slot, as many as the record has bytes past the fixed
        // part.
        std::vector<std::vector<std::int8_t>> counts(nodes.size(),
                                                     std::vector<std::int8_t>(recordSize_ - kPlantNodeFixedBytes));
        std::vector<std::string> types(nodes.size());
        PlantNode& root = nodes[0];
        root.parent = -1;
        root.axis0 = {1, 0, 0};
        root.axis1 = {0, 1, 0};
        root.axis2 = {0, 0, 1};
        root.sizeX = root.sizeY = root.sizeZ = 1.0;
        // The header has to be loaded into plant before the loop, because evalCurve works on the
        // plant's curves.
        if (!plant.adoptHeader(header.data(), static_cast<std::uint32_t>(header.size()))) return fail("out of memory");
        const PlantHeader& h = plant.header();
        for (std::size_t i = 1; i < nodes.size(); ++i) {
            const json& b = (*list)[i - 1];
            PlantNode& n = nodes[i];
            // A parent must come earlier in the list, which rules out circles and lets the
            // counting below touch only nodes already set up.
            n.parent = static_cast<std::int32_t>(number(b, "parent", 0, 0, static_cast<double>(i - 1)));
            const json* type = field(b, "type");
            if (!type) break;
            n.nodeType = static_cast<std::int32_t>(lookup(nodeTypes_, *type, "node type"));
            if (!error_.empty()) break;
            types[i] = type->get<std::string>();
            const OrganClass& u = classRecords_[typeClass_[types[i]]];
            n.orientationRef = n.tropismRef = n.parent;
            n.marker = static_cast<std::uint8_t>(number(b, "marker", 0, 0, 255));
            n.development = number(b, "development", 0.0, 0, 1e9);
            // The first nodes get the middle of the class's range, 1.0 for a range of 0.8 to 1.2.
            n.widthFactor = (u.widthFactorMin + u.widthFactorMax) / 2;
            n.lengthFactor = (u.lengthFactorMin + u.lengthFactorMax) / 2;
            n.moisture = evalCurve(plant, h.moistureByWater, h.idealWater);
            n.nutrient = evalCurve(plant, h.nutrientByFertilizer, h.idealFertilizer);
            n.moistureRateDown = u.moistureRateDown;
            n.moistureRateUp = u.moistureRateUp;
            n.nutrientRateDown = u.nutrientRateDown;
            n.nutrientRateUp = u.nutrientRateUp;
            n.attachment = vector(b, "attachment", {0, 0, 0});
            n.directionRel = vector(b, "direction", {0, 0, 1});
            n.sideRel = vector(b, "side", {0, 1, 0});
            // Both are brought to length 1 first, so the dot product is the cosine of the angle
            // between them and 1e-6 means the same for long and short input.
            vecNormalize(n.directionRel);
            vecNormalize(n.sideRel);
            if (std::fabs(vecDot(n.directionRel, n.sideRel)) > 1e-6) fail("side must be at right angles to direction");
            checkKeys(b);
            // Count the node with its parent's rule for its type.
            auto parent = static_cast<std::size_t>(n.parent);
            // Children of the root use index 0 without a search, as the root has no type in types.
            n.ruleIndex = 0;
            if (parent > 0) {
                const auto& children = ruleChildren_[types[parent]];
                // The position of the first match is the rule index: if the parent's rules make
                // leaf and then stem, a stem gets 1.
                std::size_t rule = 0;
                while (rule < children.size() && children[rule] != types[i]) ++rule;
                if (rule == children.size()) {
                    fail("no rule of " + types[parent] + " makes " + types[i]);
                    break;
                }
                n.ruleIndex = static_cast<std::uint8_t>(rule);
            }
            // The counter and childCount are raised together, so a parent's counters add up to its
            // number of children.
            counts[parent][n.ruleIndex] += 1;
            nodes[parent].childCount += 1;
        }
        if (!error_.empty()) return false;
        std::vector<std::uint8_t> file = plantFileBytes(header, nodes, recordSize_);
        // The counters go in by hand, because plantFileBytes is not given them. With 312-byte
        // records the counters of node 2 start 2 * 312 + 304 = 928 bytes behind the header.
        for (std::size_t i = 0; i < nodes.size(); ++i)
            std::memcpy(file.data() + header.size() + i * recordSize_ + kPlantNodeFixedBytes, counts[i].data(),
                        counts[i].size());
        // Loaded only after the counters are in place, so the validation sees the complete
        // records.
        if (!plant.adoptNodes(file.data() + header.size(), static_cast<std::uint32_t>(nodes.size()), recordSize_))
            return fail("out of memory");
        // The same checks as every program that loads the file.
        if (!validatePlantData(plant)) return fail("the compiled plant breaks the plant file's limits");
        // Runs after the checks and before saving, so the file holds the nodes as refreshed.
        refreshFrames(plant);
        plantFile = savePlantMemory(plant);
        return true;
    }

    const json& d_;
    SpeciesBuilder builder_;
    json curves_ = json::object();
    std::string error_, context_;
    std::uint32_t recordSize_ = 312;
    std::map<const json*, std::set<std::string>> used_;
    // Each of these tables maps a name to the offset of its record in builder_.
    std::map<std::string, std::uint32_t> colours_, materials_, meshes_, appearances_, organClasses_, placements_,
        nodeTypes_;
    std::map<std::string, json> classStore_;
    std::map<std::string, OrganClass> classRecords_;
    std::map<std::string, std::string> typeClass_;
    std::map<std::string, std::vector<std::string>> ruleChildren_;
};

}  // namespace

// plantFile is filled only on success and is empty after a failure. Exceptions from the JSON
// library end here and become the error text, without the context that fail puts in front.
bool compileSpecies(const nlohmann::json& description, std::vector<std::uint8_t>& plantFile, std::string& error) {
    plantFile.clear();
    error.clear();
    Compiler compiler(description);
    try {
        if (compiler.run(plantFile)) return true;
        error = compiler.error();
    } catch (const nlohmann::json::exception& e) {
        // A value of the wrong JSON type somewhere the reader did not check.
        error = e.what();
    }
    plantFile.clear();
    return false;
}

bool compileSpeciesText(std::string_view text, std::vector<std::uint8_t>& plantFile, std::string& error) {
    nlohmann::json description;
    try {
        description = nlohmann::json::parse(text, nullptr, true, true);
    } catch (const nlohmann::json::parse_error& e) {
        plantFile.clear();
        error = std::string("not valid JSON: ") + e.what();
        return false;
    }
    return compileSpecies(description, plantFile, error);
}
