#include "globe/engine/map_package.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <new>

#include "globe/engine/map_file.h"

namespace {
// A tile payload larger than this is no 540 x 540 picture; refusing it keeps
// a damaged length from asking for gigabytes.
constexpr std::uint32_t kMaxTilePayload = 64u << 20;

bool hasSignatureOf(TileFormat format, const std::uint8_t* payload, std::uint32_t size) {
    if (format == TILE_JPEG) return size >= 3 && payload[0] == 0xFF && payload[1] == 0xD8 && payload[2] == 0xFF;
    static const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return size >= 8 && std::equal(png, png + 8, payload);
}
}  // namespace

std::int64_t findChunk(BufferedFile& package, std::uint16_t group, std::uint16_t sequence) {
    std::int64_t position = 0;
    for (;;) {
        ChunkHeader header;
        if (position > INT32_MAX - static_cast<std::int64_t>(sizeof header)) return -1;
        if (package.readAt(static_cast<std::int32_t>(position), &header, sizeof header) != 0) return -1;
        if (header.group == group && (sequence == kAnySequence || header.sequence == sequence)) return position;
        position += sizeof header + static_cast<std::int64_t>(header.length);
    }
}

int decodeTile(BufferedFile& package, std::int32_t mapType, std::uint16_t sequence, platform::Image* tile) {
    std::int64_t position = findChunk(package, static_cast<std::uint16_t>(mapType), sequence);
    if (position < 0) return TILE_NOT_FOUND;
    ChunkHeader header;
    if (package.readAt(static_cast<std::int32_t>(position), &header, sizeof header) != 0) return TILE_HEADER_READ;
    if (header.length > kMaxTilePayload) return TILE_NO_MEMORY;
    std::unique_ptr<std::uint8_t[]> payload(new (std::nothrow) std::uint8_t[header.length ? header.length : 1]);
    if (!payload) return TILE_NO_MEMORY;
    std::int64_t payloadStart = position + static_cast<std::int64_t>(sizeof header);
    if (payloadStart + header.length > INT32_MAX ||
        package.readAt(static_cast<std::int32_t>(payloadStart), payload.get(),
                       static_cast<std::int32_t>(header.length)) != 0)
        return TILE_PAYLOAD_READ;

    if (header.format != TILE_JPEG && header.format != TILE_PNG) return TILE_UNDECODABLE;
    if (!hasSignatureOf(static_cast<TileFormat>(header.format), payload.get(), header.length)) return TILE_UNDECODABLE;
    auto pixelFormat = mapType == MAP_TYPE_COLOR ? platform::PixelFormat::Bgr24 : platform::PixelFormat::Gray8;
    // A tile claiming more than its square is refused before it is decoded.
    int decoded = platform::decodeImage(payload.get(), header.length, pixelFormat, tile,
                                        platform::ImageLimits{kTileSize, kTileSize});
    if (decoded != platform::kImageOk) return TILE_UNDECODABLE;
    // Every tile fills a 540 x 540 square of the map: any other size would
    // leave a hole or spill into the neighbouring tile.
    if (tile->width != kTileSize || tile->height != kTileSize) return TILE_UNDECODABLE;
    return TILE_OK;
}
