#include "plant/engine/colour.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "plant/engine/curve.h"
#include "plant/engine/species_records.h"

namespace {

// A key, or the user colour slot its weight byte redirects to.
ColourKey keyAt(const Plant& plant, std::uint32_t source, std::uint32_t index) {
    std::uint32_t keyOffset;
    std::memcpy(&keyOffset, plant.bytes() + source + sizeof(ColourSource) + index * 4, 4);
    ColourKey key = speciesRecord<ColourKey>(plant, keyOffset);
    if (key.weight >= 128) key = speciesRecord<ColourKey>(plant, kUserColourSlotBase + 4 * key.weight);
    return key;
}

std::uint8_t blendByte(std::uint8_t a, std::uint8_t b, double f) {
    // A position slightly outside its keys' range would extrapolate; stay a byte.
    double v = std::trunc(a * (1.0 - f) + b * f);
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
}

double hueChannel(double m1, double m2, double hue) {
    if (hue < 0.0) hue += 1.0;
    if (hue > 1.0) hue -= 1.0;
    if (6.0 * hue < 1.0) return m1 + (m2 - m1) * hue * 6.0;
    if (2.0 * hue < 1.0) return m2;
    if (3.0 * hue < 2.0) return m1 + (m2 - m1) * (2.0 / 3.0 - hue) * 6.0;
    return m1;
}

// Truncation, but a value a rounding error below a whole number counts as
// that number: the HSL round trip and the percentages in binary fractions
// would otherwise turn an unshaded 200 into 199.
constexpr double kRoundingSlack = 1e-7;

std::uint8_t finalChannel(double value) {
    double v = std::clamp(value * 255.0 + kRoundingSlack, 0.0, 255.0);
    if (v < kDarkestChannel) v = kDarkestChannel;
    return static_cast<std::uint8_t>(v);
}

}  // namespace

ColourSample colourAt(const Plant& plant, std::uint32_t source, double development) {
    auto s = speciesRecord<ColourSource>(plant, source);
    double p = evalCurve(plant, s.position, development);
    // Validation keeps positions inside (-1, keyCount); NaN or worse still
    // picks a key instead of reading beyond the table.
    double i = std::trunc(p);
    if (!(i >= 0.0)) i = 0.0;
    if (i > s.keyCount - 1.0) i = s.keyCount - 1.0;
    double f = std::isfinite(p) ? p - i : 0.0;
    auto index = static_cast<std::uint32_t>(i);
    ColourKey a = keyAt(plant, source, index);
    if (index + 1 >= s.keyCount) return {a.red, a.green, a.blue, a.weight};
    ColourKey b = keyAt(plant, source, index + 1);
    return {blendByte(a.red, b.red, f), blendByte(a.green, b.green, f), blendByte(a.blue, b.blue, f),
            blendByte(a.weight, b.weight, f)};
}

Rgb shiftLightness(double red, double green, double blue, double lightnessShift) {
    double r = red / 255.0, g = green / 255.0, b = blue / 255.0;
    double high = std::max({r, g, b}), low = std::min({r, g, b});
    double l = (high + low) / 2.0, s = 0.0, h = 0.0;
    if (high != low) {
        double range = high - low;
        s = l < 0.5 ? range / (high + low) : range / (2.0 - high - low);
        if (r == high)
            h = (g - b) / range;
        else if (g != high)
            h = 4.0 + (r - g) / range;
        else
            h = 2.0 + (b - r) / range;
        h /= 6.0;
        if (h < 0.0) h += 1.0;
    }
    l = std::clamp(l + lightnessShift, 0.0, 1.0);
    if (std::isnan(l)) l = 0.0;
    if (s == 0.0) return {finalChannel(l), finalChannel(l), finalChannel(l)};
    double m2 = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
    double m1 = 2.0 * l - m2;
    return {finalChannel(hueChannel(m1, m2, h + 1.0 / 3.0)), finalChannel(hueChannel(m1, m2, h)),
            finalChannel(hueChannel(m1, m2, h - 1.0 / 3.0))};
}

Rgb mixFaceColour(const Plant& plant, double development, std::uint32_t sourceA, std::uint32_t baseWeight,
                  std::uint32_t sourceB, std::uint32_t moistureShare, std::uint32_t sourceC, double lightnessShift) {
    ColourSample a = colourAt(plant, sourceA, development);
    // Weights are percentages; a table entry above 100 is taken as 100.
    std::int32_t wA =
        static_cast<std::int32_t>(std::min<std::uint32_t>(std::max<std::uint32_t>(baseWeight, a.weight), 100));
    std::int32_t wB = (100 - wA) * static_cast<std::int32_t>(std::min<std::uint32_t>(moistureShare, 100)) / 100;
    std::int32_t wC = 100 - wA - wB;
    ColourSample b = colourAt(plant, sourceB, development);
    ColourSample c = colourAt(plant, sourceC, development);
    double r = 0.01 * (a.red * wA + b.red * wB + c.red * wC);
    double g = 0.01 * (a.green * wA + b.green * wB + c.green * wC);
    double bl = 0.01 * (a.blue * wA + b.blue * wB + c.blue * wC);
    return shiftLightness(r, g, bl, lightnessShift);
}
