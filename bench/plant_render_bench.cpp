// renderPlant for every shipped species after 60 days of good care, at
// 1920 x 1080. The plant files come from the native build's shipped data;
// every .PLT file found there is measured.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "plant/engine/plant_file.h"
#include "plant/engine/plant_render.h"
#include "plant/engine/plant_validate.h"
#include "plant/engine/simulation.h"
#include "platform/file.h"

namespace {

constexpr std::uint32_t kGrowDays = 60;

void renderSpecies(benchmark::State& state, const std::string& path) {
    Plant plant;
    if (loadPlantFile(plant, path.c_str()) != PLANT_OK || !validatePlantData(plant)) {
        state.SkipWithError(("cannot load " + path).c_str());
        return;
    }
    plant.header().flags |= PF_ACS;  // ideal care throughout
    simulateSteps(plant, kGrowDays * (86400 / plant.header().stepSeconds));
    const RenderScreen screen{1920, 1080, 1080 * plant.header().unitHeight};
    const double scale = plant.header().plantScale;
    RenderStats stats{0, 0};
    for (auto _ : state) {
        plant.header().plantScale = scale;  // every round draws the same picture
        PlantPictures drawing;
        if (renderPlant(plant, screen, drawing, nullptr, nullptr, &stats) != RENDER_DONE) {
            state.SkipWithError("drawing failed");
            return;
        }
        benchmark::DoNotOptimize(drawing.picture.bits());
    }
    state.counters["nodes"] = stats.nodes;
    state.counters["faces"] = stats.faces;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = PLANT_DATA_DIR;
    for (const std::string& name : platform::listFolder(folder.c_str(), "*.PLT"))
        benchmark::RegisterBenchmark(("renderPlant/" + name).c_str(), renderSpecies, folder + "/" + name)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
