// Fuzz target: a plant file from anywhere is loaded, simulated and saved
// back to memory layout without reading or writing outside its buffers.
// With libFuzzer (clang -fsanitize=fuzzer,address) it is a fuzzer; built
// without it, main replays the files or folders given on the command line.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "plant/server/plant_file.h"
#include "plant/server/simulation.h"
#include "plant/server/skeleton.h"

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

#ifndef PLANT_FUZZ_WITH_LIBFUZZER
// Corpus replay: every file named, and every file in every folder named.
int main(int argc, char** argv) {
    int runs = 0;
    for (int i = 1; i < argc; ++i) {
        std::vector<std::filesystem::path> files;
        std::error_code error;
        if (std::filesystem::is_directory(argv[i], error)) {
            for (const auto& entry : std::filesystem::directory_iterator(argv[i], error))
                if (entry.is_regular_file()) files.push_back(entry.path());
        } else {
            files.emplace_back(argv[i]);
        }
        for (const auto& file : files) {
            std::ifstream in(file, std::ios::binary);
            std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++runs;
        }
    }
    std::printf("replayed %d inputs\n", runs);
    return runs > 0 ? 0 : 1;
}
#endif
