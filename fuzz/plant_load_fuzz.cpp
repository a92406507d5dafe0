// Fuzz target: a plant file from anywhere is loaded, simulated and saved
// back to memory layout without reading or writing outside its buffers.
// With libFuzzer (clang -fsanitize=fuzzer,address) it is a fuzzer; built
// without it, replay_main.cpp replays the files or folders given on the command line.

#include <cstddef>
#include <cstdint>

#include "plant/engine/plant_file.h"
#include "plant/engine/simulation.h"
#include "plant/engine/skeleton.h"

namespace {

// Enough steps for children to be made, die and be compacted; a plant that
// grows without bound is stopped before it makes the run slow.
constexpr std::uint32_t kSteps = 48;
constexpr std::uint32_t kMaxNodes = 4000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Plant plant;
    if (loadPlantMemory(plant, data, size) != PLANT_OK) return 0;
    plant.random.seed(size > 0 ? data[0] : 1);
    simulateSteps(plant, 0);
    for (std::uint32_t step = 0; step < kSteps && plant.header().nodeCount < kMaxNodes; ++step) {
        simulateSteps(plant, 1);
        if (step == kSteps / 2) plant.header().flags ^= PF_ACS;
    }
    volatile double health = plantHealth(plant);
    (void)health;
    // The array's invariant: a zero slot after the last node.
    const auto* slot = reinterpret_cast<const std::uint8_t*>(&plant.node(plant.header().nodeCount));
    for (std::uint32_t i = 0; i < plant.header().nodeRecordSize; ++i)
        if (slot[i] != 0) __builtin_trap();
    return 0;
}
