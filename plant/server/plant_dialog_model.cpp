/*
 * Turns a plant snapshot into the values the dialog edits, and those values back into a care
 * request, with the texts, colours and sizes that show them. A load function fills WorkingCopies
 * first; synchronise then folds newer snapshots into it, so it relies on the synced values the
 * load set. careChangeLevel and careRequest both read the finished copies, and must derive
 * brightness the same way. The display helpers keep no state and work from their arguments alone.
 */
#include "plant/server/plant_dialog_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Leaves the weight byte out, matching setColour: two keys that differ only in weight count as the
// same colour.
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

// Working and synced levels start equal, so the first synchronise changes them only by what the
// plant's own values have moved since. awaitedCareSerial stays 0, which switches off the awaited
// step there.
WorkingCopies loadWorkingCopies(const PlantSnapshot& plant, const ScreenRect& rectAtOpening) {
    WorkingCopies working;
    working.water = working.syncedWater = plant.water;
    working.fertilizer = working.syncedFertilizer = plant.fertilizer;
    working.light = plant.light;
    working.temperature = plant.temperature;
    working.growWhileOff = (plant.flags & PF_GROW_WHILE_OFF) != 0;
    working.automaticCare = (plant.flags & PF_ACS) != 0;
    working.brightnessPercent = brightnessPercent(plant.brightness);
    working.potColour = plant.potColour;
    working.saucerColour = plant.saucerColour;
    working.rectAtOpening = rectAtOpening;
    working.changeLevel = 0;
    return working;
}

// Here the synced levels are those from before the pending request, so working minus synced is
// what the user added. That difference is kept separately because synchronise needs it once the
// worker reports this serial as applied.
WorkingCopies loadWorkingCopies(const CareRequest& pending, const ScreenRect& rectAtOpening) {
    WorkingCopies working;
    working.water = pending.water;
    working.fertilizer = pending.fertilizer;
    working.syncedWater = pending.syncedWater;
    working.syncedFertilizer = pending.syncedFertilizer;
    working.light = pending.light;
    working.temperature = pending.temperature;
    working.growWhileOff = pending.growWhileOff;
    working.automaticCare = pending.automaticCare;
    working.brightnessPercent = brightnessPercent(pending.brightness);
    working.potColour = pending.potColour;
    working.saucerColour = pending.saucerColour;
    working.rectAtOpening = rectAtOpening;
    working.changeLevel = 0;
    working.awaitedCareSerial = pending.serial;
    working.awaitedWaterAdded = pending.water - pending.syncedWater;
    working.awaitedFertilizerAdded = pending.fertilizer - pending.syncedFertilizer;
    return working;
}

void synchronise(WorkingCopies& working, const PlantSnapshot& plant) {
    // A later applied serial covers the awaited one too. Clearing the serial below makes the
    // additions count once, however often this runs.
    if (working.awaitedCareSerial != 0 && plant.appliedCareSerial >= working.awaitedCareSerial) {
        // The plant's values hold the awaited additions now.
        working.syncedWater += working.awaitedWaterAdded;
        working.syncedFertilizer += working.awaitedFertilizerAdded;
        working.awaitedCareSerial = 0;
    }
    // Water 0.60 over synced 0.50 becomes 0.58 when the plant has dropped to 0.48. With an awaited
    // addition of 0.10 just applied and the plant at 0.60, synced was raised to 0.60 above, so the
    // level stays 0.60; without that step it would climb to 0.70.
    working.water = careLevel(working.water - (working.syncedWater - plant.water));
    working.syncedWater = plant.water;
    working.fertilizer = careLevel(working.fertilizer - (working.syncedFertilizer - plant.fertilizer));
    working.syncedFertilizer = plant.fertilizer;
}

double addCare(double value) {
    return careLevel(value + kCareStep);
}

// A colour already at its default is left alone, so changeLevel does not ask for a redraw when
// nothing changes.
void setDefaultColours(WorkingCopies& working, const PlantSnapshot& plant) {
    if (!sameColour(working.potColour, plant.defaultPotColour)) {
        setColour(working.potColour, plant.defaultPotColour);
        working.changeLevel = kChangeColours;
    }
    if (!sameColour(working.saucerColour, plant.defaultSaucerColour)) {
        setColour(working.saucerColour, plant.defaultSaucerColour);
        working.changeLevel = kChangeColours;
    }
}

// Brightness outranks the level recorded for colours. The expression must stay identical to the
// one in careRequest: the exact comparison of doubles finds an unchanged percent equal only if the
// stored value came from the same arithmetic.
int careChangeLevel(const WorkingCopies& working, const PlantSnapshot& plant) {
    return working.brightnessPercent * 0.01 - 1.0 != plant.brightness ? kChangeBrightness : working.changeLevel;
}

CareRequest careRequest(const WorkingCopies& working) {
    CareRequest care;
    care.water = working.water;
    care.fertilizer = working.fertilizer;
    care.syncedWater = working.syncedWater;
    care.syncedFertilizer = working.syncedFertilizer;
    care.light = working.light;
    care.temperature = working.temperature;
    care.growWhileOff = working.growWhileOff;
    care.automaticCare = working.automaticCare;
    // Maps the percent to an offset around 0: 100 gives 0.0 and 120 gives about 0.2.
    // brightnessPercent is the way back.
    care.brightness = working.brightnessPercent * 0.01 - 1.0;
    care.potColour = working.potColour;
    care.saucerColour = working.saucerColour;
    return care;
}

// The range test is written so that NaN fails it as well and gets the default; converting NaN or a
// value beyond int would be undefined.
int brightnessPercent(double brightness) {
    const double percent = (brightness + 1.0) * 100.0;
    // A tiny nudge: 0.29 x 100 is 28.999..., and the percent typed must come
    // back as it was when the dialog opens again.
    if (!(percent > -1e9 && percent < 1e9)) return kDefaultBrightnessPercent;
    return static_cast<int>(std::trunc(percent + 1e-7));
}

int brightnessPercentFromText(const char* text, int oldPercent) {
    // One byte longer than the copy and zeroed, because strncpy adds no terminator when the text
    // has four characters or more.
    char head[5] = "";
    std::strncpy(head, text, 4);
    int percent = oldPercent;
    int parsed = 0;
    // Parsing stops at the first character that is no digit: "95.5" gives 95, while "1000" gives
    // 1000 and so falls back to 100 below. Empty text keeps oldPercent, which still has to pass
    // the range test.
    if (std::sscanf(head, "%d", &parsed) == 1) percent = parsed;
    return percent < kMinBrightnessPercent || percent > kMaxBrightnessPercent ? kDefaultBrightnessPercent : percent;
}

std::string plantAgeText(std::uint32_t ageSteps, std::uint32_t stepSeconds) {
    // In 64 bits: steps times seconds overflows 32 bits after 136 years of 1 s steps.
    const std::uint64_t minutes = std::uint64_t{ageSteps} * stepSeconds / 60;
    // A month counts as 30 days and a year as 12 such months, 360 days. So 400 days are 13 months
    // and read "1 year, 1 month", the other 10 days being dropped.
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
    // Negated so that NaN also ends as 0 instead of reaching the conversion.
    if (!(health > 0.0)) return 0;
    return static_cast<int>(std::trunc(std::min(health, 1.0) * 100.0));
}

std::string healthText(double health) {
    if (std::isnan(health) || health < 0.0) return "Unknown";
    // Only exactly 0 is dead. A health of 0.004 truncates to "0 %".
    if (health == 0.0) return "Dead";
    char text[16];
    std::snprintf(text, sizeof text, "%d %%", healthPercent(health));
    return text;
}

// Green from 71, yellow from 31 to 70, red from 30 down.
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
    // The fourth root lifts dim light so that it stays visible: 0.0625 becomes 0.5 and gives grey
    // 127, where a linear scale would give 15.
    return static_cast<std::uint8_t>(std::trunc(std::sqrt(std::sqrt(careLevel(light))) * 255.0));
}

std::int32_t barFillWidth(std::int32_t width, double value) {
    if (width <= 0) return 0;
    return static_cast<std::int32_t>(std::trunc(width * careLevel(value)));
}

namespace {

// One axis: left of the plant's centre when there is room, else right of it
// or beyond the plant's far edge, and never outside [0, high - size].
std::int32_t besidePlant(std::int32_t size, std::int32_t low, std::int32_t high, std::int32_t near, std::int32_t far,
                         std::int32_t current) {
    const std::int32_t centre = (near + far) / 2;
    std::int32_t x = centre - size >= low ? centre - size : current;
    if (centre > high) x = near - size;
    // This choice overrides the one above whenever the dialog fits after the centre. In a range of
    // 0 to 1000 with size 300, a centre of 650 gives 650; a centre of 800 would end at 1100, so x,
    // 500, is used.
    std::int32_t edge = centre + size <= high ? centre : x;
    if (centre < low) edge = far;
    edge = std::max(edge, 0);
    // The upper limit comes last and therefore wins: a dialog larger than the range gets a
    // negative edge.
    return std::min(edge, high - size);
}

}  // namespace

DialogPoint plantDialogPosition(std::int32_t width, std::int32_t height, const ScreenRect& client, const ScreenRect& p,
                                DialogPoint current) {
    return DialogPoint{besidePlant(width, client.left, client.right, p.left, p.right, current.x),
                       besidePlant(height, client.top, client.bottom, p.top, p.bottom, current.y)};
}
