/*
 * Brings a ViewSettings record into the ranges below, in place. checkViewRecord first refuses a
 * record with an unknown layout or a map name that isn't plain, before anything is written. It
 * then passes the fields through one Clamp, whose changed flag picks the result. Order matters
 * where one repair relies on another: area edges are made finite before they are compared, and the
 * path count is limited before it bounds the loop.
 */
#include "globe/engine/view_record_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "globe/engine/map_file.h"

namespace {

constexpr double kTurn = 2 * std::numbers::pi;
constexpr double kLowestZoom = 0.01;
constexpr double kHighestZoom = 2.0;
constexpr std::int32_t kLongestTransition = 1440;
constexpr std::int32_t kLongestInterval = 1000;
constexpr std::int32_t kMinutesPerDay = 1440;

// Notes whether a field had to change, so that the caller learns it.
struct Clamp {
    bool changed = false;

    void real(double& value, double low, double high, double fallback) {
        // The finite test comes first because std::clamp would hand a NaN straight back. Infinity
        // takes the fallback too, not the nearer limit.
        double fixed = std::isfinite(value) ? std::clamp(value, low, high) : fallback;
        note(value, fixed);
    }
    // An angle keeps its meaning modulo a whole turn.
    void angle(double& value) {
        // fmod keeps the sign, so the result lies strictly between minus and plus one turn: -6.5
        // pi becomes -0.5 pi.
        double fixed = std::isfinite(value) ? std::fmod(value, kTurn) : 0.0;
        note(value, fixed);
    }
    template <typename Integer>
    void integer(Integer& value, std::int64_t low, std::int64_t high) {
        // Comparing in 64 bits keeps the limits from wrapping in a small type. The limits must
        // leave a result that fits Integer, or the cast would change it.
        auto fixed = static_cast<Integer>(std::clamp<std::int64_t>(value, low, high));
        note(value, fixed);
    }
    void flag(std::uint8_t& value) { integer(value, 0, 1); }

    template <typename T>
    void note(T& value, T fixed) {
        // Compared bit for bit: a NaN never equals itself.
        if (!(value == fixed) || std::signbit(static_cast<double>(value)) != std::signbit(static_cast<double>(fixed)))
            changed = true;
        value = fixed;
    }
};

}  // namespace

int checkViewRecord(ViewSettings& record) {
    // The size of the name's buffer goes along because the text may lack its NUL.
    if (!hasKnownLayout(record) || !isPlainMapName(record.mapName, sizeof record.mapName)) return VIEW_RECORD_REFUSED;

    Clamp c;
    c.real(record.areaLeft, 0.0, 1.0, 0.0);
    c.real(record.areaTop, 0.0, 1.0, 0.0);
    c.real(record.areaRight, 0.0, 1.0, 1.0);
    c.real(record.areaBottom, 0.0, 1.0, 1.0);
    // An empty or reversed area shows nothing sensible: the whole output.
    if (!(record.areaLeft < record.areaRight)) {
        // Both edges are reset, since either could be the wrong one. Equal edges land here too:
        // 1.5 and 2 are both clamped to 1.
        c.note(record.areaLeft, 0.0);
        c.note(record.areaRight, 1.0);
    }
    if (!(record.areaTop < record.areaBottom)) {
        c.note(record.areaTop, 0.0);
        c.note(record.areaBottom, 1.0);
    }
    c.real(record.viewpointX, 0.0, 1.0, 0.5);
    c.real(record.viewpointY, 0.0, 1.0, 0.5);
    // A NaN zoom falls back to the lowest value here, but to 1.0 in a camera path point.
    c.real(record.zoom, kLowestZoom, kHighestZoom, kLowestZoom);
    c.flag(record.randomPosition);
    c.flag(record.randomSize);
    c.integer(record.projection, PROJECTION_GLOBE, PROJECTION_MAP);
    c.integer(record.viewMode, VIEW_SELECTED_AREA, VIEW_RANDOM_CAMERA);
    c.angle(record.sunLatitudeOffset);
    c.angle(record.sunLongitudeOffset);
    c.flag(record.keepViewpointOnScreen);
    // Must come before the loop: a count of 255 would otherwise index past the array. Points
    // beyond the count are left as they are.
    c.integer(record.pathPointCount, 0, kCameraPathCapacity);
    for (int i = 0; i < record.pathPointCount; ++i) {
        CameraPathPoint& point = record.cameraPath[i];
        c.angle(point.latitude);
        c.angle(point.longitude);
        c.real(point.zoom, kLowestZoom, kHighestZoom, 1.0);
        c.integer(point.minutes, 0, kMinutesPerDay);
    }
    c.flag(record.active);
    c.integer(record.interval, 1, kLongestInterval);
    c.flag(record.dayView);
    c.integer(record.urbanAreas, 0, 100);
    c.integer(record.sunlightEffect, 0, 100);
    c.integer(record.dayBrightness, -100, 100);
    c.integer(record.dayContrast, -100, 100);
    c.integer(record.dayColour, -100, 100);
    c.flag(record.nightView);
    c.integer(record.nightLights, 0, 100);
    c.integer(record.colorization, 0, 100);
    c.integer(record.nightBrightness, -100, 100);
    c.integer(record.nightContrast, -100, 100);
    c.integer(record.nightSaturation, -100, 100);
    c.integer(record.transitionAtEquator, 0, kLongestTransition);
    c.integer(record.transitionAtPoles, 0, kLongestTransition);
    c.flag(record.clouds);
    c.integer(record.cloudDensity, -100, 100);
    c.integer(record.cloudOpacity, 0, 100);
    c.flag(record.cities);
    c.integer(record.cityTextSize, 4, 40);
    c.integer(record.cityBoxOpacity, 0, 100);
    // The flags combine as bits, so the upper limit is both set at once.
    c.integer(record.cityLabelContent, 0, CITY_LABEL_NAME | CITY_LABEL_TIME);
    c.flag(record.cityTextBold);
    // Only the count is limited; the list's entries aren't examined here.
    c.integer(record.cityCount, 0, kCityListCapacity);
    c.flag(record.background);
    c.integer(record.starBrightness, 0, 100);
    c.integer(record.starDensity, 0, 100);
    c.flag(record.antiAliasing);
    c.integer(record.smoothness, 1, 100);
    return c.changed ? VIEW_RECORD_CLAMPED : VIEW_RECORD_OK;
}
