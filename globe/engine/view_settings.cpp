/*
 * Builds the starting view records, tells whether a stored record has the known layout, and ties
 * registry names to option fields. Each built-in record takes a shared base by value, then sets
 * its projection, view mode and layers on that copy.
 */
#include "globe/engine/view_settings.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// What all three built-in records share; each differs in a few layer settings.
ViewSettings commonDefaults() {
    ViewSettings s;
    // Clears the reserved bytes too, and leaves fields not set below at 0, so cities and
    // anti-aliasing start off.
    std::memset(&s, 0, sizeof s);
    s.version = kViewSettingsVersion;
    std::strcpy(s.mapName, "Photographic (10 km)");
    s.areaLeft = 0.0;
    s.areaTop = 0.0;
    s.areaRight = 1.0;
    s.areaBottom = 1.0;
    s.viewpointX = 0.5;
    s.viewpointY = 0.5;
    // setupFlatMap raises this to the fitting scale: a 4000x2000 map on 1920x1080 gets min(0.48,
    // 0.54) = 0.48.
    s.zoom = 0.01;
    s.active = 1;
    s.interval = 10;
    s.dayView = 1;
    s.colorization = 75;
    s.nightColour = makeColourRef(50, 70, 120);
    s.nightBrightness = -40;
    s.nightContrast = -30;
    s.nightSaturation = -20;
    s.transitionAtEquator = 90;
    s.transitionAtPoles = 120;
    s.cloudOpacity = 100;
    s.cityTextColour = makeColourRef(0, 0, 0);
    s.cityBoxColour = makeColourRef(255, 255, 225);
    s.cityTextSize = 12;
    s.cityBoxOpacity = 70;
    s.cityLabelContent = CITY_LABEL_NAME;
    s.backgroundColour = makeColourRef(0, 0, 0);
    s.starBrightness = 50;
    s.starDensity = 50;
    s.smoothness = 30;
    return s;
}

// One percentage sets both urban areas and sunlight effect.
ViewSettings withLayers(ViewSettings s, std::uint8_t projection, std::uint8_t viewMode, double sunLongitudeOffset,
                        std::uint8_t urbanAndSunlight, bool night, bool clouds, bool stars) {
    s.projection = projection;
    s.viewMode = viewMode;
    s.sunLongitudeOffset = sunLongitudeOffset;
    s.urbanAreas = urbanAndSunlight;
    s.sunlightEffect = urbanAndSunlight;
    s.nightView = night ? 1 : 0;
    s.nightLights = night ? 50 : 0;
    s.clouds = clouds ? 1 : 0;
    s.background = stars ? 1 : 0;
    return s;
}

}  // namespace

bool hasKnownLayout(const ViewSettings& settings) {
    float version = settings.version;
    // Truncation accepts 2.0 up to but not including 3.0: 2.7 passes, 1.9 fails.
    return std::isfinite(version) && std::trunc(version) == 2.0f;
}

ViewSettings defaultOutputSettings(OutputIndex output) {
    // The quarter-turn offset from the Sun puts the day/night line near the middle of the globe.
    if (output == OUTPUT_SCREENSAVER)
        return withLayers(commonDefaults(), PROJECTION_GLOBE, VIEW_FROM_SUN, std::numbers::pi / 2, 50, true, true,
                          true);
    return withLayers(commonDefaults(), PROJECTION_MAP, VIEW_SELECTED_AREA, 0.0, 50, true, true, false);
}

ViewSettings defaultMapPreviewSettings() {
    // Day view without night view makes shadeEarthPixel use full day everywhere.
    return withLayers(commonDefaults(), PROJECTION_MAP, VIEW_SELECTED_AREA, 0.0, 0, false, false, false);
}

// A new option needs the count raised here and in the header.
const ProgramOptionField kProgramOptionFields[7] = {
    {"UseIdle", &ProgramOptions::useIdle},       {"TimeBias", &ProgramOptions::timeBias},
    {"TransMove", &ProgramOptions::transMove},   {"ShowOld", &ProgramOptions::showOld},
    {"TrayIcon", &ProgramOptions::trayIcon},     {"MultiMon", &ProgramOptions::multiMon},
    {"CloudsMode", &ProgramOptions::cloudsMode},
};
