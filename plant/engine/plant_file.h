#pragma once
// The plant file: a fixed header, the species data it carries (everything in
// it found through byte offsets from the file's first byte) and the node
// records of the plant's current body. The header is written back exactly as
// held, so bytes nobody interprets travel through unchanged.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plant/engine/curve.h"
#include "plant/engine/vec3.h"
#include "platform/crt_random.h"

// loadPlantFile results. 1 to 6 as the server has always reported them;
// 7 for a file whose sizes, offsets or counts would lead outside its data.
enum PlantFileResult : int {
    PLANT_OK = 0,
    PLANT_MISSING = 1,
    PLANT_FIRST_READ_FAILED = 2,
    PLANT_NO_HEADER_MEMORY = 3,
    PLANT_HEADER_READ_FAILED = 4,
    PLANT_NO_NODE_MEMORY = 5,
    PLANT_NODE_READ_FAILED = 6,
    PLANT_BAD_SPECIES_DATA = 7,
};
enum PlantSaveResult : int { PLANT_SAVE_OK = 0, PLANT_SAVE_CANNOT_CREATE = 1, PLANT_SAVE_WRITE_FAILED = 2 };

inline constexpr std::uint32_t PF_HAS_IMAGE = 0x02;
inline constexpr std::uint32_t PF_ACS = 0x04;
inline constexpr std::uint32_t PF_GROW_WHILE_OFF = 0x10;
inline constexpr std::uint32_t PF_CLEAN_SHUTDOWN = 0x20;
inline constexpr std::uint32_t PF_WELCOMED = 0x40;

inline constexpr std::uint32_t kPlantIconBytes = 2240;
// Readers of the name and icon read this much; every fixed field lies within.
inline constexpr std::uint32_t kPlantPreviewBytes = 3568;
inline constexpr std::uint32_t kPlantNodeFixedBytes = 304;
inline constexpr std::uint32_t kUserColourSlotBase = 2812;  // + 4 x weight byte
// The node array grows by capacityIncrement slots; a file asking for more
// than this per growth is broken (it would ask for gigabytes at once).
inline constexpr std::uint32_t kMaxCapacityIncrement = 65536;
// No plant grows beyond this many nodes: a species whose new nodes make new
// nodes in the same step would otherwise grow until memory runs out.
inline constexpr std::uint32_t kMaxPlantNodes = 20000;

// A weight of 128 or more redirects to the user colour slot 2812 + 4 x weight.
struct ColourKey {
    std::uint8_t weight;
    std::uint8_t blue;
    std::uint8_t green;
    std::uint8_t red;
};
static_assert(sizeof(ColourKey) == 4);
static_assert(offsetof(ColourKey, weight) == 0);
static_assert(offsetof(ColourKey, blue) == 1);
static_assert(offsetof(ColourKey, green) == 2);
static_assert(offsetof(ColourKey, red) == 3);

struct PlantHeader {
    std::uint8_t icon[kPlantIconBytes];
    std::uint32_t headerSize;
    std::uint32_t nodeRecordSize;
    std::uint32_t maxMeshFaces;
    std::uint32_t maxMeshVertices;
    std::uint32_t nodeCapacity;
    std::uint32_t capacityIncrement;
    double unitHeight;
    double plantScale;
    double anchorX;
    double anchorY;
    std::uint32_t nodeCount;
    std::int32_t lastStepTime;
    std::uint32_t stepSeconds;
    std::int32_t dayOfYear;
    std::uint32_t ageSteps;
    std::uint8_t reserved1[4];
    double moistureTarget;
    CurveRef waterUseByCount;
    CurveRef waterUseByTemperature;
    double nutrientTarget;
    CurveRef fertilizerUseByCount;
    CurveRef seasonCurve;
    double temperature;
    CurveRef growthByTemperature;
    double light;
    CurveRef growthByLight;
    Vec3 lightDirection;
    double water;
    double fertilizer;
    CurveRef moistureByWater;
    CurveRef nutrientByFertilizer;
    double idealWater;
    double idealFertilizer;
    double idealTemperature;
    double idealLight;
    double brightness;
    std::uint32_t flags;
    std::uint8_t reserved2[20];
    double relLeft;
    double relTop;
    double relRight;
    double relBottom;
    double minWidth;
    double maxWidth;
    double minHeight;
    double maxHeight;
    char plantName[32];
    char careTips[516];
    char potColourLabel[32];
    char saucerColourLabel[32];
    ColourKey potColour;
    ColourKey saucerColour;
    ColourKey defaultPotColour;
    ColourKey defaultSaucerColour;
};
static_assert(sizeof(PlantHeader) == 3344);  // 3340 bytes of fields, padded to the doubles' alignment
static_assert(offsetof(PlantHeader, headerSize) == 2240);
static_assert(offsetof(PlantHeader, nodeRecordSize) == 2244);
static_assert(offsetof(PlantHeader, maxMeshFaces) == 2248);
static_assert(offsetof(PlantHeader, maxMeshVertices) == 2252);
static_assert(offsetof(PlantHeader, nodeCapacity) == 2256);
static_assert(offsetof(PlantHeader, capacityIncrement) == 2260);
static_assert(offsetof(PlantHeader, unitHeight) == 2264);
static_assert(offsetof(PlantHeader, plantScale) == 2272);
static_assert(offsetof(PlantHeader, anchorX) == 2280);
static_assert(offsetof(PlantHeader, anchorY) == 2288);
static_assert(offsetof(PlantHeader, nodeCount) == 2296);
static_assert(offsetof(PlantHeader, lastStepTime) == 2300);
static_assert(offsetof(PlantHeader, stepSeconds) == 2304);
static_assert(offsetof(PlantHeader, dayOfYear) == 2308);
static_assert(offsetof(PlantHeader, ageSteps) == 2312);
static_assert(offsetof(PlantHeader, moistureTarget) == 2320);
static_assert(offsetof(PlantHeader, waterUseByCount) == 2328);
static_assert(offsetof(PlantHeader, waterUseByTemperature) == 2352);
static_assert(offsetof(PlantHeader, nutrientTarget) == 2376);
static_assert(offsetof(PlantHeader, fertilizerUseByCount) == 2384);
static_assert(offsetof(PlantHeader, seasonCurve) == 2408);
static_assert(offsetof(PlantHeader, temperature) == 2432);
static_assert(offsetof(PlantHeader, growthByTemperature) == 2440);
static_assert(offsetof(PlantHeader, light) == 2464);
static_assert(offsetof(PlantHeader, growthByLight) == 2472);
static_assert(offsetof(PlantHeader, lightDirection) == 2496);
static_assert(offsetof(PlantHeader, water) == 2520);
static_assert(offsetof(PlantHeader, fertilizer) == 2528);
static_assert(offsetof(PlantHeader, moistureByWater) == 2536);
static_assert(offsetof(PlantHeader, nutrientByFertilizer) == 2560);
static_assert(offsetof(PlantHeader, idealWater) == 2584);
static_assert(offsetof(PlantHeader, idealFertilizer) == 2592);
static_assert(offsetof(PlantHeader, idealTemperature) == 2600);
static_assert(offsetof(PlantHeader, idealLight) == 2608);
static_assert(offsetof(PlantHeader, brightness) == 2616);
static_assert(offsetof(PlantHeader, flags) == 2624);
static_assert(offsetof(PlantHeader, relLeft) == 2648);
static_assert(offsetof(PlantHeader, relTop) == 2656);
static_assert(offsetof(PlantHeader, relRight) == 2664);
static_assert(offsetof(PlantHeader, relBottom) == 2672);
static_assert(offsetof(PlantHeader, minWidth) == 2680);
static_assert(offsetof(PlantHeader, maxWidth) == 2688);
static_assert(offsetof(PlantHeader, minHeight) == 2696);
static_assert(offsetof(PlantHeader, maxHeight) == 2704);
static_assert(offsetof(PlantHeader, plantName) == 2712);
static_assert(offsetof(PlantHeader, careTips) == 2744);
static_assert(offsetof(PlantHeader, potColourLabel) == 3260);
static_assert(offsetof(PlantHeader, saucerColourLabel) == 3292);
static_assert(offsetof(PlantHeader, potColour) == 3324);
static_assert(offsetof(PlantHeader, saucerColour) == 3328);
static_assert(offsetof(PlantHeader, defaultPotColour) == 3332);
static_assert(offsetof(PlantHeader, defaultSaucerColour) == 3336);
// Species data starts right after the fixed fields.
inline constexpr std::uint32_t kSpeciesDataStart = 3340;
static_assert(kUserColourSlotBase + 4 * 128 == offsetof(PlantHeader, potColour));

struct PlantNode {
    std::int32_t parent;
    std::uint8_t ruleIndex;
    std::uint8_t reserved1[3];
    std::uint32_t childCount;
    std::int32_t nodeType;
    std::uint8_t marker;
    std::uint8_t reserved2[3];
    std::int32_t orientationRef;
    std::int32_t tropismRef;
    std::uint8_t reserved3[4];
    double development;
    double sizeX;
    double sizeY;
    double sizeZ;
    double widthFactor;
    double lengthFactor;
    double moisture;
    double nutrient;
    std::int8_t moistureState;
    std::int8_t nutrientState;
    std::uint8_t reserved4[6];
    double moistureRateDown;
    double moistureRateUp;
    double nutrientRateDown;
    double nutrientRateUp;
    Vec3 sideRel;
    Vec3 directionRel;
    Vec3 axis0;
    Vec3 axis1;
    Vec3 axis2;
    Vec3 attachment;
    Vec3 position;
    // ruleCounts (int8 x (nodeRecordSize - 304)) follow the fixed fields.
};
static_assert(sizeof(PlantNode) == kPlantNodeFixedBytes);
static_assert(offsetof(PlantNode, parent) == 0);
static_assert(offsetof(PlantNode, ruleIndex) == 4);
static_assert(offsetof(PlantNode, childCount) == 8);
static_assert(offsetof(PlantNode, nodeType) == 12);
static_assert(offsetof(PlantNode, marker) == 16);
static_assert(offsetof(PlantNode, orientationRef) == 20);
static_assert(offsetof(PlantNode, tropismRef) == 24);
static_assert(offsetof(PlantNode, development) == 32);
static_assert(offsetof(PlantNode, sizeX) == 40);
static_assert(offsetof(PlantNode, sizeY) == 48);
static_assert(offsetof(PlantNode, sizeZ) == 56);
static_assert(offsetof(PlantNode, widthFactor) == 64);
static_assert(offsetof(PlantNode, lengthFactor) == 72);
static_assert(offsetof(PlantNode, moisture) == 80);
static_assert(offsetof(PlantNode, nutrient) == 88);
static_assert(offsetof(PlantNode, moistureState) == 96);
static_assert(offsetof(PlantNode, nutrientState) == 97);
static_assert(offsetof(PlantNode, moistureRateDown) == 104);
static_assert(offsetof(PlantNode, moistureRateUp) == 112);
static_assert(offsetof(PlantNode, nutrientRateDown) == 120);
static_assert(offsetof(PlantNode, nutrientRateUp) == 128);
static_assert(offsetof(PlantNode, sideRel) == 136);
static_assert(offsetof(PlantNode, directionRel) == 160);
static_assert(offsetof(PlantNode, axis0) == 184);
static_assert(offsetof(PlantNode, axis1) == 208);
static_assert(offsetof(PlantNode, axis2) == 232);
static_assert(offsetof(PlantNode, attachment) == 256);
static_assert(offsetof(PlantNode, position) == 280);

// The marker a node carries while it is being removed.
inline constexpr double kRemovedDevelopment = -1.0;

// Screen rectangle of the plant in pixels and the screen size, stored in the
// file as fractions of the screen.
struct PlantScreenPlacement {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
    std::int32_t screenWidth;
    std::int32_t screenHeight;
};

// A plant in memory: the header with its species data, and the node array
// with nodeCapacity + 1 slots of which every slot from nodeCount on is zero.
// In memory each node occupies nodeStride bytes (nodeRecordSize rounded up to
// 8) so that the doubles of every record stay aligned.
class Plant {
public:
    Plant() = default;
    Plant(const Plant&) = delete;
    Plant& operator=(const Plant&) = delete;

    PlantHeader& header() { return *reinterpret_cast<PlantHeader*>(headerStorage_.get()); }
    const PlantHeader& header() const { return *reinterpret_cast<const PlantHeader*>(headerStorage_.get()); }
    const std::uint8_t* bytes() const { return reinterpret_cast<const std::uint8_t*>(headerStorage_.get()); }
    std::uint32_t headerSize() const { return headerSize_; }

    PlantNode& node(std::uint32_t index) {
        return *reinterpret_cast<PlantNode*>(reinterpret_cast<std::uint8_t*>(nodeStorage_.get()) + index * nodeStride_);
    }
    const PlantNode& node(std::uint32_t index) const {
        return *reinterpret_cast<const PlantNode*>(reinterpret_cast<const std::uint8_t*>(nodeStorage_.get()) +
                                                   index * nodeStride_);
    }
    std::int8_t* ruleCounts(std::uint32_t index) {
        return reinterpret_cast<std::int8_t*>(&node(index)) + kPlantNodeFixedBytes;
    }
    const std::int8_t* ruleCounts(std::uint32_t index) const {
        return reinterpret_cast<const std::int8_t*>(&node(index)) + kPlantNodeFixedBytes;
    }
    std::uint32_t nodeStride() const { return nodeStride_; }
    std::uint32_t ruleCountCapacity() const { return header().nodeRecordSize - kPlantNodeFixedBytes; }
    bool loaded() const { return headerStorage_ != nullptr; }

    // Takes the header bytes (headerSize of them) and the node records as the
    // file holds them; sets nodeCapacity to nodeCount. False when memory is short.
    bool adoptHeader(const std::uint8_t* header, std::uint32_t headerSize);
    bool adoptNodes(const std::uint8_t* records, std::uint32_t count, std::uint32_t recordSize);
    // Room for one more node; false when no memory could be had.
    bool growNodeArray();
    // Moves the records after index (and the zero slot) down by one.
    void closeGap(std::uint32_t index);

    std::string fileName;
    // One generator for the whole program; the server seeds it at start-up.
    platform::CrtRandom random;
    // The age at the last frame refresh; none after loading.
    bool framesComputed = false;
    std::uint32_t framesAge = 0;

private:
    std::unique_ptr<std::uint64_t[]> headerStorage_;
    std::uint32_t headerSize_ = 0;
    std::unique_ptr<std::uint64_t[]> nodeStorage_;
    std::uint32_t nodeStride_ = 0;
};

int loadPlantFile(Plant& plant, const char* path);
// The same from bytes in memory (no file name, no retries).
int loadPlantMemory(Plant& plant, const std::uint8_t* data, std::size_t size);
// placement null keeps the stored relative rectangle (tools without a screen).
// Replaces the file whole (PLANT_SAVE_CANNOT_CREATE when the file or its
// temporary could not be made or put in place, PLANT_SAVE_WRITE_FAILED when
// a write failed); a failed save leaves the last complete save in place.
int savePlantFile(Plant& plant, const PlantScreenPlacement* placement);
// The bytes savePlantFile writes with no placement, for tools that write the
// file themselves.
std::vector<std::uint8_t> savePlantMemory(const Plant& plant);
