// What writing a wallpaper picture costs next to rendering it (render_bench):
// a 1920 x 1080 piece of the Blue Marble photograph, the kind of picture
// `orbiscape render -o FILE.png` and `orbiscape wallpaper` write.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "platform/file.h"
#include "platform/image_encoder.h"

namespace {

const platform::Image& picture() {
    static platform::Image piece = [] {
        platform::Image whole, cut;
        std::vector<std::uint8_t> bytes;
        if (!platform::readWholeFile(IMAGERY_DIR "/earth-blue-marble.jpg", std::size_t{64} << 20, &bytes) ||
            platform::decodeImage(bytes.data(), bytes.size(), platform::PixelFormat::Bgr24, &whole) != 0 ||
            whole.width < 1920 || whole.height < 1080) {
            std::fprintf(stderr, "no Blue Marble picture in %s\n", IMAGERY_DIR);
            std::exit(1);
        }
        cut.width = 1920;
        cut.height = 1080;
        cut.bytesPerPixel = 3;
        cut.stride = 1920 * 3;
        cut.pixels.resize(static_cast<std::size_t>(cut.stride) * cut.height);
        for (std::int32_t y = 0; y < cut.height; ++y)
            std::memcpy(cut.row(y), whole.row(y + (whole.height - 1080) / 2), cut.stride);
        return cut;
    }();
    return piece;
}

void BM_Png(benchmark::State& state) {
    std::vector<std::uint8_t> bytes;
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::encodePng(picture(), &bytes, static_cast<int>(state.range(0))));
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_Jpeg(benchmark::State& state) {
    std::vector<std::uint8_t> bytes;
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::encodeJpeg(picture(), static_cast<int>(state.range(0)), &bytes));
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

}  // namespace

// Level 1 is what the command line writes; 6 is libpng's usual level.
BENCHMARK(BM_Png)
    ->Arg(platform::kPngFastestCompression)
    ->Arg(platform::kPngDefaultCompression)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg)->Arg(90)->Unit(benchmark::kMillisecond);
