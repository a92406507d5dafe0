#pragma once
// Between the plant's worker, which owns the plant while it runs, and the
// windows that show it: what the user asks of the plant (CareRequest, taken
// by the worker at the start of a pass) and what the windows show of it
// (PlantSnapshot, a copy the worker publishes after every save). Neither
// side touches the other's data.

#include <cstdint>
#include <string>

#include "plant/engine/plant_file.h"
#include "plant/server/server_geometry.h"

// The plant dialog's values on OK.
struct CareRequest {
    double water = 0.0;
    double fertilizer = 0.0;
    // The plant's water and fertilizer the user's values were last set
    // against: what the plant has consumed since comes off the user's values,
    // so that OK does not undo it.
    double syncedWater = 0.0;
    double syncedFertilizer = 0.0;
    double light = 0.0;
    double temperature = 0.0;
    bool growWhileOff = false;
    bool automaticCare = false;
    double brightness = 0.0;
    ColourKey potColour{};
    ColourKey saucerColour{};
    // Given by the worker when it receives the request, counting from 1.
    std::uint64_t serial = 0;
};

// The request into the header: the consumption since its synchronisation
// taken off, water and fertilizer kept within 0 .. 1, the Automatic Care
// System's ideal values when it is on; other flags unchanged.
void applyCareRequest(const CareRequest& care, PlantHeader& header);

// Water and fertilizer as the dialog keeps them: within 0 .. 1, and 0 for
// values from a damaged file that are no numbers.
double careLevel(double value);

// What the windows show of the plant, as it was after the worker's last save.
struct PlantSnapshot {
    double water = 0.0;
    double fertilizer = 0.0;
    double light = 0.0;
    double temperature = 0.0;
    double brightness = 0.0;
    std::uint32_t flags = 0;
    std::uint32_t ageSteps = 0;
    std::uint32_t stepSeconds = 0;
    // plantHealth after the last pass; negative before the first.
    double health = -1.0;
    // The serial of the last care request in these values; 0 for none.
    std::uint64_t appliedCareSerial = 0;
    ColourKey potColour{};
    ColourKey saucerColour{};
    ColourKey defaultPotColour{};
    ColourKey defaultSaucerColour{};
    PlantSizeLimits sizeLimits;
    std::string plantName;
    std::string careTips;
    std::string potColourLabel;
    std::string saucerColourLabel;
};

PlantSnapshot takePlantSnapshot(const PlantHeader& header, double health, std::uint64_t appliedCareSerial = 0);
