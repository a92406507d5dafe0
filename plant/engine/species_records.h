/*
 * Fixes the byte layout of species records that refer to one another by offset instead of by
 * pointer. A node type carries its child rules behind it, a rule names a placement, an organ class
 * leads to an appearance, and from there the path runs through meshes and materials to colour
 * sources. Since the structs are filled by copying raw bytes, the order and width of their fields
 * are the file format itself. The reserved fields spell out the padding, and the assertions stop
 * the build when a change would move a field. Variable parts have no struct member, so their
 * position must be computed from the counts in the fixed part.
 */
#pragma once
// Records of the species data. Each lies at a byte offset inside the plant's
// header buffer; they are read by copying (species offsets carry no alignment
// promise), after validatePlantData has checked that they lie inside.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "plant/engine/plant_file.h"

// One entry of the array behind a NodeType. The reserved bytes bring the curve reference to offset
// 8 and the size to 40, a multiple of 8, so that consecutive rules keep their doubles at the same
// alignment relative to the first rule.
struct ChildRule {
    std::int32_t childType;
    std::uint8_t maxChildren;
    std::uint8_t reserved1[3];
    CurveRef chanceByDevelopment;
    // Byte offset of a Placement, not an index. The whole 136-byte record has to fit before the
    // end of the header, not just its first byte.
    std::int32_t placement;
    std::uint8_t reserved2[4];
};
static_assert(sizeof(ChildRule) == 40);
static_assert(offsetof(ChildRule, childType) == 0);
static_assert(offsetof(ChildRule, maxChildren) == 4);
static_assert(offsetof(ChildRule, chanceByDevelopment) == 8);
static_assert(offsetof(ChildRule, placement) == 32);

// The fixed part of a node type; ruleCount ChildRules follow at 88.
struct NodeType {
    std::int32_t organClass;
    std::uint8_t reserved1[4];
    CurveRef sizeXByDevelopment;
    CurveRef sizeYByDevelopment;
    CurveRef sizeZByDevelopment;
    std::uint32_t budgetBase;
    // One byte, so at most 255 rules. A node record holds one counter per rule behind its fixed
    // fields, and a file whose node type has more rules than the records have counters is refused
    // on loading.
    std::uint8_t ruleCount;
    std::uint8_t reserved2[3];
};
static_assert(sizeof(NodeType) == 88);
static_assert(offsetof(NodeType, organClass) == 0);
static_assert(offsetof(NodeType, sizeXByDevelopment) == 8);
static_assert(offsetof(NodeType, sizeYByDevelopment) == 32);
static_assert(offsetof(NodeType, sizeZByDevelopment) == 56);
static_assert(offsetof(NodeType, budgetBase) == 80);
static_assert(offsetof(NodeType, ruleCount) == 84);
// Rule i starts at the node type's offset + 88 + i x 40: rule 0 at 88, rule 2 at 168. This equals
// sizeof(NodeType), so a field added above has to move both numbers and the files with them.
inline constexpr std::uint32_t kNodeTypeRulesOffset = 88;

// The blocks add up as follows: 48 bytes of scalars, twelve 24-byte curve references up to 336,
// sixteen doubles up to 464, then four more curve references up to 560. Inserting a field in the
// middle shifts all that follows it, which existing files would not survive.
struct OrganClass {
    // Offset of an Appearance, held as a signed number although the builder hands out unsigned
    // offsets; code that fills it needs a cast.
    std::int32_t appearance;
    std::uint8_t reserved1[4];
    double widthFactorMin;
    double widthFactorMax;
    double lengthFactorMin;
    double lengthFactorMax;
    std::int32_t bendMode;
    std::int32_t bendFrame;
    CurveRef bendByDevelopment;
    CurveRef sizeByMoisture;
    CurveRef droopByMoisture;
    CurveRef declineChanceByDay;
    CurveRef declineChanceByMoisture;
    CurveRef nutrientDeclineChance;
    CurveRef declineChanceByDevelopment;
    CurveRef creationBySeason;
    CurveRef vitalityByAge;
    CurveRef creationByParentMoisture;
    CurveRef creationByGrowth;
    CurveRef budgetByGrowth;
    double moistureRateDown;
    double moistureRateUp;
    double moistureRateSpread;
    double nutrientRateDown;
    double nutrientRateUp;
    double nutrientRateSpread;
    double moistureDeclineFactor;
    double nutrientDeclineFactor;
    // These limits are stored as plain reals, and a NaN or an infinity in them makes the file
    // unloadable, so "no limit" cannot be written as infinity.
    double moistureLow;
    double moistureHigh;
    double nutrientLow;
    double nutrientHigh;
    double moistureMin;
    double moistureMax;
    double nutrientMin;
    double nutrientMax;
    CurveRef growthByMoisture;
    CurveRef growthByNutrient;
    CurveRef trackingByDevelopment;
    CurveRef growthBySeason;
};
static_assert(sizeof(OrganClass) == 560);
static_assert(offsetof(OrganClass, appearance) == 0);
static_assert(offsetof(OrganClass, widthFactorMin) == 8);
static_assert(offsetof(OrganClass, widthFactorMax) == 16);
static_assert(offsetof(OrganClass, lengthFactorMin) == 24);
static_assert(offsetof(OrganClass, lengthFactorMax) == 32);
static_assert(offsetof(OrganClass, bendMode) == 40);
static_assert(offsetof(OrganClass, bendFrame) == 44);
static_assert(offsetof(OrganClass, bendByDevelopment) == 48);
static_assert(offsetof(OrganClass, sizeByMoisture) == 72);
static_assert(offsetof(OrganClass, droopByMoisture) == 96);
static_assert(offsetof(OrganClass, declineChanceByDay) == 120);
static_assert(offsetof(OrganClass, declineChanceByMoisture) == 144);
static_assert(offsetof(OrganClass, nutrientDeclineChance) == 168);
static_assert(offsetof(OrganClass, declineChanceByDevelopment) == 192);
static_assert(offsetof(OrganClass, creationBySeason) == 216);
static_assert(offsetof(OrganClass, vitalityByAge) == 240);
static_assert(offsetof(OrganClass, creationByParentMoisture) == 264);
static_assert(offsetof(OrganClass, creationByGrowth) == 288);
static_assert(offsetof(OrganClass, budgetByGrowth) == 312);
static_assert(offsetof(OrganClass, moistureRateDown) == 336);
static_assert(offsetof(OrganClass, moistureRateUp) == 344);
static_assert(offsetof(OrganClass, moistureRateSpread) == 352);
static_assert(offsetof(OrganClass, nutrientRateDown) == 360);
static_assert(offsetof(OrganClass, nutrientRateUp) == 368);
static_assert(offsetof(OrganClass, nutrientRateSpread) == 376);
static_assert(offsetof(OrganClass, moistureDeclineFactor) == 384);
static_assert(offsetof(OrganClass, nutrientDeclineFactor) == 392);
static_assert(offsetof(OrganClass, moistureLow) == 400);
static_assert(offsetof(OrganClass, moistureHigh) == 408);
static_assert(offsetof(OrganClass, nutrientLow) == 416);
static_assert(offsetof(OrganClass, nutrientHigh) == 424);
static_assert(offsetof(OrganClass, moistureMin) == 432);
static_assert(offsetof(OrganClass, moistureMax) == 440);
static_assert(offsetof(OrganClass, nutrientMin) == 448);
static_assert(offsetof(OrganClass, nutrientMax) == 456);
static_assert(offsetof(OrganClass, growthByMoisture) == 464);
static_assert(offsetof(OrganClass, growthByNutrient) == 488);
static_assert(offsetof(OrganClass, trackingByDevelopment) == 512);
static_assert(offsetof(OrganClass, growthBySeason) == 536);

// A 136-byte record of doubles around a small block of integers. The three bytes after marker
// align the selectors to 4, and the four bytes after the selectors bring polarMin to 64, a
// multiple of 8.
struct Placement {
    double radius;
    double polar;
    double azimuth;
    double scaleMin;
    double scaleMax;
    std::uint8_t marker;
    std::uint8_t reserved1[3];
    std::int32_t orientationSelector;
    std::int32_t tropismSelector;
    std::int32_t directionSelector;
    std::int32_t sideSelector;
    std::uint8_t reserved2[4];
    double polarMin;
    double polarMax;
    double polarFlipChance;
    double azimuthMin;
    double azimuthMax;
    double azimuthFlipChance;
    double rollMin;
    double rollMax;
    double rollFlipChance;
};
static_assert(sizeof(Placement) == 136);
static_assert(offsetof(Placement, radius) == 0);
static_assert(offsetof(Placement, polar) == 8);
static_assert(offsetof(Placement, azimuth) == 16);
static_assert(offsetof(Placement, scaleMin) == 24);
static_assert(offsetof(Placement, scaleMax) == 32);
static_assert(offsetof(Placement, marker) == 40);
static_assert(offsetof(Placement, orientationSelector) == 44);
static_assert(offsetof(Placement, tropismSelector) == 48);
static_assert(offsetof(Placement, directionSelector) == 52);
static_assert(offsetof(Placement, sideSelector) == 56);
static_assert(offsetof(Placement, polarMin) == 64);
static_assert(offsetof(Placement, polarMax) == 72);
static_assert(offsetof(Placement, polarFlipChance) == 80);
static_assert(offsetof(Placement, azimuthMin) == 88);
static_assert(offsetof(Placement, azimuthMax) == 96);
static_assert(offsetof(Placement, azimuthFlipChance) == 104);
static_assert(offsetof(Placement, rollMin) == 112);
static_assert(offsetof(Placement, rollMax) == 120);
static_assert(offsetof(Placement, rollFlipChance) == 128);

// The fixed part of an appearance; columns x rows mesh offsets follow at 72,
// then the mixing table (mixWidth uint32 entries per row).
struct Appearance {
    std::uint32_t columns;
    std::uint32_t rows;
    // Entries per row of the mixing table, needed to find a row: the entry in row r and column c
    // is number r x mixWidth + c. The record stores no row count for the table, so its extent
    // follows from the positions the material curves can reach.
    std::uint32_t mixWidth;
    std::uint8_t reserved[4];
    std::uint32_t moistureSplit;
    std::uint32_t nutrientSplit;
    // The stage curves pick a column and a row of the mesh grid. Their largest value, after the
    // multiplier, has to stay inside the grid: a curve reaching 5 in an appearance with one column
    // is refused.
    CompactCurveRef stageByDevelopment;
    CompactCurveRef stageByMoisture;
    CompactCurveRef shadeByLight;
    CompactCurveRef edgeShadeBySize;
};
static_assert(sizeof(Appearance) == 72);
static_assert(offsetof(Appearance, columns) == 0);
static_assert(offsetof(Appearance, rows) == 4);
static_assert(offsetof(Appearance, mixWidth) == 8);
static_assert(offsetof(Appearance, moistureSplit) == 16);
static_assert(offsetof(Appearance, nutrientSplit) == 20);
static_assert(offsetof(Appearance, stageByDevelopment) == 24);
static_assert(offsetof(Appearance, stageByMoisture) == 36);
static_assert(offsetof(Appearance, shadeByLight) == 48);
static_assert(offsetof(Appearance, edgeShadeBySize) == 60);
// With columns x rows = 2 x 3 the six mesh offsets take 24 bytes, so the mixing table begins at 72
// + 24 = 96.
inline constexpr std::uint32_t kAppearanceMeshesOffset = 72;

// The fixed part of a mesh; faceCount faces follow at 16, each a MeshFace and
// n corners of uint32 (bits 0-27 vertex index, bits 28-31 edge flag).
struct Mesh {
    // Vertex coordinates are integers in fractions of this unit: with unit 100 a coordinate of 200
    // means 2.0. It is a divisor, so a mesh with unit 0 is refused.
    std::uint32_t unit;
    std::uint32_t vertexCount;
    // Offset of the first of vertexCount packed MeshVertex records, which lie apart from the mesh,
    // unlike its faces.
    std::uint32_t vertices;
    std::uint32_t faceCount;
};
static_assert(sizeof(Mesh) == 16);
static_assert(offsetof(Mesh, unit) == 0);
static_assert(offsetof(Mesh, vertexCount) == 4);
static_assert(offsetof(Mesh, vertices) == 8);
static_assert(offsetof(Mesh, faceCount) == 12);

// A face takes 8 + 4 x cornerCount bytes, 20 for a triangle and 24 for a square. Because the size
// varies, face i can only be reached by stepping over the faces before it.
struct MeshFace {
    std::uint32_t material;
    std::uint32_t cornerCount;
};
static_assert(sizeof(MeshFace) == 8);
static_assert(offsetof(MeshFace, material) == 0);
static_assert(offsetof(MeshFace, cornerCount) == 4);
inline constexpr std::uint32_t kCornerVertexMask = 0x0FFFFFFF;
// Edge flags as they read after shifting the corner right by 28 bits. The corner 0x20000002 is
// vertex 2 with flag 2, kCornerEdgePixel.
inline constexpr std::uint32_t kCornerEdgeLine = 1;
inline constexpr std::uint32_t kCornerEdgePixel = 2;

struct MeshVertex {
    std::int32_t x;
    std::int32_t y;
    std::int32_t z;
};
static_assert(sizeof(MeshVertex) == 12);

// The twelve colour fields hold offsets of ColourSource records, not colour values: six for the
// fill, then the same six for the edges. They are consecutive words and are also filled as one
// array of twelve, so their order matters as much as their names.
struct Material {
    std::uint32_t frontColour;
    std::uint32_t backColour;
    std::uint32_t lowMoistureColour;
    std::uint32_t highMoistureColour;
    std::uint32_t lowNutrientColour;
    std::uint32_t highNutrientColour;
    std::uint32_t edgeFrontColour;
    std::uint32_t edgeBackColour;
    std::uint32_t edgeLowMoistureColour;
    std::uint32_t edgeHighMoistureColour;
    std::uint32_t edgeLowNutrientColour;
    std::uint32_t edgeHighNutrientColour;
    // These two curves give the position in the mixing table, so their reach decides how many of
    // its entries are read.
    CompactCurveRef moisturePosition;
    CompactCurveRef nutrientPosition;
};
static_assert(sizeof(Material) == 72);
static_assert(offsetof(Material, frontColour) == 0);
static_assert(offsetof(Material, backColour) == 4);
static_assert(offsetof(Material, lowMoistureColour) == 8);
static_assert(offsetof(Material, highMoistureColour) == 12);
static_assert(offsetof(Material, lowNutrientColour) == 16);
static_assert(offsetof(Material, highNutrientColour) == 20);
static_assert(offsetof(Material, edgeFrontColour) == 24);
static_assert(offsetof(Material, edgeHighNutrientColour) == 44);
static_assert(offsetof(Material, moisturePosition) == 48);
static_assert(offsetof(Material, nutrientPosition) == 60);

// The fixed part of a colour source; keyCount ColourKey offsets follow at 16.
struct ColourSource {
    std::uint32_t keyCount;
    // Runs from 0 to keyCount - 1, where fractions blend neighbouring keys. With two keys a
    // position of 1 is the last key, and a curve that reaches 3 is refused. At least one key is
    // required.
    CompactCurveRef position;
};
static_assert(sizeof(ColourSource) == 16);
static_assert(offsetof(ColourSource, keyCount) == 0);
static_assert(offsetof(ColourSource, position) == 4);

// Copies a record out of the species data. Only for offsets that
// validatePlantData has accepted for this record type.
template <class Record>
Record speciesRecord(const Plant& plant, std::uint32_t offset) {
    // The copy is the caller's own: it stays usable whatever happens to the plant's buffer, and
    // changing it does not change the species data. Nothing here checks the bounds, and Record has
    // to be a plain struct that can be filled byte by byte.
    Record record;
    std::memcpy(&record, plant.bytes() + offset, sizeof(Record));
    return record;
}
