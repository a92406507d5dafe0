/*
 * Parses the drawing options of the simulator and turns the plant into BMP files. The parser runs
 * inside the tool's argument loop and fills a RenderOptions, which the two drawing entry points
 * read later: one checks whether a periodic picture is due, the other whether a final one was
 * asked for. Both hand a path to renderTo, which draws in memory, writes the file and prints one
 * result line. A failed drawing or write is reported on stderr and comes back as 1, so the caller
 * can go on and still end with an error status.
 */
#include "cli/leafkeeper-sim/render_options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plant/engine/bmp_writer.h"
#include "plant/engine/plant_render.h"
#include "platform/clock.h"

namespace {

// The outputs are set after both sides have passed, so a refused text leaves the earlier size in
// place. For "1920x1080" the first strtol stops at the x and the second has to stop at the
// terminator, which refuses "1920x1080p".
bool parseScreen(const char* text, std::int32_t& width, std::int32_t& height) {
    char* end = nullptr;
    errno = 0;
    long w = std::strtol(text, &end, 10);
    if (errno || end == text || (*end != 'x' && *end != 'X')) return false;
    const char* rest = end + 1;
    long h = std::strtol(rest, &end, 10);
    if (errno || end == rest || *end != 0) return false;
    if (w < 1 || h < 1 || w > kMaxPictureSide || h > kMaxPictureSide) return false;
    width = static_cast<std::int32_t>(w);
    height = static_cast<std::int32_t>(h);
    return true;
}

const char* renderMessage(int result) {
    switch (result) {
        case RENDER_STOPPED:
            return "stopped";
        case RENDER_NO_MEMORY:
            return "out of memory";
        case RENDER_NOTHING_TO_DRAW:
            return "nothing to draw";
        case RENDER_TOO_LARGE:
            return "picture too large";
        default:
            return "failed";
    }
}

int renderTo(Plant& plant, const RenderOptions& options, const char* path) {
    // The third value scales the plant's unitHeight by the screen's height, so the width given to
    // --screen has no part in it.
    const RenderScreen screen{options.screenWidth, options.screenHeight,
                              options.screenHeight * plant.header().unitHeight};
    PlantPictures drawing;
    RenderStats stats{0, 0};
    // The clock is read around renderPlant alone, so the printed ms leaves out the BMP writing.
    std::int64_t start = platform::monotonicMilliseconds();
    int result = renderPlant(plant, screen, drawing, nullptr, nullptr, &stats);
    std::int64_t took = platform::monotonicMilliseconds() - start;
    if (result != RENDER_DONE) {
        std::fprintf(stderr, "leafkeeper-sim: cannot draw the plant: %s\n", renderMessage(result));
        return 1;
    }
    if (writeBmpFile(drawing.picture, path) != BMP_WRITE_OK) {
        std::fprintf(stderr, "leafkeeper-sim: cannot write %s\n", path);
        return 1;
    }
    const ScreenRect& r = drawing.rect;
    std::printf("render=%s size=%dx%d at=%d,%d nodes=%u faces=%u scale=%.4f ms=%lld\n", path, r.width(), r.height(),
                r.left, r.top, stats.nodes, stats.faces, plant.header().plantScale, static_cast<long long>(took));
    return 0;
}

}  // namespace

// next() moves the caller's i onto each value it takes, so the caller's loop goes on behind the
// option. At the end of the arguments it gives null and leaves i alone.
int parseRenderOption(int argc, char** argv, int& i, RenderOptions& options) {
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* arg = argv[i];
    if (std::strcmp(arg, "--render") == 0) {
        return (options.output = next()) ? 1 : -1;
    }
    if (std::strcmp(arg, "--screen") == 0) {
        const char* value = next();
        return value && parseScreen(value, options.screenWidth, options.screenHeight) ? 1 : -1;
    }
    if (std::strcmp(arg, "--render-every") == 0) {
        const char* count = next();
        // strtoul accepts a minus sign and wraps the number round, so "-1" would otherwise pass as
        // a huge interval.
        if (!count || count[0] == '-') return -1;
        char* end = nullptr;
        errno = 0;
        options.every = std::strtoul(count, &end, 10);
        // Zero is refused because every == 0 means no periodic pictures.
        if (errno || end == count || *end != 0 || options.every == 0) return -1;
        return (options.folder = next()) ? 1 : -1;
    }
    return 0;
}

int printRenderUsage(int code) {
    std::fprintf(stderr, "                      [--render OUT.bmp] [--screen WxH] [--render-every K DIR]\n");
    return code;
}

int renderProgress(Plant& plant, const RenderOptions& options, unsigned long steps) {
    // The test of every comes first and keeps the remainder from dividing by zero. Step 0 passes
    // for each K, which gives the picture of the start.
    if (!options.every || steps % options.every != 0) return 0;
    // Adding a billion and dropping the leading 1 pads the count to nine digits: 240 becomes
    // 1000000240, then "000000240". Below a billion steps the names therefore sort in the order of
    // growth.
    std::string path = std::string(options.folder) + "/step-" + std::to_string(1000000000ul + steps).substr(1) + ".bmp";
    return renderTo(plant, options, path.c_str());
}

int renderFinal(Plant& plant, const RenderOptions& options) {
    return options.output ? renderTo(plant, options, options.output) : 0;
}
