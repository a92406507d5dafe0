// Writes the seed corpus of every fuzz target into FOLDER/<target>/ from
// small fixtures of our own, never from shipped data: inputs that reach deep
// into each reader, and a few near misses. The committed corpora in
// fuzz/corpus/ come from it:
//
//   build/native/bin/make_seed_corpus fuzz/corpus

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/bmp_format.h"
#include "base/byte_order.h"
#include "globe/views/camera_path_file.h"
#include "globe/views/preset_file.h"
#include "plant/engine/plant_file.h"
#include "plant/engine/plant_image.h"
#include "plant/engine/tests/drawable_species.h"
#include "plant/engine/tests/test_species.h"
#include "platform/image_encoder.h"

namespace {

namespace fs = std::filesystem;

bool write(const fs::path& folder, const char* name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}
bool write(const fs::path& folder, const char* name, const std::string& text) {
    return write(folder, name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

bool webAddresses(const fs::path& folder) {
    return write(folder, "https.txt", "https://www.example.org/data/comp/latest_cmoll.gif") &&
           write(folder, "port_query_fragment.txt", "HTTP://127.0.0.1:8080/x?y=1#top") &&
           write(folder, "relative.txt", "../other/./picture.png") &&
           write(folder, "scheme_relative.txt", "//mirror.example.org/clouds.jpg") &&
           write(folder, "ipv6.txt", "http://[::1]:80/x") && write(folder, "other_scheme.txt", "ftp://user@host/x");
}

// A 24-bit picture of width x height with the rows this system writes; the
// header's fields can then be bent into the other forms a BMP takes.
std::vector<std::uint8_t> bmp(std::int32_t width, std::int32_t height) {
    std::uint8_t header[kBmpHeaderSize];
    fillBmpHeader(header, width, height);
    std::vector<std::uint8_t> bytes(header, header + kBmpHeaderSize);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < bmpRowSize(width); ++x) bytes.push_back(static_cast<std::uint8_t>(16 * y + x));
    return bytes;
}

bool bmpFiles(const fs::path& folder) {
    std::vector<std::uint8_t> topDown = bmp(2, 2);
    storeLe32(topDown.data() + 22, static_cast<std::uint32_t>(-2));
    // A larger information header (108 bytes) and a gap before the rows.
    std::vector<std::uint8_t> large = bmp(1, 1);
    storeLe32(large.data() + 10, 14 + 108 + 6);
    storeLe32(large.data() + 14, 108);
    large.insert(large.begin() + kBmpHeaderSize, 108 - 40 + 6, 0);
    std::vector<std::uint8_t> eightBit = bmp(4, 1);
    storeLe16(eightBit.data() + 28, 8);
    std::vector<std::uint8_t> cut = bmp(4, 4);
    cut.resize(cut.size() - 5);
    return write(folder, "bottom_up_3x2.bmp", bmp(3, 2)) && write(folder, "top_down_2x2.bmp", topDown) &&
           write(folder, "info_header_108.bmp", large) && write(folder, "eight_bit.bmp", eightBit) &&
           write(folder, "rows_cut_short.bmp", cut);
}

// The cloud composite the transformation tests use: a 40 x 60 palette
// picture with an ellipse area around the middle (rows 20..38, columns
// 2..37) whose colours change from row to row, and a legend of six grey
// blocks (rows 42..56) below it; background index 0.
platform::IndexedImage composite() {
    platform::IndexedImage image;
    image.width = 40;
    image.height = 60;
    image.bitsPerPixel = 8;
    image.stride = 40;
    image.pixels.assign(40 * 60, 0);
    image.palette.assign(16, platform::PaletteColor{0, 0, 0});
    image.palette[1] = {10, 40, 120};
    image.palette[2] = {200, 40, 40};
    for (int i = 0; i < 6; ++i) {
        auto b = static_cast<std::uint8_t>(40 + 40 * i);
        image.palette[10 + static_cast<std::size_t>(i)] = {b, b, b};
    }
    for (int y = 20; y <= 38; ++y)
        for (int x = 2; x <= 37; ++x)
            image.pixels[y * 40 + x] = static_cast<std::uint8_t>(y % 3 == 0 ? 1 : 10 + (x + y) % 6);
    for (int y = 42; y <= 56; ++y)
        for (int x = 0; x < 36; ++x) image.pixels[y * 40 + x] = static_cast<std::uint8_t>(10 + x / 6);
    return image;
}

bool gif(const fs::path& folder, const char* name, const platform::IndexedImage& image) {
    std::vector<std::uint8_t> bytes;
    return platform::encodeGif(image, &bytes) == platform::kImageOk && write(folder, name, bytes);
}

bool composites(const fs::path& folder) {
    platform::IndexedImage coloured = composite();
    // A reddish block ends the legend after three greys.
    for (int y = 42; y <= 56; ++y)
        for (int x = 12; x < 18; ++x) coloured.pixels[y * 40 + x] = 2;
    // Two colours only, the decoder's one-bit form: a white ellipse area and
    // a legend of white blocks between background ones.
    platform::IndexedImage twoColours = composite();
    twoColours.palette = {{0, 0, 0}, {255, 255, 255}};
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 40; ++x) {
            std::uint8_t& p = twoColours.pixels[y * 40 + x];
            if (y >= 20 && y <= 38) p = x >= 2 && x <= 37 ? 1 : 0;
            if (y >= 42 && y <= 56) p = x < 36 && (x / 6) % 2 == 1 ? 1 : 0;
        }
    return gif(folder, "composite.gif", composite()) && gif(folder, "legend_ends_early.gif", coloured) &&
           gif(folder, "two_colours.gif", twoColours);
}

std::vector<std::uint8_t> plantFile(std::vector<std::uint8_t> header, const std::vector<PlantNode>& nodes,
                                    std::uint32_t flags) {
    std::vector<std::uint8_t> file = plantFileBytes(header, nodes, plant_test::kRecordSize);
    storeLe32(file.data() + offsetof(PlantHeader, nodeCount), static_cast<std::uint32_t>(nodes.size()));
    storeLe32(file.data() + offsetof(PlantHeader, nodeCapacity), static_cast<std::uint32_t>(nodes.size()));
    storeLe32(file.data() + offsetof(PlantHeader, flags), flags);
    return file;
}

// A stem with two leaves of the species the drawing tests use.
std::vector<std::uint8_t> drawablePlant(std::uint32_t flags) {
    plant_test::DrawableSpecies species;
    PlantNode root = plant_test::rootNode();
    root.childCount = 1;
    PlantNode stem = plant_test::childNode(0, species.stemType);
    stem.development = 0.5;
    stem.childCount = 2;
    PlantNode leaf = plant_test::leafAt(species, {0, 0, 1}, 0.5);
    leaf.parent = 1;
    leaf.orientationRef = leaf.tropismRef = 1;
    PlantNode second = plant_test::leafAt(species, {0, 1, 1}, 0.75);
    second.parent = 1;
    second.orientationRef = second.tropismRef = 1;
    std::vector<std::uint8_t> header = species.b.finish();
    std::vector<std::uint8_t> file = plantFile(header, {root, stem, leaf, second}, flags);
    // The children each parent's first rule has made, in the counters behind the fixed fields.
    file[header.size() + kPlantNodeFixedBytes] = 1;
    file[header.size() + plant_test::kRecordSize + kPlantNodeFixedBytes] = 2;
    return file;
}

// A plant of the root alone, and one with leaves under the Automatic Care System.
bool plantFiles(const fs::path& folder) {
    plant_test::TestSpecies rootOnly;
    return write(folder, "ROOT.PLT", plantFile(rootOnly.b.finish(), {plant_test::rootNode()}, 0)) &&
           write(folder, "LEAVES.PLT", drawablePlant(PF_ACS));
}

// A plant to draw, and a small stored picture.
bool plantDrawings(const fs::path& folder) {
    Picture picture;
    picture.create(4, 3);
    picture.setPixel(1, 1, Rgb{0, 160, 0});
    picture.setPixel(3, 2, Rgb{200, 0, 0});
    return write(folder, "LEAVES.PLT", drawablePlant(0)) && write(folder, "PLANT.PIM", plantImageBytes(picture));
}

// The built-in preset "Orbiscape 1.0", a route, a short file and a preset of
// a newer version.
bool viewFiles(const fs::path& folder) {
    auto bytesOf = [](const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        return std::vector<std::uint8_t>(p, p + size);
    };
    ViewSettings look = builtInPresets()[3].record;
    ViewSettings newer = look;
    newer.version = 2.5f;
    const BuiltInCameraPath& route = builtInCameraPaths()[2];
    std::vector<std::uint8_t> time = {'2', '5', ':', '7', '0'};
    return write(folder, "look.ocp", bytesOf(&look, sizeof look)) &&
           write(folder, "newer.ocp", bytesOf(&newer, sizeof newer)) &&
           write(folder, "short.ocp", bytesOf(&look, 1000)) &&
           write(folder, "route.occ", bytesOf(route.points, sizeof route.points)) && write(folder, "time.txt", time);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seed_corpus FOLDER\n");
        return 2;
    }
    const fs::path root = argv[1];
    struct Target {
        const char* name;
        bool (*make)(const fs::path&);
    } targets[] = {
        {"web_address_fuzz", webAddresses}, {"bmp_read_fuzz", bmpFiles},          {"cloud_composite_fuzz", composites},
        {"plant_load_fuzz", plantFiles},    {"plant_render_fuzz", plantDrawings}, {"view_files_fuzz", viewFiles},
    };
    for (const Target& target : targets) {
        const fs::path folder = root / target.name;
        std::error_code error;
        fs::create_directories(folder, error);
        if (!target.make(folder)) {
            std::fprintf(stderr, "make_seed_corpus: cannot write %s\n", folder.string().c_str());
            return 1;
        }
    }
    return 0;
}
