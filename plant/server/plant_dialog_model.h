#pragma once
// What the plant dialog edits and shows, without windows: the working copies
// of the plant's care values, loaded from the worker's snapshot and handed
// back to the worker as a care request on OK; the texts and sizes the pages
// show. The dialog's pages are thin shells over these.

#include <cstdint>
#include <string>

#include "plant/engine/plant_file.h"
#include "plant/engine/raster.h"
#include "plant/server/plant_care.h"

// MSG_PLANT_UPDATE's wParam to the main window: the plant goes to its
// default size and position, or is drawn anew with the banner.
inline constexpr int kChangeDefaultPlacement = 1;
inline constexpr int kChangeBrightness = 2;
inline constexpr int kChangeColours = 3;

inline constexpr int kMinBrightnessPercent = 80;
inline constexpr int kMaxBrightnessPercent = 120;
inline constexpr int kDefaultBrightnessPercent = 100;

// Each press of "Water" or "Fertilize", and each repeat while held.
inline constexpr double kCareStep = 0.01;

struct WorkingCopies {
    double water = 0.0;
    double fertilizer = 0.0;
    // The header's values at the last synchronisation: what the worker has
    // consumed since is taken off the working values too.
    double syncedWater = 0.0;
    double syncedFertilizer = 0.0;
    double light = 0.0;
    double temperature = 0.0;
    bool growWhileOff = false;
    bool automaticCare = false;
    int brightnessPercent = kDefaultBrightnessPercent;
    ColourKey potColour{};
    ColourKey saucerColour{};
    ScreenRect rectAtOpening{};
    int changeLevel = 0;
    // Loaded from an OK the worker had not taken yet: its serial and what it
    // added, which the plant's values carry once the worker has taken it.
    std::uint64_t awaitedCareSerial = 0;
    double awaitedWaterAdded = 0.0;
    double awaitedFertilizerAdded = 0.0;
};

WorkingCopies loadWorkingCopies(const PlantSnapshot& plant, const ScreenRect& rectAtOpening);
// The values of an OK the worker has not taken yet, as the dialog shows them
// when it opens again.
WorkingCopies loadWorkingCopies(const CareRequest& pending, const ScreenRect& rectAtOpening);

// The worker's consumption since the last call shows in the working water
// and fertilizer, so that OK does not undo it; an awaited OK the worker has
// taken meanwhile is not counted twice.
void synchronise(WorkingCopies& working, const PlantSnapshot& plant);

// One press of "Water" or "Fertilize": kCareStep more, at most 1.
double addCare(double value);

// "Set Default" for the colours: each colour that differs from its default
// becomes it (changeLevel kChangeColours). The brightness field's text goes
// to "100" in the dialog, which stores it when the page closes.
void setDefaultColours(WorkingCopies& working, const PlantSnapshot& plant);

// The change level OK brings for the main window: 0 when nothing drawn changed.
int careChangeLevel(const WorkingCopies& working, const PlantSnapshot& plant);
// OK: what the worker stores into the plant.
CareRequest careRequest(const WorkingCopies& working);

// trunc((brightness + 1) x 100), in the range an int holds.
int brightnessPercent(double brightness);
// The brightness field's first four characters as a decimal number (the old
// percent when they are none), then 100 when outside 80 .. 120.
int brightnessPercentFromText(const char* text, int oldPercent);

// "1 year, 1 month", "25 days, 3 hours", "1 hour": the largest two units.
std::string plantAgeText(std::uint32_t ageSteps, std::uint32_t stepSeconds);
// "87 %", "Dead", or "Unknown" for a negative health.
std::string healthText(double health);
// The health bar: its filled percent (0 .. 100) and colour.
int healthPercent(double health);
Rgb healthBarColour(int percent);
// "20 °C", or "68 °F" when tempUnit is not 0; in the Windows code page.
std::string temperatureText(double celsius, std::uint32_t tempUnit);
// The light swatch's grey: trunc(fourth root of light x 255).
std::uint8_t lightSwatchGrey(double light);
// The filled part of a level bar of this width.
std::int32_t barFillWidth(std::int32_t width, double value);

// Where the plant dialog opens: beside the plant `p`, inside `client` (the
// target window's client area, in the same coordinates as p), for a dialog
// of size (width, height) that stands at `current` now. Returns the top-left.
struct DialogPoint {
    std::int32_t x;
    std::int32_t y;
};
DialogPoint plantDialogPosition(std::int32_t width, std::int32_t height, const ScreenRect& client, const ScreenRect& p,
                                DialogPoint current);
