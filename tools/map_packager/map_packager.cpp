// Turns the public-domain imagery into the map packages Orbiscape ships:
//   map_packager photographic BLUE_MARBLE.jpg WIDTH OUT.ocd
//   map_packager urban CITY_LIGHTS.jpg WIDTH OUT.ocd
//   map_packager scientific TOPOLOGY.png WATER.png WIDTH OUT.ocd
// Maps are twice as wide as high; WIDTH is a multiple of 540.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "globe/engine/map_file.h"
#include "globe/engine/map_package.h"
#include "platform/file.h"
#include "platform/image_codec.h"
#include "platform/image_encoder.h"
#include "raster.h"

namespace {

// Turns source pictures into a tiled map file, with main choosing the theme by its first argument.
// Each theme loads its pictures into Rasters, builds a map of the requested width and half that
// height, and hands it to writePackage, which cuts it into tiles, encodes them and writes one
// file. Samples stay floating point until toByte rounds them for encoding, so the steps between
// may leave the 0 to 255 range.
constexpr std::int32_t kUrbanMapType = 2;
constexpr int kJpegQuality = 92;

bool loadRaster(const char* path, platform::PixelFormat format, Raster* raster) {
    std::vector<std::uint8_t> bytes;
    platform::Image image;
    if (!platform::readWholeFile(path, std::size_t{1} << 28, &bytes) ||
        platform::decodeImage(bytes.data(), bytes.size(), format, &image) != platform::kImageOk) {
        std::fprintf(stderr, "map_packager: cannot read %s\n", path);
        return false;
    }
    *raster = Raster(image.width, image.height, image.bytesPerPixel);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width * image.bytesPerPixel; ++x)
            raster->values[static_cast<size_t>(y) * image.width * image.bytesPerPixel + x] = image.row(y)[x];
    return true;
}

// Clamps before narrowing: resampling can overshoot to -3 or 260, which must become 0 and 255
// instead of wrapping to 253 and 4.
std::uint8_t toByte(float v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// Blue, green, red channels, as the colour maps store them.
Raster photographic(const Raster& blueMarble, int width) {
    return resample(blueMarble, width, width / 2);
}

// A separable minimum (or maximum) filter of the given radius, wrapping in x.
Raster rankFilter(const Raster& source, int radius, bool minimum) {
    auto pick = [minimum](float a, float b) { return minimum ? std::min(a, b) : std::max(a, b); };
    Raster across(source.width, source.height, 1), out(source.width, source.height, 1);
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) {
            float v = source.at(x, y, 0);
            // The double remainder wraps negative columns, because % keeps the sign in C++: at
            // width 100, x = 0 and d = -4 give -4, then 96.
            for (int d = -radius; d <= radius; ++d)
                v = pick(v, source.at(((x + d) % source.width + source.width) % source.width, y, 0));
            across.at(x, y, 0) = v;
        }
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) {
            float v = across.at(x, y, 0);
            for (int d = -radius; d <= radius; ++d)
                v = pick(v, across.at(x, std::clamp(y + d, 0, source.height - 1), 0));
            out.at(x, y, 0) = v;
        }
    return out;
}

// The city lights of the night picture without its blue-grey land and sea:
// a light is a spot brighter than the ground around it (the picture less its
// morphological opening, which keeps only the wide background) and warmer
// in colour than that ground, which is blue-heavy everywhere.
Raster urban(const Raster& night, int width) {
    // Counted in source pixels. The window is 9 by 9, so a bright spot that cannot hold such a
    // square vanishes in the minimum pass.
    constexpr int kCityRadius = 4;       // lights narrower than this stand out
    constexpr float kNoiseLevel = 5.0f;  // JPEG noise of the dark background
    constexpr float kStretch = 5.0f;
    Raster luminance(night.width, night.height, 1);
    for (int y = 0; y < night.height; ++y)
        for (int x = 0; x < night.width; ++x)
            luminance.at(x, y, 0) =
                0.114f * night.at(x, y, 0) + 0.587f * night.at(x, y, 1) + 0.299f * night.at(x, y, 2);
    // Minimum first, then maximum: the first pass erases small lights and the second grows wide
    // bright areas back to size. Swapped, the lights would stay in the background.
    Raster background = rankFilter(rankFilter(luminance, kCityRadius, true), kCityRadius, false);
    Raster lights(night.width, night.height, 1);
    for (int y = 0; y < night.height; ++y)
        for (int x = 0; x < night.width; ++x) {
            float blue = night.at(x, y, 0), red = night.at(x, y, 2);
            float above = luminance.at(x, y, 0) - background.at(x, y, 0) - kNoiseLevel;
            // Runs from 0 where blue leads red by 10 or more to 1 where red leads by 10. A pixel
            // of luminance 60 on ground of 20, with equal red and blue, has above = 60 - 20 - 5 =
            // 35 and warm = 0.5, giving 35 * 5 * 0.5 = 87.5.
            float warm = std::clamp((red - blue + 10.0f) / 20.0f, 0.0f, 1.0f);
            lights.at(x, y, 0) = std::clamp(above * kStretch * warm, 0.0f, 255.0f);
        }
    // Resizing comes after the extraction, so the radius and noise level mean the same at each
    // output width. The resampler can overshoot around sharp lights, hence the second clamp.
    Raster scaled = resample(lights, width, width / 2);
    for (float& v : scaled.values) v = std::clamp(v, 0.0f, 255.0f);
    return scaled;
}

struct ColourStop {
    float height;  // 0..1 of the topology's range
    float red, green, blue;
};

// An atlas palette: lowland greens through ochre and browns to grey rock
// and snow.
const ColourStop kLandStops[] = {
    {0.00f, 58, 125, 62},   {0.05f, 94, 150, 76},   {0.12f, 160, 176, 96},
    {0.22f, 206, 190, 120}, {0.36f, 190, 150, 96},  {0.52f, 156, 112, 78},
    {0.68f, 140, 124, 116}, {0.82f, 200, 200, 204}, {1.00f, 250, 250, 252},
};

// Finds the first stop at or above the height and mixes it with the one before, so the stops must
// rise strictly. Height 0.17 lies midway between 0.12 and 0.22, so t = 0.5 and the colour is red
// 183, green 183, blue 108.
void landColour(float height, float* rgb) {
    const size_t count = sizeof kLandStops / sizeof kLandStops[0];
    height = std::clamp(height, 0.0f, 1.0f);
    for (size_t i = 1; i < count; ++i) {
        if (height <= kLandStops[i].height) {
            const ColourStop& a = kLandStops[i - 1];
            const ColourStop& b = kLandStops[i];
            float t = (height - a.height) / (b.height - a.height);
            rgb[0] = a.red + (b.red - a.red) * t;
            rgb[1] = a.green + (b.green - a.green) * t;
            rgb[2] = a.blue + (b.blue - a.blue) * t;
            return;
        }
    }
    // After the clamp an ordinary height is caught at the latest by the stop at 1, so only a NaN,
    // which fails the comparisons, gets here.
    rgb[0] = kLandStops[count - 1].red, rgb[1] = kLandStops[count - 1].green, rgb[2] = kLandStops[count - 1].blue;
}

// Land tinted by height with a soft relief shading from the north-west; sea
// in blues, lighter near the coasts, from the water mask alone.
Raster scientific(const Raster& topology, const Raster& water, int width) {
    int height = width / 2;
    Raster elevation = resample(topology, width, height);
    Raster mask = resample(water, width, height);  // grey 255 = water
    // The blurred mask tells how much water lies around a pixel, which serves as a measure of
    // distance to the coast. The radius follows the width, 10 pixels at 4320, so the pale band
    // covers a similar stretch of the globe.
    Raster shelf = blur(mask, std::max(2, width / 400));
    Raster map(width, height, 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float rgb[3];
            if (mask.at(x, y, 0) >= 128.0f) {
                float nearCoast = 1.0f - std::clamp(shelf.at(x, y, 0) / 255.0f, 0.0f, 1.0f);  // 0 open sea
                // An exponent below 1 strengthens the pale band: on a straight coast about half
                // the window is land, and 0.5 becomes about 0.66.
                float t = std::pow(nearCoast, 0.6f);
                rgb[0] = 28 + (96 - 28) * t;
                rgb[1] = 72 + (152 - 72) * t;
                rgb[2] = 140 + (200 - 140) * t;
            } else {
                float h = elevation.at(x, y, 0) / 255.0f;
                landColour(h, rgb);
                int east = (x + 1) % width, south = std::min(y + 1, height - 1);
                float dx = elevation.at(east, y, 0) - elevation.at(x, y, 0);
                float dy = elevation.at(x, south, 0) - elevation.at(x, y, 0);
                // On a wider map neighbouring pixels lie closer together on the ground and differ
                // less in height, so the factor grows with width: 0.14 per grey level at 4320,
                // 0.035 at 1080.
                float shade = std::clamp(1.0f - (dx + dy) * 0.035f * width / 4320.0f * 4.0f, 0.7f, 1.25f);
                for (float& c : rgb) c *= shade;
            }
            map.at(x, y, 0) = rgb[2];  // stored blue, green, red
            map.at(x, y, 1) = rgb[1];
            map.at(x, y, 2) = rgb[0];
        }
    }
    return map;
}

// Writes the header as its raw memory, so the file takes on ChunkHeader's layout and byte order.
// The length must already be set, as it also decides how many payload bytes are copied.
void appendChunk(std::vector<std::uint8_t>* out, ChunkHeader header, const void* payload) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&header);
    out->insert(out->end(), bytes, bytes + sizeof header);
    out->insert(out->end(), static_cast<const std::uint8_t*>(payload),
                static_cast<const std::uint8_t*>(payload) + header.length);
}

// Collects the package in memory and opens the output only once the tiles are encoded, so an
// encoding failure leaves an existing file as it was. The information chunk has sequence 0; tiles
// count from 1, left to right and top to bottom.
bool writePackage(const Raster& map, std::int32_t mapType, const char* path) {
    std::vector<std::uint8_t> package;
    MapInformation info{mapType, map.width, map.height};
    appendChunk(&package, ChunkHeader{kInformationGroup, 0, 0, 0, sizeof info}, &info);
    std::uint16_t sequence = 0;
    for (int top = 0; top < map.height; top += kTileSize) {
        for (int left = 0; left < map.width; left += kTileSize) {
            platform::Image tile;
            tile.width = tile.height = kTileSize;
            tile.bytesPerPixel = map.channels;
            tile.stride = kTileSize * map.channels;
            tile.pixels.resize(static_cast<size_t>(tile.stride) * kTileSize);
            // Reads a full tile without bounds checks, so both map sides must be multiples of
            // kTileSize. parseWidth keeps the width a multiple of 1080 and so the height one of
            // 540.
            for (int y = 0; y < kTileSize; ++y)
                for (int x = 0; x < kTileSize; ++x)
                    for (int c = 0; c < map.channels; ++c)
                        tile.row(y)[x * map.channels + c] = toByte(map.at(left + x, top + y, c));
            std::vector<std::uint8_t> encoded;
            bool colour = mapType == MAP_TYPE_COLOR;
            int result =
                colour ? platform::encodeJpeg(tile, kJpegQuality, &encoded) : platform::encodePng(tile, &encoded);
            if (result != 0) {
                std::fprintf(stderr, "map_packager: cannot encode tile %d\n", sequence + 1);
                return false;
            }
            ChunkHeader header{static_cast<std::uint16_t>(mapType),
                               static_cast<std::uint16_t>(colour ? TILE_JPEG : TILE_PNG), ++sequence, 0,
                               static_cast<std::uint32_t>(encoded.size())};
            appendChunk(&package, header, encoded.data());
        }
    }
    FILE* out = std::fopen(path, "wb");
    if (!out) {
        std::perror(path);
        return false;
    }
    bool ok = std::fwrite(package.data(), 1, package.size(), out) == package.size();
    // Closing flushes buffered data and can fail by itself, so its result counts too. fclose
    // stands before && so that the file is closed even after a short write.
    ok = std::fclose(out) == 0 && ok;
    return ok;
}

int usage() {
    std::fprintf(stderr,
                 "usage: map_packager photographic BLUE_MARBLE.jpg WIDTH OUT.ocd\n"
                 "       map_packager urban CITY_LIGHTS.jpg WIDTH OUT.ocd\n"
                 "       map_packager scientific TOPOLOGY.png WATER.png WIDTH OUT.ocd\n"
                 "WIDTH is a multiple of 1080 (the height is half of it).\n");
    return 2;
}

// Accepts 2160 but not 1620. An empty string parses as 0 and fails the lower bound, trailing text
// shows up at *end, and an overflowing number comes back as an extreme long outside the range.
// Width is written only on success.
bool parseWidth(const char* text, int* width) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (*end || value < 1080 || value > 43200 || value % 1080) return false;
    *width = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string theme = argv[1];
    int width = 0;
    Raster map;
    std::int32_t mapType = MAP_TYPE_COLOR;
    const char* output = nullptr;
    if ((theme == "photographic" || theme == "urban") && argc == 5) {
        if (!parseWidth(argv[3], &width)) return usage();
        Raster source;
        if (theme == "photographic") {
            if (!loadRaster(argv[2], platform::PixelFormat::Bgr24, &source)) return 1;
            map = photographic(source, width);
        } else {
            if (!loadRaster(argv[2], platform::PixelFormat::Bgr24, &source)) return 1;
            map = urban(source, width);
            mapType = kUrbanMapType;
        }
        output = argv[4];
    } else if (theme == "scientific" && argc == 6) {
        if (!parseWidth(argv[4], &width)) return usage();
        Raster topology, water;
        if (!loadRaster(argv[2], platform::PixelFormat::Gray8, &topology) ||
            !loadRaster(argv[3], platform::PixelFormat::Gray8, &water))
            return 1;
        map = scientific(topology, water, width);
        output = argv[5];
    } else {
        return usage();
    }
    return writePackage(map, mapType, output) ? 0 : 1;
}
