#pragma once
// Tiny map files and a record that renders them, for the composer and job
// tests; every map is written with its trailer into a fresh program folder.

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "globe/engine/bmp_header.h"
#include "globe/engine/map_file.h"
#include "globe/engine/render_record.h"
#include "globe/engine/view_settings.h"
#include "globe/render/render_context.h"
#include "testing/temp_folder.h"

namespace render_testing {

inline std::string trailer(std::int32_t type, std::int32_t width, std::int32_t height) {
    MapTrailer t{type, width, height};
    return std::string(reinterpret_cast<const char*>(&t), sizeof t);
}

// A colour map whose pixel (x, y) is `colour(x, y)` = {blue, green, red}.
inline std::string colourMap(std::int32_t width, std::int32_t height,
                             const std::function<std::vector<std::uint8_t>(int, int)>& colour) {
    std::string bytes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto bgr = colour(x, y);
            bytes.append(reinterpret_cast<const char*>(bgr.data()), 3);
        }
    return bytes + trailer(MAP_TYPE_COLOR, width, height);
}

inline std::string greyMap(std::int32_t width, std::int32_t height, std::int32_t type,
                           const std::function<std::uint8_t(int, int)>& value) {
    std::string bytes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) bytes.push_back(static_cast<char>(value(x, y)));
    return bytes + trailer(type, width, height);
}

// 2000-03-21 12:00 UTC: the Sun near 0 N, 1.8 E.
inline constexpr std::int64_t kEquinoxNoon = 953640000;

// A record on the map "Test (10 km)" in `folder`, with every layer that would
// blur a comparison switched off; the caller switches on what it tests.
inline ViewSettings plainRecord(std::uint8_t projection, std::int32_t outputWidth, std::int32_t outputHeight) {
    ViewSettings r = defaultOutputSettings(OUTPUT_WALLPAPER);
    std::strcpy(r.mapName, "Test (10 km)");
    r.projection = projection;
    r.viewMode = VIEW_SELECTED_AREA;
    r.zoom = 0.01;
    r.dayView = 1;
    r.nightView = 0;
    r.urbanAreas = 0;
    r.sunlightEffect = 0;
    r.nightLights = 0;
    r.clouds = 0;
    r.cities = 0;
    r.background = 0;
    r.antiAliasing = 0;
    r.outputWidth = outputWidth;
    r.outputHeight = outputHeight;
    return r;
}

// The context of a test render: the test's folder, the clock at `now` and
// clouds that do not drift unless a test asks for it.
inline RenderContext testContext(const std::string& folder, std::int64_t now = kEquinoxNoon) {
    RenderContext context;
    context.programFolder = folder;
    context.now = now;
    context.options.cloudsMode = 1;
    return context;
}

// What a render job does before renderFrame: map size, time, geometry.
inline void completeRecord(const RenderContext& context, ViewSettings& r) {
    prepareRenderRecord(r, context.programFolder, context.now, context.options);
}

// A finished 24-bit BMP read back: pixel (x, y) with y = 0 at the top.
struct Picture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string bytes;
    bool load(const std::string& file) {
        bytes = file;
        if (bytes.size() < kBmpHeaderSize) return false;
        std::uint8_t header[kBmpHeaderSize];
        std::memcpy(header, bytes.data(), kBmpHeaderSize);
        return parseBmpHeader(header, static_cast<std::int64_t>(bytes.size()), width, height);
    }
    // {red, green, blue}
    std::vector<int> at(int x, int y) const {
        std::size_t p = kBmpHeaderSize + 3 * static_cast<std::size_t>(x) +
                        static_cast<std::size_t>(height - 1 - y) * bmpRowSize(width);
        auto byte = [&](std::size_t i) { return static_cast<int>(static_cast<std::uint8_t>(bytes[i])); };
        return {byte(p + 2), byte(p + 1), byte(p)};
    }
};

}  // namespace render_testing
