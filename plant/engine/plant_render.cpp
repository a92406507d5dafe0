/*
 * Draws a plant into a colour picture and a mask, and looks after the pair of pictures that is
 * shown. renderPlant measures all drawn vertices first, settles scale and rectangle from them,
 * then paints nodes and their faces from the smallest x to the largest, so nearer parts cover
 * farther ones. World y runs to the right and z upwards. The result goes into a separate
 * PlantPictures, which replacePictures then swaps with the shown one. The remaining functions
 * fill, enlarge or rescale the shown pictures when no fresh drawing is at hand, and rebuild the
 * mask whenever they change the colours.
 */
#include "plant/engine/plant_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "base/byte_order.h"
#include "base/numeric_limits.h"
#include "plant/engine/colour.h"
#include "plant/engine/curve.h"
#include "plant/engine/plant_image.h"
#include "plant/engine/species_records.h"
#include "plant/engine/vec3.h"

namespace {

struct SortEntry {
    double key;
    std::uint32_t item;  // node index, or a face's species offset
};

// Stable, so that equal keys keep index order and the picture never depends
// on the library's sort.
void sortByKey(SortEntry* entries, std::uint32_t count) {
    std::stable_sort(entries, entries + count, [](const SortEntry& a, const SortEntry& b) { return a.key < b.key; });
}

// Follows the chain from node type to organ class to appearance; each link is an offset into the
// species data.
std::uint32_t appearanceOf(const Plant& plant, const PlantNode& node) {
    auto type = speciesRecord<NodeType>(plant, static_cast<std::uint32_t>(node.nodeType));
    auto organ = speciesRecord<OrganClass>(plant, static_cast<std::uint32_t>(type.organClass));
    return static_cast<std::uint32_t>(organ.appearance);
}

// Offsets come from species data the loader has checked against the file.
std::uint32_t readUint(const Plant& plant, std::uint64_t offset) {
    return loadLe32(plant.bytes() + offset);
}

// The mesh a node shows at its development and moisture, or 0 for none.
struct NodeShape {
    Appearance appearance;
    std::uint32_t appearanceOffset;
    std::uint32_t mesh;
};

// Development picks the column and moisture the row of a table of mesh offsets stored row by row:
// with 4 columns, row 1 and column 2 give entry 6, 24 bytes into the table. False means the
// appearance has no meshes and the node is not drawn; shape.mesh is then unset.
bool shapeOf(const Plant& plant, const PlantNode& node, NodeShape& shape) {
    shape.appearanceOffset = appearanceOf(plant, node);
    shape.appearance = speciesRecord<Appearance>(plant, shape.appearanceOffset);
    const Appearance& a = shape.appearance;
    if (a.columns == 0) return false;
    // Validation keeps both curves inside their tables; a NaN development or
    // moisture still lands on an entry.
    double column = std::trunc(evalCurve(plant, a.stageByDevelopment, node.development));
    double row = std::trunc(evalCurve(plant, a.stageByMoisture, node.moisture));
    // The self-comparison is false for NaN, which must become 0 before the clamp, because
    // converting NaN to an integer is undefined.
    auto c = static_cast<std::uint32_t>(std::clamp(column == column ? column : 0.0, 0.0, a.columns - 1.0));
    auto r = static_cast<std::uint32_t>(std::clamp(row == row ? row : 0.0, 0.0, a.rows - 1.0));
    shape.mesh = readUint(plant, std::uint64_t{shape.appearanceOffset} + kAppearanceMeshesOffset +
                                     (std::uint64_t{r} * a.columns + c) * 4);
    return true;
}

// World coordinates of a mesh's vertices in the node's frame.
void transformVertices(const Plant& plant, const PlantNode& node, const Mesh& mesh, Vec3* world) {
    double unit = mesh.unit;
    for (std::uint32_t v = 0; v < mesh.vertexCount; ++v) {
        auto vertex = speciesRecord<MeshVertex>(plant, mesh.vertices + v * sizeof(MeshVertex));
        Vec3 local{vertex.x * node.sizeX / unit, vertex.y * node.sizeY / unit, vertex.z * node.sizeZ / unit};
        world[v] = vecCombine(local, node.axis0, node.axis1, node.axis2) + node.position;
    }
}

// The work space of one drawing, sized once from the header.
struct WorkSpace {
    std::unique_ptr<SortEntry[]> nodes;
    std::unique_ptr<SortEntry[]> faces;
    std::unique_ptr<Vec3[]> vertices;
    std::unique_ptr<PixelPoint[]> points;
    std::unique_ptr<std::uint32_t[]> flags;

    // Points and flags get one entry more than the largest mesh has vertices, for the first corner
    // repeated at the end of a face. Failed allocations leave null pointers, which the return
    // value reports.
    bool allocate(std::uint32_t nodeCount, std::uint32_t maxFaces, std::uint32_t maxVertices) {
        nodes.reset(new (std::nothrow) SortEntry[std::max(nodeCount, 1u)]);
        faces.reset(new (std::nothrow) SortEntry[std::max(maxFaces, 1u)]);
        vertices.reset(new (std::nothrow) Vec3[std::max(maxVertices, 1u)]);
        points.reset(new (std::nothrow) PixelPoint[maxVertices + 1]);
        flags.reset(new (std::nothrow) std::uint32_t[maxVertices + 1]);
        return nodes && faces && vertices && points && flags;
    }
};

struct Bounds {
    // Starts inside out, so the first vertex sets all four limits and bounds that were never
    // widened count as empty. A NaN coordinate loses each comparison in widen and leaves the
    // limits alone.
    double minY = 1e300, maxY = -1e300, minZ = 1e300, maxZ = -1e300;
    void widen(const Vec3& p) {
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
    }
    bool empty() const { return !(minY <= maxY) || !(minZ <= maxZ); }
};

// The scale limits in their order; the last one applied wins. A plant
// without height or width has nothing to measure in that direction.
double limitScale(const PlantHeader& h, const RenderScreen& screen, const Bounds& b, double scale) {
    double height = (b.maxZ - b.minZ) * screen.unitPixels;
    double width = (b.maxY - b.minY) * screen.unitPixels;
    if (height > 0.0) {
        scale = std::min(scale, screen.height * h.maxHeight / height);
        scale = std::max(scale, screen.height * h.minHeight / height);
    }
    if (width > 0.0) {
        scale = std::min(scale, screen.width * h.maxWidth / width);
        scale = std::max(scale, screen.width * h.minWidth / width);
    }
    return scale;
}

// Mixing weights at (m, q), bilinear between the four neighbouring entries.
void mixingWeights(const Plant& plant, const NodeShape& shape, double m, double q, std::uint32_t& baseWeight,
                   std::uint32_t& moistureShare) {
    const Appearance& a = shape.appearance;
    // The mixing table directly follows the columns x rows mesh offsets, four bytes each.
    std::uint64_t table =
        std::uint64_t{shape.appearanceOffset} + kAppearanceMeshesOffset + std::uint64_t{a.columns} * a.rows * 4;
    double i = std::max(std::trunc(m), 0.0), j = std::max(std::trunc(q), 0.0);
    // std::max hands back its first argument when that is NaN, so NaN survives the line above and
    // has to be caught before the integer conversion.
    if (i != i) i = 0.0;
    if (j != j) j = 0.0;
    double fm = m == m ? m - i : 0.0, fq = q == q ? q - j : 0.0;
    auto x = static_cast<std::uint64_t>(i), y = static_cast<std::uint64_t>(j);
    auto entry = [&](std::uint64_t ex, std::uint64_t ey) {
        return readUint(plant, table + (ex + a.mixWidth * ey) * 4);
    };
    // All four neighbours are read even when a fraction is 0, so the table needs an entry to the
    // right of and below every position a curve can give.
    std::uint32_t e00 = entry(x, y), e10 = entry(x + 1, y), e01 = entry(x, y + 1), e11 = entry(x + 1, y + 1);
    auto blend = [&](double v00, double v10, double v01, double v11) {
        // With fq = 0 and fm = 0.25, entries of 40 and 60 blend to 45.
        double v = (v00 * (1.0 - fm) + v10 * fm) * (1.0 - fq) + (v01 * (1.0 - fm) + v11 * fm) * fq;
        return static_cast<std::uint32_t>(std::clamp(std::trunc(v), 0.0, 100.0));
    };
    // An entry holds the base weight above its low byte and the moisture share in it: 0x3214 means
    // 50 and 20.
    baseWeight = blend(e00 >> 8, e10 >> 8, e01 >> 8, e11 >> 8);
    moistureShare = blend(e00 & 0xFF, e10 & 0xFF, e01 & 0xFF, e11 & 0xFF);
}

}  // namespace

int renderPlant(Plant& plant, const RenderScreen& screen, PlantPictures& drawing, RenderStopCheck stop,
                void* stopContext, RenderStats* stats) {
    // The old drawing goes first, so every early return leaves empty pictures and an empty
    // rectangle, and its memory is free for the new one.
    drawing.picture.release();
    drawing.mask.release();
    drawing.rect = {0, 0, 0, 0};
    PlantHeader& h = plant.header();
    const std::uint32_t nodeCount = h.nodeCount;
    WorkSpace work;
    if (!work.allocate(nodeCount, h.maxMeshFaces, h.maxMeshVertices)) return RENDER_NO_MEMORY;
    auto stopped = [&] { return stop && stop(stopContext); };

    // First pass: the extent of every drawn vertex and each node's depth.
    Bounds bounds;
    std::uint32_t sorted = 0;
    // Node 0 is left out of both passes. The stop check is asked once per node in each pass.
    for (std::uint32_t i = 1; i < nodeCount; ++i) {
        if (stopped()) return RENDER_STOPPED;
        const PlantNode& node = plant.node(i);
        NodeShape shape;
        if (!shapeOf(plant, node, shape)) continue;
        // The depth is that of the node's position, not of its vertices. Nodes are painted whole
        // in this order, so faces of two nodes are never sorted against each other.
        work.nodes[sorted++] = {node.position.x, i};
        auto mesh = speciesRecord<Mesh>(plant, shape.mesh);
        transformVertices(plant, node, mesh, work.vertices.get());
        for (std::uint32_t v = 0; v < mesh.vertexCount; ++v) bounds.widen(work.vertices[v]);
    }
    // Also covers a plant in which no node has a mesh.
    if (bounds.empty()) return RENDER_NOTHING_TO_DRAW;
    sortByKey(work.nodes.get(), sorted);

    // The pixel at which the plant's origin, y = 0 and z = 0, lands on the screen.
    const std::int32_t ax = truncateSaturated(screen.width * h.anchorX);
    const std::int32_t ay = truncateSaturated(screen.height * h.anchorY);
    // Starts from the scale the last finished drawing stored in the header, so the scale carries
    // over from one drawing to the next.
    const double scale = limitScale(h, screen, bounds, h.plantScale);
    const double pix = screen.unitPixels * scale;
    if (!std::isfinite(pix)) return RENDER_TOO_LARGE;
    // In 64 bits: an anchor and an extent each saturated near 2^30 can sum
    // past 32 bits for a damaged file.
    const std::int64_t left = std::int64_t{truncateSaturated(pix * bounds.minY)} + ax - 1;
    const std::int64_t top = std::int64_t{ay} - truncateSaturated(pix * bounds.maxZ) - 1;
    const std::int64_t right = std::int64_t{truncateSaturated(pix * bounds.maxY)} + ax + 1;
    const std::int64_t bottom = std::int64_t{ay} - truncateSaturated(pix * bounds.minZ) + 1;
    std::int64_t width = right - left, height = bottom - top;
    // A plant many screens large (scale limits of a damaged file) would only
    // take memory; nobody could see it.
    const std::int64_t widest = std::min<std::int64_t>(kMaxPictureSide, 4 * std::int64_t{std::max(screen.width, 16)});
    const std::int64_t highest = std::min<std::int64_t>(kMaxPictureSide, 4 * std::int64_t{std::max(screen.height, 16)});
    if (width <= 0 || height <= 0 || width > widest || height > highest) return RENDER_TOO_LARGE;
    // Makes the narrowing casts below lossless.
    if (left < INT32_MIN || top < INT32_MIN || right > INT32_MAX || bottom > INT32_MAX) return RENDER_TOO_LARGE;
    const ScreenRect rect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                          static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)};
    Picture picture;
    Mask mask;
    if (!picture.create(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)) ||
        !mask.create(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)))
        return RENDER_NO_MEMORY;

    // Second pass, back to front. A face without a normal keeps the side of
    // the last face that had one.
    bool front = true;
    std::uint32_t faceCount = 0;
    for (std::uint32_t s = 0; s < sorted; ++s) {
        if (stopped()) return RENDER_STOPPED;
        const PlantNode& node = plant.node(work.nodes[s].item);
        NodeShape shape;
        // The result needs no check, since the first pass listed just the nodes that have a mesh.
        // The vertices are computed again because the work space holds one node at a time.
        shapeOf(plant, node, shape);
        const Appearance& a = shape.appearance;
        const double edgeShade = evalCurve(plant, a.edgeShadeBySize, pix * node.sizeZ);
        auto mesh = speciesRecord<Mesh>(plant, shape.mesh);
        Vec3* world = work.vertices.get();
        transformVertices(plant, node, mesh, world);

        // Face records vary in length: each is followed by its corners, four bytes apiece, so a
        // triangle takes sizeof(MeshFace) + 12. They can only be found by walking from the start,
        // which is why the sort entries carry offsets instead of face numbers.
        std::uint64_t at = std::uint64_t{shape.mesh} + sizeof(Mesh);
        for (std::uint32_t f = 0; f < mesh.faceCount; ++f) {
            auto face = speciesRecord<MeshFace>(plant, static_cast<std::uint32_t>(at));
            double sum = 0.0;
            for (std::uint32_t k = 0; k < face.cornerCount; ++k)
                sum += world[readUint(plant, at + sizeof(MeshFace) + k * 4) & kCornerVertexMask].x;
            // A face's depth is the mean x of its corners.
            work.faces[f] = {sum / face.cornerCount, static_cast<std::uint32_t>(at)};
            at += sizeof(MeshFace) + std::uint64_t{face.cornerCount} * 4;
        }
        sortByKey(work.faces.get(), mesh.faceCount);
        faceCount += mesh.faceCount;

        for (std::uint32_t f = 0; f < mesh.faceCount; ++f) {
            const std::uint32_t faceOffset = work.faces[f].item;
            auto face = speciesRecord<MeshFace>(plant, faceOffset);
            const std::uint32_t n = face.cornerCount;
            for (std::uint32_t k = 0; k < n; ++k) {
                std::uint32_t corner = readUint(plant, std::uint64_t{faceOffset} + sizeof(MeshFace) + k * 4);
                const Vec3& p = world[corner & kCornerVertexMask];
                // Pixels count from the top left of the plant's extent, not of the screen; z is
                // flipped because rows run downwards.
                work.points[k] = {truncateSaturated((p.y - bounds.minY) * pix),
                                  truncateSaturated((bounds.maxZ - p.z) * pix)};
                // The top four bits of a corner say how the edge leading to it is drawn.
                work.flags[k] = corner >> 28;
            }
            // Repeating the first corner lets the edge loop below reach the closing edge without a
            // special case.
            work.points[n] = work.points[0];
            work.flags[n] = work.flags[0];

            double lightShift = h.brightness;
            // Faces of one or two corners have no normal; they get the plain brightness and the
            // side left over in front.
            if (n > 2) {
                auto vertexOf = [&](std::uint32_t k) {
                    return world[readUint(plant, std::uint64_t{faceOffset} + sizeof(MeshFace) + k * 4) &
                                 kCornerVertexMask];
                };
                Vec3 v0 = vertexOf(0);
                Vec3 normal = vecCross(vertexOf(1) - v0, vertexOf(2) - v0);
                vecNormalize(normal);
                // The viewer looks along the x axis from its positive end, so a normal with x >= 0
                // faces the viewer.
                front = normal.x >= 0.0;
                double d = vecDot(h.lightDirection, normal);
                // For a back face the sign is turned, so the light is measured on the side that is
                // seen.
                lightShift += evalCurve(plant, a.shadeByLight, front ? d : -d);
            }
            auto material = speciesRecord<Material>(plant, face.material);
            double m = evalCurve(plant, material.moisturePosition, node.moisture);
            double q = evalCurve(plant, material.nutrientPosition, node.nutrient);
            std::uint32_t baseWeight, moistureShare;
            mixingWeights(plant, shape, m, q, baseWeight, moistureShare);
            // The same two positions that index the mixing table also choose between the low and
            // high colours.
            const bool lowMoisture = m < a.moistureSplit, lowNutrient = q < a.nutrientSplit;

            Rgb fill =
                mixFaceColour(plant, node.development, front ? material.frontColour : material.backColour, baseWeight,
                              lowMoisture ? material.lowMoistureColour : material.highMoistureColour, moistureShare,
                              lowNutrient ? material.lowNutrientColour : material.highNutrientColour, lightShift);
            // The fill must come before the edges, or it would paint over them.
            fillPolygon(picture, work.points.get(), n, fill);

            Rgb edge = mixFaceColour(
                plant, node.development, front ? material.edgeFrontColour : material.edgeBackColour, baseWeight,
                lowMoisture ? material.edgeLowMoistureColour : material.edgeHighMoistureColour, moistureShare,
                lowNutrient ? material.edgeLowNutrientColour : material.edgeHighNutrientColour, lightShift + edgeShade);
            // The flag of corner k governs the edge from k - 1 to k, so corner 0's flag, copied to
            // n, governs the closing edge. Other flag values draw nothing.
            for (std::uint32_t k = 1; k <= n; ++k) {
                if (work.flags[k] == kCornerEdgeLine)
                    drawLine(picture, work.points[k - 1], work.points[k], edge);
                else if (work.flags[k] == kCornerEdgePixel)
                    picture.setPixel(work.points[k].x, work.points[k].y, edge);
            }
        }
    }

    // The mask is derived from the finished colours, so it has to follow the last face.
    buildMask(picture, mask);
    // Reached only by a complete drawing; a stopped or failed one leaves the header's scale as it
    // was.
    h.plantScale = scale;
    drawing.picture = std::move(picture);
    drawing.mask = std::move(mask);
    drawing.rect = rect;
    if (stats) *stats = {sorted, faceCount};
    return RENDER_DONE;
}

// Returns the area that covers both the old and the new place of the plant, so the caller can also
// repaint what the plant no longer covers. Swapping allocates nothing, and the old pictures stay
// in drawing until renderPlant releases them.
ScreenRect replacePictures(PlantPictures& shown, PlantPictures& drawing) {
    ScreenRect repaint = unionRect(shown.rect, drawing.rect);
    std::swap(shown.picture, drawing.picture);
    std::swap(shown.mask, drawing.mask);
    std::swap(shown.rect, drawing.rect);
    return repaint;
}

bool initPictures(PlantPictures& pictures, const ScreenRect& rect, const Plant& plant) {
    std::int32_t width = std::max(rect.width(), 0), height = std::max(rect.height(), 0);
    pictures.rect = rect;
    // Both pictures need their final size before the load, which stretches the stored image to the
    // size it finds. A plant without a usable image file still gives true.
    if (!pictures.picture.create(width, height) || !pictures.mask.create(width, height)) return false;
    loadPlantImage(plant, pictures);
    return true;
}

namespace {

// Lettering of the banner: 5 x 9 cells, the last two rows for descenders.
struct Glyph {
    char letter;
    const char* rows[9];
};
// A letter missing from this table leaves a gap in the banner, as the space does, so new banner
// text may need new glyphs.
constexpr Glyph kGlyphs[] = {
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####.", ".....", "....."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#....", ".....", "....."}},
    {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#....", ".....", "....."}},
    {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####", ".....", "....."}},
    {'w', {".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#.", ".....", "....."}},
    {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###.", ".....", "....."}},
    {'n', {".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#", ".....", "....."}},
    {'g', {".....", ".....", ".####", "#...#", "#...#", "#...#", ".####", "....#", ".###."}},
    {'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###.", ".....", "....."}},
    {'t', {"..#..", "..#..", "#####", "..#..", "..#..", "..#.#", "...#.", ".....", "....."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##..", ".....", "....."}},
};
constexpr char kBannerText[] = "Drawing Plant...";

}  // namespace

void drawBanner(Picture& banner) {
    if (!banner.create(kBannerWidth, kBannerHeight)) return;
    const Rgb grey{192, 192, 192}, shadow{128, 128, 128}, light{224, 224, 224}, ink{40, 40, 40};
    banner.fill(grey);
    for (std::int32_t x = 0; x < kBannerWidth; ++x) {
        banner.setPixel(x, 0, light);
        banner.setPixel(x, kBannerHeight - 1, shadow);
    }
    // Runs after the rows, so the bottom left corner ends up light and the top right one in
    // shadow.
    for (std::int32_t y = 0; y < kBannerHeight; ++y) {
        banner.setPixel(0, y, light);
        banner.setPixel(kBannerWidth - 1, y, shadow);
    }
    const std::int32_t advance = 6, length = static_cast<std::int32_t>(sizeof(kBannerText) - 1);
    // Letters are 5 wide with a gap of 1, and the gap after the last is not counted: 16 characters
    // take 95 pixels.
    std::int32_t x = (kBannerWidth - (length * advance - 1)) / 2, y = (kBannerHeight - 9) / 2 + 1;
    for (const char* c = kBannerText; *c; ++c, x += advance)
        for (const Glyph& glyph : kGlyphs)
            if (glyph.letter == *c)
                for (std::int32_t row = 0; row < 9; ++row)
                    for (std::int32_t column = 0; column < 5; ++column)
                        if (glyph.rows[row][column] == '#') banner.setPixel(x + column, y + row, ink);
}

// Puts the banner in the middle of the shown picture, first enlarging picture and rectangle if the
// banner would not fit.
bool showDrawingBanner(PlantPictures& pictures) {
    ScreenRect& r = pictures.rect;
    std::int32_t width = std::max(pictures.picture.width(), kBannerWidth);
    std::int32_t height = std::max(pictures.picture.height(), kBannerHeight);
    if (width != pictures.picture.width() || height != pictures.picture.height()) {
        Picture larger;
        if (!larger.create(width, height)) return false;
        // The old picture moves in by the same half of the growth that the rectangle moves out
        // below, so its pixels keep their place on the screen. For a growth of 7 both use 3, and
        // the right side takes the other 4.
        copyPicture(pictures.picture, larger, (width - pictures.picture.width()) / 2,
                    (height - pictures.picture.height()) / 2);
        Mask mask;
        if (!mask.create(width, height)) return false;
        std::int32_t growX = width - pictures.picture.width(), growY = height - pictures.picture.height();
        r.left -= growX / 2;
        r.right = r.left + width;
        r.top -= growY / 2;
        r.bottom = r.top + height;
        // Installed once both allocations have succeeded; before that a failure leaves pictures
        // unchanged. The new mask is filled by buildMask at the end.
        pictures.picture = std::move(larger);
        pictures.mask = std::move(mask);
    }
    Picture banner;
    drawBanner(banner);
    copyPicture(banner, pictures.picture, (width - kBannerWidth) / 2, (height - kBannerHeight) / 2);
    // Catches a mask whose size differs from a picture that did not have to grow.
    if (pictures.mask.width() != width || pictures.mask.height() != height) {
        if (!pictures.mask.create(width, height)) return false;
    }
    buildMask(pictures.picture, pictures.mask);
    return true;
}

// Takes just the size from r and leaves pictures.rect alone. The new pair is built on the side, so
// a failed allocation keeps the old pictures.
bool rescalePictures(PlantPictures& pictures, const ScreenRect& r) {
    Picture picture;
    Mask mask;
    std::int32_t width = std::max(r.width(), 0), height = std::max(r.height(), 0);
    if (!picture.create(width, height) || !mask.create(width, height)) return false;
    stretchPicture(pictures.picture, picture);
    buildMask(picture, mask);
    pictures.picture = std::move(picture);
    pictures.mask = std::move(mask);
    return true;
}
