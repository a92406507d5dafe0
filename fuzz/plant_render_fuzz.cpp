// Fuzz target: a plant file from anywhere that loads is drawn, and the same
// bytes are read as a stored plant picture, without reading or writing
// outside any buffer. With libFuzzer (clang -fsanitize=fuzzer,address) it is
// a fuzzer; built without it, replay_main.cpp replays the files or folders named.

#include <cstddef>
#include <cstdint>

#include "plant/engine/plant_file.h"
#include "plant/engine/plant_image.h"
#include "plant/engine/plant_render.h"
#include "plant/engine/simulation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Picture stored;
    decodePlantImage(data, size, stored);
    Plant plant;
    if (loadPlantMemory(plant, data, size) != PLANT_OK) return 0;
    // A small screen keeps every picture small; a few steps move the frames.
    const RenderScreen screen{160, 120, 120 * plant.header().unitHeight};
    PlantPictures drawing;
    renderPlant(plant, screen, drawing);
    if (plant.header().nodeCount < 2000) {
        simulateSteps(plant, 4);
        renderPlant(plant, screen, drawing);
    }
    // The mask must have followed the picture.
    for (std::int32_t y = 0; y < drawing.picture.height(); ++y)
        for (std::int32_t x = 0; x < drawing.picture.width(); ++x)
            if (drawing.mask.white(x, y) != (drawing.picture.pixel(x, y) == Rgb{0, 0, 0})) __builtin_trap();
    return 0;
}
