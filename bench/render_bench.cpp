// Whole frames through renderFrame, as the wallpaper job renders them: every
// layer on (day, urban areas, sunlight, night, night lights, drifting clouds,
// stars around the globe), with and without anti-aliasing, into a BMP file.
// The maps are the size of the shipped 10 km maps (4320 x 2160) with made-up
// pixels, or the real ones when ORBISCAPE_BENCH_DIR names a prepared folder.
// Each frame on one thread and on every processor (the argument: threads, 0
// for all). Counters: per_pixel (wall time per output pixel), peak_rss_mb,
// and, sampled at every progress report during the frame, the peaks of
// private memory (private_mb) and of file-backed pages (file_mb: the maps'
// mapped pages, shared with the system's file cache).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "globe/engine/map_file.h"
#include "globe/engine/random_table.h"
#include "globe/engine/render_record.h"
#include "globe/render/frame_composer.h"
#include "platform/crt_random.h"
#include "platform/thread.h"

namespace {

constexpr std::int32_t kMapWidth = 4320;
constexpr std::int32_t kMapHeight = 2160;

void writeMap(const std::string& path, int bytesPerPixel, std::int32_t type) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    platform::CrtRandom random(7);
    std::vector<std::uint8_t> row(static_cast<size_t>(kMapWidth) * bytesPerPixel);
    for (std::int32_t y = 0; y < kMapHeight; ++y) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            int noise = random.next() & 0xFF;
            // Mostly empty urban and cloud bytes, like the real maps.
            row[i] = static_cast<std::uint8_t>(bytesPerPixel == 3 ? (i / 3 + y + noise / 8) & 0xFF
                                                                  : (noise > 200 ? noise : 0));
        }
        std::fwrite(row.data(), 1, row.size(), file);
    }
    MapTrailer trailer{type, kMapWidth, kMapHeight};
    std::fwrite(&trailer, sizeof trailer, 1, file);
    std::fclose(file);
}

// The program folder with the three maps, made once per run.
const std::string& mapFolder() {
    static std::string folder = [] {
        if (const char* given = std::getenv("ORBISCAPE_BENCH_DIR")) return std::string(given) + "/";
        std::string made = (std::filesystem::temp_directory_path() / "orbiscape-render-bench/").string();
        std::filesystem::create_directories(made);
        if (!std::filesystem::exists(made + "Photographic (10 km).map")) {
            writeMap(made + "Photographic (10 km).map", 3, MAP_TYPE_COLOR);
            writeMap(made + "Urban (10 km).map", 1, 2);
            writeMap(made + "Clouds (10 km).map", 1, 3);
        }
        return made;
    }();
    return folder;
}

double peakRssMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The largest private (anonymous) and file-backed resident sizes seen.
struct MemorySampler {
    double privateMb = 0;
    double fileMb = 0;
    static void sample(void* self, int) {
        auto* sampler = static_cast<MemorySampler*>(self);
        std::FILE* status = std::fopen("/proc/self/status", "r");
        if (!status) return;
        char line[256];
        long kib = 0;
        while (std::fgets(line, sizeof line, status)) {
            if (std::sscanf(line, "RssAnon: %ld", &kib) == 1)
                sampler->privateMb = std::max(sampler->privateMb, kib / 1024.0);
            if (std::sscanf(line, "RssFile: %ld", &kib) == 1) sampler->fileMb = std::max(sampler->fileMb, kib / 1024.0);
        }
        std::fclose(status);
    }
};

void renderWholeFrame(benchmark::State& state, std::uint8_t projection, std::int32_t width, std::int32_t height,
                      bool antiAliasing) {
    RenderContext context;
    context.programFolder = mapFolder();
    context.threads = state.range(0) > 0 ? static_cast<int>(state.range(0)) : platform::processorCount();
    MemorySampler memory;
    ProgressSink sampler{MemorySampler::sample, &memory};
    context.progress = &sampler;
    context.now = 1797415200;  // 2026-12-16 10:00 UTC
    buildRandomTable(-1);
    ViewSettings r = defaultOutputSettings(projection == PROJECTION_GLOBE ? OUTPUT_SCREENSAVER : OUTPUT_WALLPAPER);
    r.projection = projection;
    r.dayView = r.nightView = r.clouds = 1;
    r.urbanAreas = r.sunlightEffect = r.nightLights = 50;
    r.background = 1;
    r.antiAliasing = antiAliasing ? 1 : 0;
    r.outputWidth = width;
    r.outputHeight = height;
    if (!prepareRenderRecord(r, context.programFolder, context.now, context.options)) {
        state.SkipWithError("no day map in the benchmark folder");
        return;
    }
    std::string target = mapFolder() + "bench-frame.bmp";
    std::atomic<std::int32_t> abortFlag{0};
    for (auto _ : state) {
        int result = renderFrame(context, target.c_str(), r, &abortFlag);
        if (result != 0) state.SkipWithError("renderFrame failed");
    }
    double pixels = static_cast<double>(width) * height;
    // Seconds per pixel, shown with an SI prefix ("180n" = 180 ns).
    state.counters["per_pixel"] =
        benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peak_rss_mb"] = peakRssMegabytes();
    state.counters["private_mb"] = memory.privateMb;
    state.counters["file_mb"] = memory.fileMb;
}

void BM_FlatMap1080(benchmark::State& s) {
    renderWholeFrame(s, PROJECTION_MAP, 1920, 1080, false);
}
void BM_FlatMap1080AntiAliased(benchmark::State& s) {
    renderWholeFrame(s, PROJECTION_MAP, 1920, 1080, true);
}
void BM_Globe1080(benchmark::State& s) {
    renderWholeFrame(s, PROJECTION_GLOBE, 1920, 1080, false);
}
void BM_Globe1080AntiAliased(benchmark::State& s) {
    renderWholeFrame(s, PROJECTION_GLOBE, 1920, 1080, true);
}
void BM_FlatMap2160(benchmark::State& s) {
    renderWholeFrame(s, PROJECTION_MAP, 3840, 2160, false);
}
void BM_Globe2160AntiAliased(benchmark::State& s) {
    renderWholeFrame(s, PROJECTION_GLOBE, 3840, 2160, true);
}

}  // namespace

BENCHMARK(BM_FlatMap1080)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Arg(1)->Arg(0);
BENCHMARK(BM_FlatMap1080AntiAliased)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Arg(1)->Arg(0);
BENCHMARK(BM_Globe1080)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Arg(1)->Arg(0);
BENCHMARK(BM_Globe1080AntiAliased)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Arg(1)->Arg(0);
BENCHMARK(BM_FlatMap2160)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Arg(1)->Arg(0);
BENCHMARK(BM_Globe2160AntiAliased)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Arg(1)->Arg(0);
