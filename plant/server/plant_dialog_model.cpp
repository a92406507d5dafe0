#include "plant/server/plant_dialog_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Values from a damaged file are not numbers, or far outside 0 .. 1.
double unitRange(double value) {
    return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
}

bool sameColour(const ColourKey& a, const ColourKey& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The colour chooser and the defaults replace red, green and blue; the
// weight byte belongs to the species.
void setColour(ColourKey& colour, const ColourKey& from) {
    colour.red = from.red;
    colour.green = from.green;
    colour.blue = from.blue;
}

const char* plural(std::uint64_t count) {
    return count == 1 ? "" : "s";
}

}  // namespace

WorkingCopies loadWorkingCopies(const PlantHeader& header, const ScreenRect& rectAtOpening) {
    WorkingCopies working;
    working.water = working.syncedWater = header.water;
    working.fertilizer = working.syncedFertilizer = header.fertilizer;
    working.light = header.light;
    working.temperature = header.temperature;
    working.growWhileOff = (header.flags & PF_GROW_WHILE_OFF) != 0;
    working.automaticCare = (header.flags & PF_ACS) != 0;
    working.brightnessPercent = brightnessPercent(header.brightness);
    working.potColour = header.potColour;
    working.saucerColour = header.saucerColour;
    working.rectAtOpening = rectAtOpening;
    working.changeLevel = 0;
    return working;
}

void synchronise(WorkingCopies& working, const PlantHeader& header) {
    working.water = unitRange(working.water - (working.syncedWater - header.water));
    working.syncedWater = header.water;
    working.fertilizer = unitRange(working.fertilizer - (working.syncedFertilizer - header.fertilizer));
    working.syncedFertilizer = header.fertilizer;
}

double addCare(double value) {
    return unitRange(value + kCareStep);
}

void setDefaultColours(WorkingCopies& working, const PlantHeader& header) {
    if (!sameColour(working.potColour, header.defaultPotColour)) {
        setColour(working.potColour, header.defaultPotColour);
        working.changeLevel = kChangeColours;
    }
    if (!sameColour(working.saucerColour, header.defaultSaucerColour)) {
        setColour(working.saucerColour, header.defaultSaucerColour);
        working.changeLevel = kChangeColours;
    }
}

int careChangeLevel(const WorkingCopies& working, const PlantHeader& header) {
    return working.brightnessPercent * 0.01 - 1.0 != header.brightness ? kChangeBrightness : working.changeLevel;
}

int storeWorkingCopies(WorkingCopies& working, PlantHeader& header) {
    working.changeLevel = careChangeLevel(working, header);
    header.water = working.water;
    header.fertilizer = working.fertilizer;
    header.light = working.light;
    header.temperature = working.temperature;
    header.flags = (header.flags & ~(PF_GROW_WHILE_OFF | PF_ACS)) | (working.growWhileOff ? PF_GROW_WHILE_OFF : 0) |
                   (working.automaticCare ? PF_ACS : 0);
    if (working.automaticCare) {
        header.water = header.idealWater;
        header.fertilizer = header.idealFertilizer;
        header.temperature = header.idealTemperature;
        header.light = header.idealLight;
    }
    header.brightness = working.brightnessPercent * 0.01 - 1.0;
    header.potColour = working.potColour;
    header.saucerColour = working.saucerColour;
    return working.changeLevel;
}

int brightnessPercent(double brightness) {
    const double percent = (brightness + 1.0) * 100.0;
    // A tiny nudge: 0.29 x 100 is 28.999..., and the percent typed must come
    // back as it was when the dialog opens again.
    if (!(percent > -1e9 && percent < 1e9)) return kDefaultBrightnessPercent;
    return static_cast<int>(std::trunc(percent + 1e-7));
}

int brightnessPercentFromText(const char* text, int oldPercent) {
    char head[5] = "";
    std::strncpy(head, text, 4);
    int percent = oldPercent;
    int parsed = 0;
    if (std::sscanf(head, "%d", &parsed) == 1) percent = parsed;
    return percent < kMinBrightnessPercent || percent > kMaxBrightnessPercent ? kDefaultBrightnessPercent : percent;
}

std::string plantAgeText(std::uint32_t ageSteps, std::uint32_t stepSeconds) {
    // In 64 bits: steps times seconds overflows 32 bits after 136 years of 1 s steps.
    const std::uint64_t minutes = std::uint64_t{ageSteps} * stepSeconds / 60;
    const std::uint64_t hours = minutes / 60, days = hours / 24, months = days / 30, years = months / 12;
    char text[96];
    auto two = [&](std::uint64_t big, const char* bigName, std::uint64_t small, const char* smallName) {
        std::snprintf(text, sizeof text, "%llu %s%s, %llu %s%s", static_cast<unsigned long long>(big), bigName,
                      plural(big), static_cast<unsigned long long>(small), smallName, plural(small));
    };
    if (years > 0)
        two(years, "year", months % 12, "month");
    else if (months > 0)
        two(months, "month", days % 30, "day");
    else if (days > 0)
        two(days, "day", hours % 24, "hour");
    else
        std::snprintf(text, sizeof text, "%llu hour%s", static_cast<unsigned long long>(hours), plural(hours));
    return text;
}

int healthPercent(double health) {
    if (!(health > 0.0)) return 0;
    return static_cast<int>(std::trunc(std::min(health, 1.0) * 100.0));
}

std::string healthText(double health) {
    if (std::isnan(health) || health < 0.0) return "Unknown";
    if (health == 0.0) return "Dead";
    char text[16];
    std::snprintf(text, sizeof text, "%d %%", healthPercent(health));
    return text;
}

Rgb healthBarColour(int percent) {
    if (percent > 70) return Rgb{0, 230, 0};
    if (percent <= 30) return Rgb{230, 0, 0};
    return Rgb{230, 230, 0};
}

std::string temperatureText(double celsius, std::uint32_t tempUnit) {
    char text[32];
    // 0xB0 is the degree sign of the Windows code page the dialogs use.
    if (tempUnit != 0)
        std::snprintf(text, sizeof text,
                      "%.0f \xB0"
                      "F",
                      celsius * 1.8 + 32.0);
    else
        std::snprintf(text, sizeof text,
                      "%.0f \xB0"
                      "C",
                      celsius);
    return text;
}

std::uint8_t lightSwatchGrey(double light) {
    return static_cast<std::uint8_t>(std::trunc(std::sqrt(std::sqrt(unitRange(light))) * 255.0));
}

std::int32_t barFillWidth(std::int32_t width, double value) {
    if (width <= 0) return 0;
    return static_cast<std::int32_t>(std::trunc(width * unitRange(value)));
}

namespace {

// One axis: left of the plant's centre when there is room, else right of it
// or beyond the plant's far edge, and never outside [0, high - size].
std::int32_t besidePlant(std::int32_t size, std::int32_t low, std::int32_t high, std::int32_t near, std::int32_t far,
                         std::int32_t current) {
    const std::int32_t centre = (near + far) / 2;
    std::int32_t x = centre - size >= low ? centre - size : current;
    if (centre > high) x = near - size;
    std::int32_t edge = centre + size <= high ? centre : x;
    if (centre < low) edge = far;
    edge = std::max(edge, 0);
    return std::min(edge, high - size);
}

}  // namespace

DialogPoint plantDialogPosition(std::int32_t width, std::int32_t height, const ScreenRect& client, const ScreenRect& p,
                                DialogPoint current) {
    return DialogPoint{besidePlant(width, client.left, client.right, p.left, p.right, current.x),
                       besidePlant(height, client.top, client.bottom, p.top, p.bottom, current.y)};
}
