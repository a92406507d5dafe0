#pragma once
// The colour adjustments of the day and night views and the colours of the
// night lights.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

// Saturation around the grey value, contrast around the level 80 and
// brightness (a gamma curve upwards, a plain scale downwards), each a signed
// percentage -100..100; every step truncates to an integer, the result is
// clamped to 0..255. Returns the luminance (2r + 5g + b)/8 of the values
// given.
int adjustColor(int* red, int* green, int* blue, int colour, int contrast, int brightness);

// adjustColor with its three settings worked out once per frame and the
// brightness curve tabled for the values 0..255: the same integers for every
// input, at a fraction of the cost per pixel.
class ColourAdjustment {
public:
    ColourAdjustment(int colour, int contrast, int brightness);
    int apply(int* red, int* green, int* blue) const;
    // One channel of apply, given the luminance apply works out first.
    int adjustChannel(int value, int luminance) const;

private:
    int brighten(int value) const;

    double saturation_;
    double saturationRest_;  // 1 - saturation
    double contrast_;
    double contrastOffset_;  // (1 - contrast) * 80
    bool gamma_;             // brightness above 0: a gamma curve, else a scale
    double exponent_;
    double scale_;
    std::array<std::uint8_t, 256> curve_{};  // gamma and clamp of 0..255
};

// Inline: the composer calls these twice for most pixels of a frame.
inline int ColourAdjustment::brighten(int v) const {
    if (!gamma_) return std::clamp(static_cast<int>(v * scale_), 0, 255);
    if (v < 0) return 0;
    if (v < 256) return curve_[v];
    return std::clamp(static_cast<int>(std::pow(v / 255.0, exponent_) * 255.0), 0, 255);
}

inline int ColourAdjustment::adjustChannel(int value, int luminance) const {
    int saturated = static_cast<int>(value * saturation_ + saturationRest_ * luminance);
    return brighten(static_cast<int>(saturated * contrast_ + contrastOffset_));
}

inline int ColourAdjustment::apply(int* red, int* green, int* blue) const {
    int luminance = (2 * *red + 5 * *green + *blue) / 8;
    *red = adjustChannel(*red, luminance);
    *green = adjustChannel(*green, luminance);
    *blue = adjustChannel(*blue, luminance);
    return luminance;
}

// A ColourAdjustment of channel values 0..255 worked out for every value and
// luminance once (64 KiB): apply then costs three table reads.
class ColourAdjustmentTable {
public:
    explicit ColourAdjustmentTable(const ColourAdjustment& adjustment);
    // Every channel 0..255; the same integers as ColourAdjustment::apply.
    int apply(int* red, int* green, int* blue) const {
        int luminance = (2 * *red + 5 * *green + *blue) / 8;
        const std::uint8_t* row = &table_[static_cast<std::size_t>(luminance) << 8];
        *red = row[*red];
        *green = row[*green];
        *blue = row[*blue];
        return luminance;
    }

private:
    std::vector<std::uint8_t> table_;  // [luminance][value]
};

struct RampColour {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

// Night-light colour by intensity 0..255: black through dark blue and orange
// to warm white, deliberately a little uneven so that city lights do not look
// like a smooth gradient.
extern const std::array<RampColour, 256> nightLightsRamp;
