#pragma once
// The drawing options of leafkeeper-sim: --render OUT.bmp draws the plant
// after its steps as it would stand on a screen of --screen WxH (default
// 1920x1080), black being transparent; --render-every K DIR writes a picture
// every K steps so a designer can watch the plant grow.

#include <cstdint>

#include "plant/engine/plant_file.h"

struct RenderOptions {
    const char* output = nullptr;
    std::int32_t screenWidth = 1920;
    std::int32_t screenHeight = 1080;
    unsigned long every = 0;
    const char* folder = nullptr;
};

// 1 when argv[i] (with its values) was a drawing option and i now stands on
// its last value, 0 when it is none, -1 when its values are missing or wrong.
int parseRenderOption(int argc, char** argv, int& i, RenderOptions& options);

// Prints the drawing options' usage after the tool's own and returns code.
int printRenderUsage(int code);

// After `steps` steps: with --render-every, the picture of every Kth step
// (and of the start) into the folder. 0, or 1 when a picture could not be made.
int renderProgress(Plant& plant, const RenderOptions& options, unsigned long steps);
// At the end: with --render, the final picture. 0 or 1 as above.
int renderFinal(Plant& plant, const RenderOptions& options);
