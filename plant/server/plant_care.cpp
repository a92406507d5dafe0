/*
 * Carries values between the plant's header and the two structures exchanged with the windows. A
 * care request is merged into the header rather than copied over it, while a snapshot is a plain
 * copy with its own strings.
 */
#include "plant/server/plant_care.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// The bounded text of a fixed-size header field.
template <std::size_t N>
std::string fieldText(const char (&field)[N]) {
    // Stops at the array's end, so a field filled to its last byte without a terminator is not
    // read past.
    std::size_t length = 0;
    while (length < N && field[length] != '\0') ++length;
    return std::string(field, length);
}

}  // namespace

double careLevel(double value) {
    // NaN is tested first because std::clamp would hand it back unchanged.
    return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
}

void applyCareRequest(const CareRequest& care, PlantHeader& header) {
    // The bracket is what the plant has consumed since the synchronisation. With 0.9 asked, 0.5
    // synchronised and 0.4 left now, 0.1 was consumed and 0.8 is stored.
    header.water = careLevel(care.water - (care.syncedWater - header.water));
    header.fertilizer = careLevel(care.fertilizer - (care.syncedFertilizer - header.fertilizer));
    header.light = care.light;
    header.temperature = care.temperature;
    header.flags = (header.flags & ~(PF_GROW_WHILE_OFF | PF_ACS)) | (care.growWhileOff ? PF_GROW_WHILE_OFF : 0) |
                   (care.automaticCare ? PF_ACS : 0);
    // Must follow the assignments above, because the ideal values replace the user's.
    if (care.automaticCare) {
        header.water = header.idealWater;
        header.fertilizer = header.idealFertilizer;
        header.temperature = header.idealTemperature;
        header.light = header.idealLight;
    }
    header.brightness = care.brightness;
    header.potColour = care.potColour;
    header.saucerColour = care.saucerColour;
}

PlantSnapshot takePlantSnapshot(const PlantHeader& header, double health, std::uint64_t appliedCareSerial) {
    PlantSnapshot s;
    s.water = header.water;
    s.fertilizer = header.fertilizer;
    s.light = header.light;
    s.temperature = header.temperature;
    s.brightness = header.brightness;
    s.flags = header.flags;
    s.ageSteps = header.ageSteps;
    s.stepSeconds = header.stepSeconds;
    s.health = health;
    s.appliedCareSerial = appliedCareSerial;
    s.potColour = header.potColour;
    s.saucerColour = header.saucerColour;
    s.defaultPotColour = header.defaultPotColour;
    s.defaultSaucerColour = header.defaultSaucerColour;
    s.sizeLimits = sizeLimitsOf(header);
    s.plantName = fieldText(header.plantName);
    s.careTips = fieldText(header.careTips);
    s.potColourLabel = fieldText(header.potColourLabel);
    s.saucerColourLabel = fieldText(header.saucerColourLabel);
    return s;
}
