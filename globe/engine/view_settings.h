#pragma once
// The record that describes one picture of the Earth completely. It is stored
// byte for byte (registry values "Options0"/"Options1", preset files), so its
// layout is a file format: every field has a fixed offset, checked below.

#include <cstddef>
#include <cstdint>

inline constexpr int kCameraPathCapacity = 20;
inline constexpr int kCityListCapacity = 128;
inline constexpr float kViewSettingsVersion = 2.0f;

// COLORREF: red in the low byte, then green and blue.
using ColourRef = std::uint32_t;
constexpr ColourRef makeColourRef(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<ColourRef>(red) | (static_cast<ColourRef>(green) << 8) | (static_cast<ColourRef>(blue) << 16);
}

// The C library's broken-down time (struct tm), nine 32-bit fields.
struct CalendarTime {
    std::int32_t second;
    std::int32_t minute;
    std::int32_t hour;
    std::int32_t dayOfMonth;
    std::int32_t month;  // 0..11
    std::int32_t yearsSince1900;
    std::int32_t weekday;    // 0 = Sunday
    std::int32_t dayOfYear;  // 0..365
    std::int32_t daylightFlag;
};
static_assert(sizeof(CalendarTime) == 36);

// Inclusive pixel rectangle.
struct PixelRect {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};
static_assert(sizeof(PixelRect) == 16);

struct CameraPathPoint {
    double latitude;   // radians
    double longitude;  // radians
    double zoom;
    // Point 0: minutes after 00:00 of the render day at which the path is
    // there; every later point: length of the leg that ends at it.
    std::int32_t minutes;
    std::uint8_t reserved28[4];
};
static_assert(sizeof(CameraPathPoint) == 32);
static_assert(offsetof(CameraPathPoint, latitude) == 0);
static_assert(offsetof(CameraPathPoint, longitude) == 8);
static_assert(offsetof(CameraPathPoint, zoom) == 16);
static_assert(offsetof(CameraPathPoint, minutes) == 24);
static_assert(offsetof(CameraPathPoint, reserved28) == 28);

enum Projection : std::uint8_t { PROJECTION_GLOBE = 0, PROJECTION_MAP = 1 };
enum ViewMode : std::uint8_t {
    VIEW_SELECTED_AREA = 0,
    VIEW_FROM_SUN = 1,
    VIEW_CAMERA_PATH = 2,
    VIEW_RANDOM_CAMERA = 3,
};
enum CityLabelContent : std::uint8_t { CITY_LABEL_NAME = 1, CITY_LABEL_TIME = 2 };

// Fields marked "runtime" are recomputed by every render into a working copy
// and mean nothing in storage.
struct ViewSettings {
    float version;
    char mapName[64];
    std::int32_t mapWidth;    // runtime
    std::int32_t mapHeight;   // runtime
    CalendarTime renderTime;  // runtime, UTC
    double reserved112;
    double viewLatitude;        // runtime
    double viewLongitude;       // runtime
    std::int32_t outputWidth;   // runtime
    std::int32_t outputHeight;  // runtime
    PixelRect mapRect;          // runtime, flat map only
    PixelRect screenRect;       // runtime
    PixelRect clipRect;         // runtime
    double areaLeft;            // fractions of the output image
    double areaTop;
    double areaRight;
    double areaBottom;
    double viewpointX;  // (longitude + pi) / 2pi
    double viewpointY;  // (pi/2 - latitude) / pi
    double zoom;        // output pixels per map pixel, 0.01..2.0
    std::uint8_t randomPosition;
    std::uint8_t randomSize;
    std::uint8_t projection;  // Projection
    std::uint8_t viewMode;    // ViewMode
    std::uint8_t reserved252[4];
    double sunLatitudeOffset;
    double sunLongitudeOffset;
    std::uint8_t keepViewpointOnScreen;
    std::uint8_t pathPointCount;  // 0..20
    std::uint8_t reserved274[6];
    CameraPathPoint cameraPath[kCameraPathCapacity];
    std::uint8_t active;
    std::uint8_t reserved921[3];
    std::int32_t interval;  // minutes, 1..1000
    std::uint8_t dayView;
    std::uint8_t urbanAreas;      // percent
    std::uint8_t sunlightEffect;  // percent
    std::int8_t dayBrightness;    // -100..100
    std::int8_t dayContrast;
    std::int8_t dayColour;
    std::uint8_t nightView;
    std::uint8_t nightLights;   // percent
    std::uint8_t colorization;  // percent
    std::uint8_t reserved937[3];
    ColourRef nightColour;
    std::int8_t nightBrightness;  // -100..100
    std::int8_t nightContrast;
    std::int8_t nightSaturation;
    std::uint8_t reserved947;
    std::int32_t transitionAtEquator;  // minutes, 0..1440
    std::int32_t transitionAtPoles;    // minutes, 0..1440
    std::uint8_t clouds;
    std::int8_t cloudDensity;   // -100..100
    std::uint8_t cloudOpacity;  // percent
    std::uint8_t cities;
    ColourRef cityTextColour;
    ColourRef cityBoxColour;
    std::uint8_t cityTextSize;      // 4..40
    std::uint8_t cityBoxOpacity;    // percent
    std::uint8_t cityLabelContent;  // CityLabelContent bits
    std::uint8_t cityTextBold;
    std::uint8_t cityCount;  // 0..128
    std::uint8_t reserved973;
    std::uint16_t cityList[kCityListCapacity];
    std::uint8_t background;  // 1 = stars
    std::uint8_t reserved1231;
    ColourRef backgroundColour;
    std::uint8_t starBrightness;  // percent
    std::int8_t starDensity;      // percent; <= 0 means no stars
    std::uint8_t antiAliasing;
    std::int8_t smoothness;  // 1..100
};

static_assert(sizeof(ViewSettings) == 1240);
static_assert(offsetof(ViewSettings, version) == 0);
static_assert(offsetof(ViewSettings, mapName) == 4);
static_assert(offsetof(ViewSettings, mapWidth) == 68);
static_assert(offsetof(ViewSettings, mapHeight) == 72);
static_assert(offsetof(ViewSettings, renderTime) == 76);
static_assert(offsetof(ViewSettings, reserved112) == 112);
static_assert(offsetof(ViewSettings, viewLatitude) == 120);
static_assert(offsetof(ViewSettings, viewLongitude) == 128);
static_assert(offsetof(ViewSettings, outputWidth) == 136);
static_assert(offsetof(ViewSettings, outputHeight) == 140);
static_assert(offsetof(ViewSettings, mapRect) == 144);
static_assert(offsetof(ViewSettings, screenRect) == 160);
static_assert(offsetof(ViewSettings, clipRect) == 176);
static_assert(offsetof(ViewSettings, areaLeft) == 192);
static_assert(offsetof(ViewSettings, areaTop) == 200);
static_assert(offsetof(ViewSettings, areaRight) == 208);
static_assert(offsetof(ViewSettings, areaBottom) == 216);
static_assert(offsetof(ViewSettings, viewpointX) == 224);
static_assert(offsetof(ViewSettings, viewpointY) == 232);
static_assert(offsetof(ViewSettings, zoom) == 240);
static_assert(offsetof(ViewSettings, randomPosition) == 248);
static_assert(offsetof(ViewSettings, randomSize) == 249);
static_assert(offsetof(ViewSettings, projection) == 250);
static_assert(offsetof(ViewSettings, viewMode) == 251);
static_assert(offsetof(ViewSettings, reserved252) == 252);
static_assert(offsetof(ViewSettings, sunLatitudeOffset) == 256);
static_assert(offsetof(ViewSettings, sunLongitudeOffset) == 264);
static_assert(offsetof(ViewSettings, keepViewpointOnScreen) == 272);
static_assert(offsetof(ViewSettings, pathPointCount) == 273);
static_assert(offsetof(ViewSettings, reserved274) == 274);
static_assert(offsetof(ViewSettings, cameraPath) == 280);
static_assert(offsetof(ViewSettings, active) == 920);
static_assert(offsetof(ViewSettings, reserved921) == 921);
static_assert(offsetof(ViewSettings, interval) == 924);
static_assert(offsetof(ViewSettings, dayView) == 928);
static_assert(offsetof(ViewSettings, urbanAreas) == 929);
static_assert(offsetof(ViewSettings, sunlightEffect) == 930);
static_assert(offsetof(ViewSettings, dayBrightness) == 931);
static_assert(offsetof(ViewSettings, dayContrast) == 932);
static_assert(offsetof(ViewSettings, dayColour) == 933);
static_assert(offsetof(ViewSettings, nightView) == 934);
static_assert(offsetof(ViewSettings, nightLights) == 935);
static_assert(offsetof(ViewSettings, colorization) == 936);
static_assert(offsetof(ViewSettings, reserved937) == 937);
static_assert(offsetof(ViewSettings, nightColour) == 940);
static_assert(offsetof(ViewSettings, nightBrightness) == 944);
static_assert(offsetof(ViewSettings, nightContrast) == 945);
static_assert(offsetof(ViewSettings, nightSaturation) == 946);
static_assert(offsetof(ViewSettings, reserved947) == 947);
static_assert(offsetof(ViewSettings, transitionAtEquator) == 948);
static_assert(offsetof(ViewSettings, transitionAtPoles) == 952);
static_assert(offsetof(ViewSettings, clouds) == 956);
static_assert(offsetof(ViewSettings, cloudDensity) == 957);
static_assert(offsetof(ViewSettings, cloudOpacity) == 958);
static_assert(offsetof(ViewSettings, cities) == 959);
static_assert(offsetof(ViewSettings, cityTextColour) == 960);
static_assert(offsetof(ViewSettings, cityBoxColour) == 964);
static_assert(offsetof(ViewSettings, cityTextSize) == 968);
static_assert(offsetof(ViewSettings, cityBoxOpacity) == 969);
static_assert(offsetof(ViewSettings, cityLabelContent) == 970);
static_assert(offsetof(ViewSettings, cityTextBold) == 971);
static_assert(offsetof(ViewSettings, cityCount) == 972);
static_assert(offsetof(ViewSettings, reserved973) == 973);
static_assert(offsetof(ViewSettings, cityList) == 974);
static_assert(offsetof(ViewSettings, background) == 1230);
static_assert(offsetof(ViewSettings, reserved1231) == 1231);
static_assert(offsetof(ViewSettings, backgroundColour) == 1232);
static_assert(offsetof(ViewSettings, starBrightness) == 1236);
static_assert(offsetof(ViewSettings, starDensity) == 1237);
static_assert(offsetof(ViewSettings, antiAliasing) == 1238);
static_assert(offsetof(ViewSettings, smoothness) == 1239);

// True when a stored record's version truncates to 2, the one layout we know.
bool hasKnownLayout(const ViewSettings& settings);

// The two outputs the program keeps a record for.
enum OutputIndex { OUTPUT_WALLPAPER = 0, OUTPUT_SCREENSAVER = 1, OUTPUT_COUNT = 2 };

// The built-in records: one per output, and the start of the map preview.
ViewSettings defaultOutputSettings(OutputIndex output);
ViewSettings defaultMapPreviewSettings();

// Program-wide options, each its own registry value.
struct ProgramOptions {
    std::int32_t useIdle = 1;     // "UseIdle": renders and the cloud worker at idle priority
    std::int32_t timeBias = 0;    // "TimeBias": minutes added to UTC, -1440..1440
    std::int32_t transMove = 0;   // "TransMove": minutes, moves the day/night line
    std::int32_t showOld = 1;     // "ShowOld": keep the previous wallpaper image at start
    std::int32_t trayIcon = 1;    // "TrayIcon"
    std::int32_t multiMon = 0;    // "MultiMon": 1 = images cover the virtual screen
    std::int32_t cloudsMode = 0;  // "CloudsMode": 0 random, 1 automatic, 2 manual download
};

// Registry value names in the order of the fields, with a pointer to each.
struct ProgramOptionField {
    const char* registryName;
    std::int32_t ProgramOptions::*field;
};
extern const ProgramOptionField kProgramOptionFields[7];
