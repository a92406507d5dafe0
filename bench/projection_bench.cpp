// pixelToMap over a whole 1920 x 1080 frame, as the frame composer calls it;
// the "ns_per_pixel" counter is the figure to watch.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "globe/engine/projection.h"
#include "globe/engine/utc_time.h"
#include "globe/engine/view_setup.h"

namespace {

ViewSettings frameView(std::uint8_t projection, double zoom) {
    ViewSettings s = defaultMapPreviewSettings();
    s.projection = projection;
    s.viewMode = VIEW_SELECTED_AREA;
    s.mapWidth = 4096;
    s.mapHeight = 2048;
    s.outputWidth = 1920;
    s.outputHeight = 1080;
    s.zoom = zoom;
    s.viewpointX = 0.3;
    s.viewpointY = 0.35;
    // A fixed time instead of the clock keeps the view the same from run to run.
    s.renderTime = utcCalendarTime(953640000);
    // Called last, once every setting above is in place.
    setupView(s);
    return s;
}

void mapWholeFrame(benchmark::State& state, const ViewSettings& s) {
    // Prepared once outside the timed loop, so the figure covers the work per pixel and not the
    // set-up.
    PixelProjection projection = preparePixelProjection(s);
    std::int64_t onEarth = 0;
    for (auto _ : state) {
        for (std::int32_t y = 0; y < s.outputHeight; ++y)
            for (std::int32_t x = 0; x < s.outputWidth; ++x) {
                PixelOnMap p;
                // Pixels for which this returns false add nothing to the sum, but their time is
                // measured and they count in the total below.
                if (pixelToMap(projection, x, y, p)) {
                    // The sum and DoNotOptimize give the results a use; without one the compiler
                    // could drop the work being measured.
                    onEarth += p.mapX + p.mapY;
                    benchmark::DoNotOptimize(p);
                }
            }
    }
    benchmark::DoNotOptimize(onEarth);
    // Counted in 64 bits: a frame has 2073600 pixels, so 1036 rounds already pass the 32-bit
    // signed range.
    std::int64_t pixels = std::int64_t{s.outputWidth} * s.outputHeight * state.iterations();
    state.SetItemsProcessed(pixels);
    // A rate of (pixels / 1e9) per second, inverted: nanoseconds per pixel.
    state.counters["ns_per_pixel"] = benchmark::Counter(static_cast<double>(pixels) * 1e-9,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The three benchmarks share one measuring loop and differ only in projection and zoom, so their
// figures can be compared directly.
void globeFrame(benchmark::State& state) {
    mapWholeFrame(state, frameView(PROJECTION_GLOBE, 0.01));
}
void globeZoomedFrame(benchmark::State& state) {
    // Same projection as the frame above, so the difference between the two comes from the zoom.
    mapWholeFrame(state, frameView(PROJECTION_GLOBE, 1.5));
}
void flatMapFrame(benchmark::State& state) {
    mapWholeFrame(state, frameView(PROJECTION_MAP, 0.01));
}

}  // namespace

BENCHMARK(globeFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(globeZoomedFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(flatMapFrame)->Unit(benchmark::kMillisecond);
