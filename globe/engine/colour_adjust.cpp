/*
 * Adjusts colour triples by saturation, then contrast, then brightness: directly in adjustColor,
 * or with the settings worked out beforehand in ColourAdjustment, whose channel results
 * ColourAdjustmentTable stores for every luminance and value. All of them need the same order of
 * steps and the same truncations, or their integers drift apart. Separately, the night-light ramp
 * is interpolated from a short list of fixed points.
 */
#include "globe/engine/colour_adjust.h"

#include <algorithm>
#include <cmath>

int adjustColor(int* red, int* green, int* blue, int colour, int contrast, int brightness) {
    int* channels[3] = {red, green, blue};
    int luminance = (2 * *red + 5 * *green + *blue) / 8;

    // Colour -100 gives k = 0, plain grey; +100 gives k = 3, so a channel of 200 at luminance 100
    // becomes 400. Such excess is kept until the final clamp.
    double k = colour < 0 ? 1.0 + colour / 100.0 : 1.0 + 2.0 * colour / 100.0;
    for (int* v : channels) *v = static_cast<int>(*v * k + (1.0 - k) * luminance);

    k = 1.0 + contrast / 100.0;
    for (int* v : channels) *v = static_cast<int>(*v * k + (1.0 - k) * 80.0);

    // Negative values become 0 before pow, which would give NaN for them. Brightness 50 means
    // exponent 0.5 and lifts 64 to 127.
    if (brightness > 0) {
        double exponent = (100.0 - brightness) / 100.0;
        for (int* v : channels) *v = *v < 0 ? 0 : static_cast<int>(std::pow(*v / 255.0, exponent) * 255.0);
    } else {
        for (int* v : channels) *v = static_cast<int>(*v * (1.0 + brightness / 100.0));
    }

    for (int* v : channels) *v = std::clamp(*v, 0, 255);
    return luminance;
}

ColourAdjustment::ColourAdjustment(int colour, int contrast, int brightness) {
    // The very expressions of adjustColor, so that every double is the same.
    saturation_ = colour < 0 ? 1.0 + colour / 100.0 : 1.0 + 2.0 * colour / 100.0;
    saturationRest_ = 1.0 - saturation_;
    contrast_ = 1.0 + contrast / 100.0;
    contrastOffset_ = (1.0 - contrast_) * 80.0;
    gamma_ = brightness > 0;
    exponent_ = (100.0 - brightness) / 100.0;
    scale_ = 1.0 + brightness / 100.0;
    // brighten reads the curve only when gamma_ is set, so it stays unfilled otherwise.
    if (gamma_)
        for (int v = 0; v < 256; ++v)
            curve_[v] =
                static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::pow(v / 255.0, exponent_) * 255.0), 0, 255));
}

// The luminance weights add up to 8 of 8, so channels up to 255 never index past row 255.
ColourAdjustmentTable::ColourAdjustmentTable(const ColourAdjustment& adjustment) : table_(256 * 256) {
    for (int luminance = 0; luminance < 256; ++luminance)
        for (int value = 0; value < 256; ++value)
            table_[static_cast<std::size_t>(luminance) * 256 + value] =
                static_cast<std::uint8_t>(adjustment.adjustChannel(value, luminance));
}

namespace {

struct RampPoint {
    int index;
    RampColour colour;
};

// The ramp passes exactly through these; between them it is interpolated
// and roughened by a small fixed wobble.
constexpr RampPoint kRampPoints[] = {
    {0, {0, 0, 0}},         {32, {50, 37, 17}},     {64, {98, 64, 78}},     {96, {151, 92, 52}},
    {128, {167, 125, 91}},  {160, {248, 134, 64}},  {192, {254, 140, 115}}, {224, {255, 196, 131}},
    {248, {255, 255, 232}}, {255, {255, 254, 219}},
};

// The clamp is needed because the wobble can push values near black or white out of a byte.
std::uint8_t between(std::uint8_t from, std::uint8_t to, int step, int steps, int wobble) {
    int value = from + (to - from) * step / steps + wobble;
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

std::array<RampColour, 256> buildNightLightsRamp() {
    std::array<RampColour, 256> ramp{};
    constexpr int kPoints = sizeof kRampPoints / sizeof kRampPoints[0];
    for (int p = 0; p + 1 < kPoints; ++p) {
        const RampPoint& a = kRampPoints[p];
        const RampPoint& b = kRampPoints[p + 1];
        int steps = b.index - a.index;
        for (int step = 0; step < steps; ++step) {
            // -3..3, zero at the fixed points, the same at every start.
            int wobble = step == 0 ? 0 : static_cast<int>((a.index + step) * 2654435761u >> 29) - 3;
            ramp[a.index + step] = {between(a.colour.red, b.colour.red, step, steps, wobble),
                                    between(a.colour.green, b.colour.green, step, steps, wobble / 2),
                                    between(a.colour.blue, b.colour.blue, step, steps, wobble)};
        }
    }
    // Each stretch stops short of its end point, so the last entry has to be set here.
    ramp[255] = kRampPoints[kPoints - 1].colour;
    return ramp;
}

}  // namespace

const std::array<RampColour, 256> nightLightsRamp = buildNightLightsRamp();
