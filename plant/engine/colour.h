#pragma once
// Face colours: colour gradients along a node's development, and the mix of
// up to three of them shaded by a lightness shift.

#include <cstdint>

#include "plant/engine/plant_file.h"
#include "plant/engine/raster.h"

struct ColourSample {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    std::uint8_t weight;
};

// No drawn pixel may be pure black, which is transparent.
inline constexpr std::uint8_t kDarkestChannel = 10;

// The colour of a ColourSource (species offset) at a development, blended
// between its two neighbouring keys.
ColourSample colourAt(const Plant& plant, std::uint32_t source, double development);

// A's colour takes at least baseWeight percent; of the rest B takes
// moistureShare percent and C what remains. The lightness is then shifted.
Rgb mixFaceColour(const Plant& plant, double development, std::uint32_t sourceA, std::uint32_t baseWeight,
                  std::uint32_t sourceB, std::uint32_t moistureShare, std::uint32_t sourceC, double lightnessShift);

// The HSL round trip on its own, for channels 0 .. 255.
Rgb shiftLightness(double red, double green, double blue, double lightnessShift);
