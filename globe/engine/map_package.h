#pragma once
// Map packages ("*.ocd"): a map cut into 540 x 540 tiles, each a JPEG (colour
// maps) or PNG (one-byte maps), stored as chunks behind 12-byte headers, with
// one information chunk giving the map type and size.

#include <cstddef>
#include <cstdint>

#include "globe/engine/buffered_file.h"
#include "platform/image_codec.h"

inline constexpr std::int32_t kTileSize = 540;
inline constexpr char kPackageExtension[] = "ocd";
inline constexpr std::uint16_t kInformationGroup = 0;
inline constexpr std::uint16_t kAnySequence = 0xFFFF;

enum TileFormat : std::uint16_t { TILE_JPEG = 1, TILE_PNG = 2 };

struct ChunkHeader {
    std::uint16_t group;     // 0 information, else the map type of the tile
    std::uint16_t format;    // TileFormat of a tile
    std::uint16_t sequence;  // tile number from 1, row by row from the top left
    std::uint16_t reserved;
    std::uint32_t length;  // payload bytes after the header
};
static_assert(sizeof(ChunkHeader) == 12);
static_assert(offsetof(ChunkHeader, group) == 0);
static_assert(offsetof(ChunkHeader, format) == 2);
static_assert(offsetof(ChunkHeader, sequence) == 4);
static_assert(offsetof(ChunkHeader, reserved) == 6);
static_assert(offsetof(ChunkHeader, length) == 8);

struct MapInformation {
    std::int32_t mapType;
    std::int32_t width;   // a multiple of 540
    std::int32_t height;  // a multiple of 540
};
static_assert(sizeof(MapInformation) == 12);
static_assert(offsetof(MapInformation, mapType) == 0);
static_assert(offsetof(MapInformation, width) == 4);
static_assert(offsetof(MapInformation, height) == 8);

enum TileResult : int {
    TILE_OK = 0,
    TILE_NOT_FOUND = 18,
    TILE_HEADER_READ = 19,
    TILE_NO_MEMORY = 20,
    TILE_PAYLOAD_READ = 21,
    TILE_NO_IMAGE = 23,
    TILE_UNDECODABLE = 24,
};

// Byte position of the first chunk header of the group with the sequence
// number (kAnySequence: any), or -1 when the chunks end first.
std::int64_t findChunk(BufferedFile& package, std::uint16_t group, std::uint16_t sequence);

// Decodes tile `sequence` of a package into a 540 x 540 image, 3 bytes per
// pixel (blue, green, red) for colour maps, else 1; 0 or a TileResult.
int decodeTile(BufferedFile& package, std::int32_t mapType, std::uint16_t sequence, platform::Image* tile);
