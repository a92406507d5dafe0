#pragma once
// Builds map packages byte by byte for tests: an information chunk and tiles
// as the test chooses, including broken ones.

#include <string>
#include <vector>

#include "globe/engine/map_file.h"
#include "globe/engine/map_package.h"
#include "testing/image_writers.h"

namespace testing_support {

// A square PNG tile, R,G,B (or grey) `fill`, with its top row in `top` so
// that a flipped tile shows, and a red first pixel that shows the channel order.
inline std::vector<std::uint8_t> tilePng(int channels, std::uint8_t fill, std::uint8_t top, int size = kTileSize) {
    std::vector<std::uint8_t> rows(static_cast<size_t>(size) * size * channels, fill);
    for (int i = 0; i < size * channels; ++i) rows[i] = top;
    if (channels == 3) rows[0] = 255, rows[1] = 0, rows[2] = 0;
    std::string png = makePng(size, size, channels == 3 ? 2 : 0, rows);
    return std::vector<std::uint8_t>(png.begin(), png.end());
}

class PackageBuilder {
public:
    PackageBuilder& information(std::int32_t type, std::int32_t width, std::int32_t height) {
        MapInformation info{type, width, height};
        add(ChunkHeader{kInformationGroup, 0, 0, 0, sizeof info}, &info, sizeof info);
        return *this;
    }
    PackageBuilder& tile(std::uint16_t group, std::uint16_t format, std::uint16_t sequence,
                         const std::vector<std::uint8_t>& payload) {
        add(ChunkHeader{group, format, sequence, 0, static_cast<std::uint32_t>(payload.size())}, payload.data(),
            payload.size());
        return *this;
    }
    std::string bytes() const { return bytes_; }

private:
    void add(ChunkHeader header, const void* payload, size_t size) {
        bytes_.append(reinterpret_cast<const char*>(&header), sizeof header);
        bytes_.append(static_cast<const char*>(payload), size);
    }
    std::string bytes_;
};

// The smallest colour map a package can hold: 1080 x 540, two tiles.
inline std::string colourPackage() {
    return PackageBuilder()
        .information(MAP_TYPE_COLOR, 1080, 540)
        .tile(MAP_TYPE_COLOR, TILE_PNG, 1, tilePng(3, 10, 200))
        .tile(MAP_TYPE_COLOR, TILE_PNG, 2, tilePng(3, 90, 210))
        .bytes();
}

}  // namespace testing_support
