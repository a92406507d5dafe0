/*
 * Tests loading and saving of plant files, on disk and in memory. Most tests build a small
 * species, turn it into the bytes of a well-formed file, and then either compare a round trip byte
 * for byte or damage one spot and expect a particular result code. The header with the species
 * data comes first in the file, so offsets handed out by the species builder are file offsets as
 * well, and node records follow at fixed distances. Saving writes to the plant's fileName, which
 * the save tests get from a load or set themselves.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include <chrono>
#include <thread>
#endif

#include "plant/engine/plant_file.h"
#include "plant/engine/tests/test_species.h"
#include "testing/full_disk.h"
#include "testing/temp_folder.h"

namespace {

using plant_test::kRecordSize;

// A drawable leaf: one 1 x 1 appearance with a triangle, its material, two
// colour sources (one following the user's pot colour) and a mixing table.
struct DrawableSpecies : plant_test::TestSpecies {
    // Offsets of the records built below, kept so that the damaging tests can aim at a field as
    // record offset plus field offset.
    std::uint32_t appearance = 0, mesh = 0, material = 0, source = 0, key = 0, table = 0;
    // Builds from the leaves of the reference chain upwards, because a record can only name
    // offsets that already exist: keys, source, material, vertices, mesh, appearance, and last the
    // organ class.
    DrawableSpecies() {
        ColourKey green{100, 30, 160, 40};
        ColourKey potSlot{128, 0, 0, 0};
        key = b.add(green);
        std::uint32_t slotKey = b.add(potSlot);
        // Two keys, with a position curve that rises to exactly 1, the last valid position.
        // Multiplying it by 3 is enough to make the source invalid, which one of the cases below
        // does.
        ColourSource s{2, {b.addCurve({{0.0, 0.0}, {1.0, 1.0}}), 1, 1}};
        source = b.add(s);
        b.addBytes(&key, 4);
        b.addBytes(&slotKey, 4);
        Material m{};
        // All twelve fields share one source, so a single damaged source is met through whichever
        // colour is looked at first.
        for (std::uint32_t* field :
             {&m.frontColour, &m.backColour, &m.lowMoistureColour, &m.highMoistureColour, &m.lowNutrientColour,
              &m.highNutrientColour, &m.edgeFrontColour, &m.edgeBackColour, &m.edgeLowMoistureColour,
              &m.edgeHighMoistureColour, &m.edgeLowNutrientColour, &m.edgeHighNutrientColour})
            *field = source;
        // The same points as the position curve of the colour source, so the builder returns the
        // offset it gave out before. The stage curve case below reads this offset back from the
        // material to get a curve that rises.
        std::uint32_t position = b.addCurve({{0.0, 0.0}, {1.0, 1.0}});
        m.moisturePosition = {position, 1, 1};
        m.nutrientPosition = {position, 1, 1};
        material = b.add(m);
        const MeshVertex vertices[3] = {{0, 0, 0}, {0, 10, 0}, {0, 0, 10}};
        std::uint32_t vertexOffset = b.addBytes(vertices, sizeof(vertices));
        // Unit 10 turns the vertex coordinate 10 into 1.0. The face count of 1 refers to the face
        // added directly after this record.
        Mesh head{10, 3, vertexOffset, 1};
        mesh = b.add(head);
        // The material offset stands in the face, not in the mesh, so faces of one mesh may use
        // different materials.
        MeshFace face{material, 3};
        b.addBytes(&face, sizeof(face));
        // The top four bits are the edge flag, the rest the vertex: vertices 0 and 1 carry flag 1,
        // vertex 2 carries flag 2. Vertex 2 is the highest valid index for three vertices.
        const std::uint32_t corners[3] = {0x10000000u, 0x10000001u, 0x20000002u};
        b.addBytes(corners, sizeof(corners));
        Appearance a{};
        a.columns = a.rows = 1;
        a.mixWidth = 3;
        // A curve that is 0 everywhere keeps both stages at the only cell of the 1 x 1 grid.
        std::uint32_t zero = b.addCurve({{0.0, 0.0}});
        a.stageByDevelopment = a.stageByMoisture = a.shadeByLight = a.edgeShadeBySize = {zero, 1, 1};
        appearance = b.add(a);
        b.addBytes(&mesh, 4);
        // Positions reach 1: entries (0..2) x (0..2) are read.
        std::uint32_t entries[9];
        // Base weight 50 in the upper part and moisture share 50 in the low byte: 50 x 256 + 50 =
        // 12850.
        for (std::uint32_t& e : entries) e = (50u << 8) | 50u;
        table = b.addBytes(entries, sizeof(entries));
        // Takes the leaf's existing organ class, changes only the appearance and writes it back.
        // This is what connects the records above to the leaf nodes.
        OrganClass u = leafOrgan();
        u.appearance = static_cast<std::int32_t>(appearance);
        setLeafOrgan(u);
        // The limits fit the triangle exactly, one face and three vertices, so there is no slack
        // that could hide a mesh exceeding them.
        b.header().maxMeshFaces = 1;
        b.header().maxMeshVertices = 3;
    }
};

// Overwrites sizeof(T) bytes in place, by copying because the offset may be unaligned. The range
// is not checked, so the caller has to stay inside the vector. Most calls name T, since a bare
// literal such as 3 would otherwise be written with the width of an int instead of the width
// intended for the field.
template <class T>
void put(std::vector<std::uint8_t>& bytes, std::size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

// Three nodes in a chain: the root is 0, the stem 1 hangs on it, and the leaf 2 hangs on the stem.
// The damaging tests address nodes by these indexes.
std::vector<std::uint8_t> validFile(DrawableSpecies& species) {
    std::vector<std::uint8_t> header = species.b.finish();
    PlantNode root = plant_test::rootNode();
    PlantNode stem = plant_test::childNode(0, species.stemType);
    PlantNode leaf = plant_test::childNode(1, species.leafType);
    std::vector<std::uint8_t> file = plantFileBytes(header, {root, stem, leaf}, kRecordSize);
    // Set in the finished bytes and kept equal to the number of records above; a larger count
    // makes the loader look for records that are not there.
    put<std::uint32_t>(file, offsetof(PlantHeader, nodeCount), 3);
    return file;
}

// Built from the iterator range, so zero bytes inside the file do not end the string.
std::string asString(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(PlantFileTest, RootOnlyPlantLoadsWithAZeroSlotAndSavesTheSameBytes) {
    testing_support::TempFolder folder;
    plant_test::TestSpecies species;
    std::vector<std::uint8_t> bytes = plantFileBytes(species.b.finish(), {plant_test::rootNode()}, kRecordSize);
    put<std::uint32_t>(bytes, offsetof(PlantHeader, nodeCount), 1);
    // Capacity equal to the count leaves no declared room for another node, which makes the zeroed
    // slot checked below the interesting part.
    put<std::uint32_t>(bytes, offsetof(PlantHeader, nodeCapacity), 1);
    bytes[2628] = 0xA5;  // a reserved byte travels through
    folder.write("ROOT.PLT", asString(bytes));

    Plant plant;
    ASSERT_EQ(loadPlantFile(plant, folder.file("ROOT.PLT").c_str()), PLANT_OK);
    EXPECT_EQ(plant.header().nodeCount, 1u);
    EXPECT_EQ(plant.header().nodeCapacity, 1u);
    // Index 1 is one past the last node. The loader is expected to provide this slot filled with
    // zeros although the file declares a capacity of 1.
    const auto* slot = reinterpret_cast<const std::uint8_t*>(&plant.node(1));
    // Compares all kRecordSize bytes, so the rule counters behind the fixed node fields are
    // covered too.
    for (std::uint32_t i = 0; i < kRecordSize; ++i) ASSERT_EQ(slot[i], 0) << i;
    EXPECT_EQ(plant.node(0).parent, -1);

    // Without a screen placement the stored rectangle stays as it was, so the file has to come
    // back identical.
    EXPECT_EQ(savePlantFile(plant, nullptr), PLANT_SAVE_OK);
    EXPECT_EQ(folder.read("ROOT.PLT"), asString(bytes));
}

TEST(PlantFileTest, SaveStoresTheRelativeRectangleAndOddRecordSizesRoundTrip) {
    testing_support::TempFolder folder;
    plant_test::TestSpecies species;
    species.b.header().nodeRecordSize = 306;  // not a multiple of 8: two rule counters
    std::vector<std::uint8_t> header = species.b.finish();
    PlantNode stem = plant_test::childNode(0, species.stemType);
    stem.sizeZ = 0.75;
    // The record size passed here has to match nodeRecordSize in the header, or the second node
    // would be looked for in the wrong place.
    std::vector<std::uint8_t> bytes = plantFileBytes(header, {plant_test::rootNode(), stem}, 306);
    put<std::uint32_t>(bytes, offsetof(PlantHeader, nodeCount), 2);
    // Skips the header and node 0, then goes to byte 305 of node 1. The counters begin at 304, so
    // this is counter 1, read back below through ruleCounts(1)[1].
    bytes[header.size() + 306 + 305] = 7;  // node 1, second rule counter
    folder.write("ODD.PLT", asString(bytes));

    Plant plant;
    ASSERT_EQ(loadPlantFile(plant, folder.file("ODD.PLT").c_str()), PLANT_OK);
    EXPECT_EQ(plant.ruleCounts(1)[1], 7);
    EXPECT_DOUBLE_EQ(plant.node(1).sizeZ, 0.75);
    // Left, top, right and bottom, then the width and height of the screen. Horizontal values are
    // divided by 1000 and vertical ones by 500: 100 / 1000 = 0.1, 50 / 500 = 0.1, 300 / 1000 = 0.3
    // and 450 / 500 = 0.9.
    PlantScreenPlacement placement{100, 50, 300, 450, 1000, 500};
    EXPECT_EQ(savePlantFile(plant, &placement), PLANT_SAVE_OK);
    std::string saved = folder.read("ODD.PLT");
    // Stops the test on a size mismatch, before the copies below rely on the header being there.
    ASSERT_EQ(saved.size(), bytes.size());
    double rel[4];
    // Reads four doubles in one go, which relies on the rectangle's fields lying next to each
    // other from relLeft on.
    std::memcpy(rel, saved.data() + offsetof(PlantHeader, relLeft), sizeof(rel));
    EXPECT_DOUBLE_EQ(rel[0], 0.1);
    EXPECT_DOUBLE_EQ(rel[1], 0.1);
    EXPECT_DOUBLE_EQ(rel[2], 0.3);
    EXPECT_DOUBLE_EQ(rel[3], 0.9);
    // Only the header may differ after a save with a placement; from the first node record on, the
    // bytes have to be the ones that were loaded.
    EXPECT_EQ(saved.substr(header.size()), asString(bytes).substr(header.size()));
}

// Records of 306 bytes sit 312 apart in memory: saving to memory must pack
// them again, exactly as savePlantFile does.
TEST(PlantFileTest, SaveToMemoryGivesTheBytesSavePlantFileWrites) {
    testing_support::TempFolder folder;
    plant_test::TestSpecies species;
    species.b.header().nodeRecordSize = 306;
    std::vector<std::uint8_t> header = species.b.finish();
    std::vector<std::uint8_t> bytes =
        plantFileBytes(header, {plant_test::rootNode(), plant_test::childNode(0, species.stemType)}, 306);
    put<std::uint32_t>(bytes, offsetof(PlantHeader, nodeCount), 2);
    // The result is compared with the input bytes at the end, so the count and the capacity in
    // them have to be what the loaded plant will write.
    put<std::uint32_t>(bytes, offsetof(PlantHeader, nodeCapacity), 2);
    bytes[2628] = 0xA5;                    // a reserved header byte
    bytes[header.size() + 306 + 305] = 7;  // node 1, second rule counter
    folder.write("MEM.PLT", asString(bytes));

    Plant plant;
    ASSERT_EQ(loadPlantFile(plant, folder.file("MEM.PLT").c_str()), PLANT_OK);
    // A change made after loading shows that saving takes the current state and does not hand back
    // the loaded bytes.
    plant.header().water = 0.25;
    std::vector<std::uint8_t> inMemory = savePlantMemory(plant);
    EXPECT_EQ(savePlantFile(plant, nullptr), PLANT_SAVE_OK);
    EXPECT_EQ(asString(inMemory), folder.read("MEM.PLT"));
    // Repeats the change in the input. If the two now agree, water is the only thing that differs
    // from the loaded file, and the reserved byte and the rule counter have survived.
    put<double>(bytes, offsetof(PlantHeader, water), 0.25);
    EXPECT_EQ(inMemory, bytes);
}

TEST(PlantFileTest, ReadOnlyFileIsSavedAndLeftWithNormalAttributes) {
    testing_support::TempFolder folder;
    DrawableSpecies species;
    folder.write("RO.PLT", asString(validFile(species)));
    Plant plant;
    ASSERT_EQ(loadPlantFile(plant, folder.file("RO.PLT").c_str()), PLANT_OK);
    namespace fs = std::filesystem;
    // Takes the write permission from everybody, so the save has to deal with a file it may not
    // simply open for writing.
    fs::permissions(folder.file("RO.PLT"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    plant.header().water = 0.125;
    EXPECT_EQ(savePlantFile(plant, nullptr), PLANT_SAVE_OK);
    // The save leaves the file writable; the read-only state is not put back.
    EXPECT_NE(fs::status(folder.file("RO.PLT")).permissions() & fs::perms::owner_write, fs::perms::none);
    // Loaded into a fresh plant, so the value has to come from the disk. 0.125 is exact in binary
    // and passes through unchanged.
    Plant again;
    ASSERT_EQ(loadPlantFile(again, folder.file("RO.PLT").c_str()), PLANT_OK);
    EXPECT_DOUBLE_EQ(again.header().water, 0.125);
}

TEST(PlantFileTest, SaveIntoAMissingFolderReportsCannotCreate) {
    testing_support::TempFolder folder;
    DrawableSpecies species;
    folder.write("A.PLT", asString(validFile(species)));
    Plant plant;
    ASSERT_EQ(loadPlantFile(plant, folder.file("A.PLT").c_str()), PLANT_OK);
    // Points the loaded plant at a folder that was never created. The plant itself is valid, so
    // the failure can only come from creating the file.
    plant.fileName = folder.file("missing") + platform::kPathSeparator + "A.PLT";
    EXPECT_EQ(savePlantFile(plant, nullptr), PLANT_SAVE_CANNOT_CREATE);
}

// A full disk in the middle of a save: the plant grown so far stays on disk
// as it was last saved, the save reports a failed write, and no temporary
// file is left behind.
TEST(PlantFileTest, AFullDiskKeepsTheLastSavedPlant) {
    constexpr std::uint64_t kLimit = 64 * 1024;
    // The limit needs a process prepared for it, so an ordinary run skips this test.
    if (!testing_support::canRunUnderFileSizeLimit(kLimit))
        GTEST_SKIP() << "runs in its own entry, plant_engine_full_disk_tests, under a file size limit";
    testing_support::TempFolder folder;
    plant_test::TestSpecies species;
    Plant plant;
    ASSERT_TRUE(
        plant_test::adopt(plant, species, {plant_test::rootNode(), plant_test::childNode(0, species.stemType)}));
    plant.fileName = folder.file("GROWN.PLT");
    // The two versions carry different ages, 8000 here and 8001 below, so the reload at the end
    // can tell which of them is on the disk.
    plant.header().ageSteps = 8000;
    ASSERT_EQ(savePlantFile(plant, nullptr), PLANT_SAVE_OK);
    // Kept as the reference for the comparison after the failed save, which is made byte for byte.
    const std::string saved = folder.read("GROWN.PLT");

    // Months later the plant has grown past what the disk has room for.
    std::vector<PlantNode> nodes = {plant_test::rootNode()};
    // 300 leaves directly on the root make 301 records. At more than 300 bytes each they take over
    // 90,000 bytes, well above the limit of 65,536.
    for (int i = 0; i < 300; ++i) nodes.push_back(plant_test::childNode(0, species.leafType));
    Plant grown;
    ASSERT_TRUE(plant_test::adopt(grown, species, nodes));
    // The same path as the first plant, so the failing save would replace the good file.
    grown.fileName = plant.fileName;
    grown.header().ageSteps = 8001;
    // Without this the save could fit under the limit and the test would prove nothing.
    ASSERT_GT(savePlantMemory(grown).size(), kLimit);
    // Only the save runs under the limit; the reads that follow are outside it.
    EXPECT_EQ(testing_support::underFileSizeLimit(kLimit, [&] { return savePlantFile(grown, nullptr); }),
              PLANT_SAVE_WRITE_FAILED);
    EXPECT_EQ(folder.read("GROWN.PLT"), saved);
    Plant loaded;
    ASSERT_EQ(loadPlantFile(loaded, plant.fileName.c_str()), PLANT_OK);
    EXPECT_EQ(loaded.header().ageSteps, 8000u);
    // replacementPath names the temporary file that belongs to the plant's path; it has to be gone
    // after the failure.
    EXPECT_FALSE(platform::fileExists(platform::replacementPath(plant.fileName.c_str()).c_str()));
}

TEST(PlantFileTest, MissingFileIsCodeOne) {
    testing_support::TempFolder folder;
    Plant plant;
    EXPECT_EQ(loadPlantFile(plant, folder.file("NONE.PLT").c_str()), PLANT_MISSING);
    // The path is remembered even though the load failed, so callers can still tell which file was
    // meant.
    EXPECT_EQ(plant.fileName, folder.file("NONE.PLT"));
}

#ifdef _WIN32
// Another program holds the file without sharing it: the load retries every
// 500 ms and succeeds once the file is released.
TEST(PlantFileTest, FileHeldExclusivelyIsRetriedUntilReleased) {
    testing_support::TempFolder folder;
    DrawableSpecies species;
    folder.write("LOCKED.PLT", asString(validFile(species)));
    std::string path = folder.file("LOCKED.PLT");
    // A share mode of 0 refuses other openings of the file for as long as this handle lives.
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // Releases the file after 1200 ms from another thread, because the load below blocks this one.
    // With tries about every 500 ms, those near 0, 500 and 1000 ms fail and the one near 1500 ms
    // succeeds.
    std::thread release([held] {
        Sleep(1200);
        CloseHandle(held);
    });
    auto start = std::chrono::steady_clock::now();
    Plant plant;
    int result = loadPlantFile(plant, path.c_str());
    auto waited = std::chrono::steady_clock::now() - start;
    // Joined before the checks, since destroying a thread that is still joinable ends the program.
    release.join();
    EXPECT_EQ(result, PLANT_OK);
    // The bound lies below the 1200 ms of the release because the clock starts slightly after the
    // thread does.
    EXPECT_GE(waited, std::chrono::milliseconds(1000));
    EXPECT_EQ(plant.header().nodeCount, 3u);
}
#endif

// One way to break a valid file. The function gets the bytes to change, the species for its record
// offsets, and the header size, which is where the node records begin.
struct Corruption {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&, const DrawableSpecies&, std::uint32_t headerSize)> apply;
    int expected;
};

// File offset of a byte inside a node record. The index is widened before the multiplication, so
// the product is computed in std::size_t. Field 0 is the parent, which the case "node its own
// parent" sets to the node's own index 2.
std::size_t nodeAt(std::uint32_t headerSize, std::uint32_t index, std::size_t field) {
    return headerSize + std::size_t{index} * kRecordSize + field;
}

TEST(PlantFileTest, BrokenFilesAreRejectedWithTheirCode) {
    // The expected code depends on how far loading gets. Too few bytes for the header or for the
    // nodes are read failures with a code each, while bytes that are present but contradict each
    // other are bad species data. The number 3000 shows the difference: a file cut to 3000 bytes
    // fails the read, whereas a full file that declares a header of 3000 bytes is refused for its
    // content.
    const Corruption cases[] = {
        {"shorter than the fixed fields", [](auto& f, auto&, auto) { f.resize(3000); }, PLANT_HEADER_READ_FAILED},
        {"header larger than the file",
         [](auto& f, auto&, auto) { put<std::uint32_t>(f, 2240, static_cast<std::uint32_t>(f.size() + 1)); },
         PLANT_HEADER_READ_FAILED},
        {"nodes cut short", [](auto& f, auto&, auto) { f.resize(f.size() - 1); }, PLANT_NODE_READ_FAILED},
        {"more nodes than present", [](auto& f, auto&, auto) { put<std::uint32_t>(f, 2296, 4); },
         PLANT_NODE_READ_FAILED},
        {"header smaller than its fixed fields", [](auto& f, auto&, auto) { put<std::uint32_t>(f, 2240, 3000); },
         PLANT_BAD_SPECIES_DATA},
        {"node record smaller than a node", [](auto& f, auto&, auto) { put<std::uint32_t>(f, 2244, 300); },
         PLANT_BAD_SPECIES_DATA},
        {"no root", [](auto& f, auto&, auto) { put<std::uint32_t>(f, 2296, 0); }, PLANT_BAD_SPECIES_DATA},
        {"step of zero seconds", [](auto& f, auto&, auto) { put<std::uint32_t>(f, 2304, 0); }, PLANT_BAD_SPECIES_DATA},
        {"node array growing by billions of slots",
         [](auto& f, auto&, auto) { put<std::uint32_t>(f, 2260, 0xF0000000u); }, PLANT_BAD_SPECIES_DATA},
        {"header curve beyond the header",
         [](auto& f, auto&, std::uint32_t size) { put<std::int32_t>(f, 2408, static_cast<std::int32_t>(size - 8)); },
         PLANT_BAD_SPECIES_DATA},
        {"negative curve offset", [](auto& f, auto&, auto) { put<std::int32_t>(f, 2536, -16); },
         PLANT_BAD_SPECIES_DATA},
        {"curve with more points than bytes",
         [](auto& f, auto&, auto) {
             // Follows the reference at 2536 to the curve itself, which begins with its number of
             // points stored as a double. A billion points cannot fit into the header.
             std::int32_t curve;
             std::memcpy(&curve, f.data() + 2536, 4);
             put<double>(f, static_cast<std::size_t>(curve), 1e9);
         },
         PLANT_BAD_SPECIES_DATA},
        {"curve with no points",
         [](auto& f, auto&, auto) {
             // The count is a real, so it can be a fraction: 0.5 is above zero but still less than
             // one point.
             std::int32_t curve;
             std::memcpy(&curve, f.data() + 2536, 4);
             put<double>(f, static_cast<std::size_t>(curve), 0.5);
         },
         PLANT_BAD_SPECIES_DATA},
        {"node its own parent", [](auto& f, auto&, auto size) { put<std::int32_t>(f, nodeAt(size, 2, 0), 2); },
         PLANT_BAD_SPECIES_DATA},
        {"orientation reference not an ancestor",
         [](auto& f, auto&, auto size) { put<std::int32_t>(f, nodeAt(size, 1, 20), 2); }, PLANT_BAD_SPECIES_DATA},
        {"rule index beyond the counters", [](auto& f, auto&, auto size) { f[nodeAt(size, 2, 4)] = 8; },
         PLANT_BAD_SPECIES_DATA},
        {"node type outside the header",
         [](auto& f, auto&, auto size) { put<std::int32_t>(f, nodeAt(size, 1, 12), static_cast<std::int32_t>(size)); },
         PLANT_BAD_SPECIES_DATA},
        {"node marked as being removed", [](auto& f, auto&, auto size) { put<double>(f, nodeAt(size, 2, 32), -1.0); },
         PLANT_BAD_SPECIES_DATA},
        {"more rules than rule counters", [](auto& f, const DrawableSpecies& s, auto) { f[s.stemType + 84] = 9; },
         PLANT_BAD_SPECIES_DATA},
        {"rule placement outside",
         [](auto& f, const DrawableSpecies& s, auto size) {
             // 88 leads to the stem's first rule and 32 to its placement. The new offset lies
             // inside the header, but a Placement takes 136 bytes, so starting 100 bytes before
             // the end it would run 36 bytes over. A check of the start alone would miss this.
             put<std::int32_t>(f, s.stemType + 88 + 32, static_cast<std::int32_t>(size - 100));
         },
         PLANT_BAD_SPECIES_DATA},
        {"mesh offset outside",
         [](auto& f, const DrawableSpecies& s, auto) { put<std::uint32_t>(f, s.appearance + 72, 0xFFFFFFF0u); },
         PLANT_BAD_SPECIES_DATA},
        {"stage curve beyond the columns",
         [](auto& f, const DrawableSpecies& s, auto) {
             // Two writes are needed: the stage curve is 0 everywhere, so a larger multiplier
             // alone would change nothing. The rising curve from the material times 5 reaches
             // stage 5, while the appearance has a single column.
             std::uint32_t rising;
             std::memcpy(&rising, f.data() + s.material + 48, 4);
             put<std::uint32_t>(f, s.appearance + 24, rising);
             put<std::uint32_t>(f, s.appearance + 24 + 8, 5);
         },
         PLANT_BAD_SPECIES_DATA},
        {"corner beyond the vertices",
         [](auto& f, const DrawableSpecies& s, auto) { put<std::uint32_t>(f, s.mesh + 16 + 8 + 8, 0x10000003u); },
         PLANT_BAD_SPECIES_DATA},
        {"mesh larger than the declared maximum", [](auto& f, auto&, auto) { put<std::uint32_t>(f, 2252, 2); },
         PLANT_BAD_SPECIES_DATA},
        {"mesh unit zero", [](auto& f, const DrawableSpecies& s, auto) { put<std::uint32_t>(f, s.mesh, 0); },
         PLANT_BAD_SPECIES_DATA},
        {"mixing table reaching past the header end",
         [](auto& f, const DrawableSpecies& s, auto) { put<std::uint32_t>(f, s.appearance + 8, 4); },
         PLANT_BAD_SPECIES_DATA},
        {"colour source without keys",
         [](auto& f, const DrawableSpecies& s, auto) { put<std::uint32_t>(f, s.source, 0); }, PLANT_BAD_SPECIES_DATA},
        {"colour position beyond the keys",
         [](auto& f, const DrawableSpecies& s, auto) { put<std::uint32_t>(f, s.source + 12, 3); },
         PLANT_BAD_SPECIES_DATA},
        {"colour key outside",
         [](auto& f, const DrawableSpecies& s, auto) { put<std::uint32_t>(f, s.source + 16, 0xFFFFFFFEu); },
         PLANT_BAD_SPECIES_DATA},
    };
    for (const Corruption& c : cases) {
        testing_support::TempFolder folder;
        // Built anew for each case, so damage from one case cannot reach the next.
        DrawableSpecies species;
        std::vector<std::uint8_t> bytes = validFile(species);
        std::uint32_t headerSize = species.b.size();
        {
            folder.write("OK.PLT", asString(bytes));
            Plant plant;
            // Loads the undamaged bytes first, which ties the later refusal to the damage and not
            // to a mistake in the species.
            ASSERT_EQ(loadPlantFile(plant, folder.file("OK.PLT").c_str()), PLANT_OK) << "unbroken file";
        }
        c.apply(bytes, species, headerSize);
        folder.write("BAD.PLT", asString(bytes));
        Plant plant;
        // A mismatch is reported by name and the loop goes on, so one run shows all failing cases.
        EXPECT_EQ(loadPlantFile(plant, folder.file("BAD.PLT").c_str()), c.expected) << c.name;
    }
}

// Where a real lies in the small drawable plant's file.
struct RealField {
    // The place is a function because some places are known only from the finished file: node
    // fields depend on the header size, and curve fields on an offset stored in the file.
    const char* name;
    std::function<std::size_t(const std::vector<std::uint8_t>&, const DrawableSpecies&, std::uint32_t headerSize)>
        offset;
};

// Turns the file offset of a curve reference into the offset of the curve it names; the reference
// begins with that offset as a 32-bit integer. Within the curve the callers use 24 for the repeat
// end, 32 for the x of the first point and 40 for its y.
std::size_t curveOffset(const std::vector<std::uint8_t>& f, std::size_t refAt) {
    std::int32_t curve;
    std::memcpy(&curve, f.data() + refAt, 4);
    return static_cast<std::size_t>(curve);
}

// A NaN or an infinity anywhere the simulation or the drawing computes with
// a real is a broken file: loading refuses it rather than letting
// "fertilizer=inf" run through every step and be saved again.
TEST(PlantFileTest, NonFiniteRealsAreRefused) {
    // Covers the places where a real can hide: header fields, the divisor at 8 and the multiplier
    // at 16 of a curve reference, the curve's own numbers, nodes at all three indexes, organ
    // classes and a placement. A new real that enters the computations deserves an entry here.
    const RealField fields[] = {
        {"water", [](auto&, auto&, auto) { return offsetof(PlantHeader, water); }},
        {"fertilizer", [](auto&, auto&, auto) { return offsetof(PlantHeader, fertilizer); }},
        {"ideal water", [](auto&, auto&, auto) { return offsetof(PlantHeader, idealWater); }},
        {"ideal fertilizer", [](auto&, auto&, auto) { return offsetof(PlantHeader, idealFertilizer); }},
        {"ideal temperature", [](auto&, auto&, auto) { return offsetof(PlantHeader, idealTemperature); }},
        {"ideal light", [](auto&, auto&, auto) { return offsetof(PlantHeader, idealLight); }},
        {"temperature", [](auto&, auto&, auto) { return offsetof(PlantHeader, temperature); }},
        {"light", [](auto&, auto&, auto) { return offsetof(PlantHeader, light); }},
        {"moisture target", [](auto&, auto&, auto) { return offsetof(PlantHeader, moistureTarget); }},
        {"nutrient target", [](auto&, auto&, auto) { return offsetof(PlantHeader, nutrientTarget); }},
        {"plant scale", [](auto&, auto&, auto) { return offsetof(PlantHeader, plantScale); }},
        {"light direction", [](auto&, auto&, auto) { return offsetof(PlantHeader, lightDirection) + 8; }},
        {"brightness", [](auto&, auto&, auto) { return offsetof(PlantHeader, brightness); }},
        {"largest height", [](auto&, auto&, auto) { return offsetof(PlantHeader, maxHeight); }},
        {"curve divisor", [](auto&, auto&, auto) { return offsetof(PlantHeader, waterUseByCount) + 8; }},
        {"curve multiplier", [](auto&, auto&, auto) { return offsetof(PlantHeader, nutrientByFertilizer) + 16; }},
        {"curve repeat end",
         [](auto& f, auto&, auto) { return curveOffset(f, offsetof(PlantHeader, moistureByWater)) + 24; }},
        {"curve point x",
         [](auto& f, auto&, auto) { return curveOffset(f, offsetof(PlantHeader, moistureByWater)) + 32; }},
        {"curve point y",
         [](auto& f, auto&, auto) { return curveOffset(f, offsetof(PlantHeader, moistureByWater)) + 40; }},
        {"node development", [](auto&, auto&, auto size) { return nodeAt(size, 2, offsetof(PlantNode, development)); }},
        {"node moisture", [](auto&, auto&, auto size) { return nodeAt(size, 2, offsetof(PlantNode, moisture)); }},
        {"node nutrient", [](auto&, auto&, auto size) { return nodeAt(size, 1, offsetof(PlantNode, nutrient)); }},
        {"node rate", [](auto&, auto&, auto size) { return nodeAt(size, 1, offsetof(PlantNode, moistureRateUp)); }},
        {"root axis", [](auto&, auto&, auto size) { return nodeAt(size, 0, offsetof(PlantNode, axis2) + 16); }},
        {"node position", [](auto&, auto&, auto size) { return nodeAt(size, 2, offsetof(PlantNode, position)); }},
        {"organ moisture limit",
         [](auto&, const DrawableSpecies& s, auto) { return s.leafClass + offsetof(OrganClass, moistureHigh); }},
        {"organ nutrient range",
         [](auto&, const DrawableSpecies& s, auto) { return s.stemClass + offsetof(OrganClass, nutrientMax); }},
        {"placement angle",
         [](auto&, const DrawableSpecies& s, auto) { return s.placement + offsetof(Placement, polarMin); }},
    };
    // NaN needs its own turn: comparisons with it are false, so a check of the form "below the
    // minimum or above the maximum" lets it pass. The two infinities exercise the upper and the
    // lower side.
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    {
        DrawableSpecies species;
        std::vector<std::uint8_t> bytes = validFile(species);
        Plant plant;
        // Shows that the unchanged bytes load from memory, so the refusals below are due to the
        // value put in.
        ASSERT_EQ(loadPlantMemory(plant, bytes.data(), bytes.size()), PLANT_OK) << "unbroken file";
    }
    for (const RealField& field : fields) {
        for (double value : values) {
            // The checks below are shared by all combinations, so a failure message needs the
            // field and the value to be of use.
            SCOPED_TRACE(std::string(field.name) + " " + std::to_string(value));
            DrawableSpecies species;
            std::vector<std::uint8_t> bytes = validFile(species);
            // Worked out before the value is written, because the curve entries read the intact
            // file to find their place.
            std::size_t at = field.offset(bytes, species, species.b.size());
            // Makes sure that all eight bytes lie inside the file, which put does not check
            // itself.
            ASSERT_LE(at + sizeof(double), bytes.size());
            put<double>(bytes, at, value);
            Plant plant;
            EXPECT_EQ(loadPlantMemory(plant, bytes.data(), bytes.size()), PLANT_BAD_SPECIES_DATA);
        }
    }
}

}  // namespace
