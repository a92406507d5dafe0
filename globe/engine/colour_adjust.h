#pragma once
// The colour adjustments of the day and night views and the colours of the
// night lights.

#include <array>
#include <cstdint>

// Saturation around the grey value, contrast around the level 80 and
// brightness (a gamma curve upwards, a plain scale downwards), each a signed
// percentage -100..100; every step truncates to an integer, the result is
// clamped to 0..255. Returns the luminance (2r + 5g + b)/8 of the values
// given.
int adjustColor(int* red, int* green, int* blue, int colour, int contrast, int brightness);

struct RampColour {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

// Night-light colour by intensity 0..255: black through dark blue and orange
// to warm white, deliberately a little uneven so that city lights do not look
// like a smooth gradient.
extern const std::array<RampColour, 256> nightLightsRamp;
