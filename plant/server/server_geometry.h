#pragma once
// Where the plant stands on the screen, as the server works it out: its
// first rectangle, what a move or a resize does to its scale and anchor, the
// default size and position, the size limits the library asks for, and the
// screen modes it is drawn in. Screen coordinates in pixels throughout.

#include <cstdint>

#include "plant/engine/plant_file.h"
#include "plant/engine/plant_render.h"
#include "plant/engine/raster.h"

struct DisplayMode {
    std::int32_t bitsPerPixel = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const DisplayMode&) const = default;
};

// "FollowScreen" non-zero: the plant is drawn in every mode; zero: only in
// the mode the server started in.
bool drawingAllowed(bool followScreen, const DisplayMode& startMode, const DisplayMode& current);

// The user's zoom and the model origin's place as fractions of the screen,
// as the header keeps them.
struct PlantPlacement {
    double scale;
    double anchorX;
    double anchorY;
};

// The placement from the file, with values no drawing could use (not
// numbers, a scale of 0 or below) replaced: scale 1, the anchor in the middle.
PlantPlacement usablePlacement(const PlantPlacement& stored);

// The rectangle the file stores (fractions of the screen) in pixels. One
// without area or larger than four screens (a damaged file) gives an empty
// rectangle at the anchor instead: the banner grows around it until the
// first drawing replaces it.
ScreenRect startRect(const PlantHeader& header, std::int32_t width, std::int32_t height);

// Adopting the edit rectangle: the scale grows by the ratio of the heights
// and the model origin keeps its place inside the rectangle.
PlantPlacement placementAfterRectChange(const PlantPlacement& placement, const ScreenRect& old, const ScreenRect& edit,
                                        std::int32_t width, std::int32_t height);

// Default size and position: the rectangle the plant has at scale 1, in the
// middle of the screen.
ScreenRect defaultPlacementRect(const ScreenRect& rect, double scale, std::int32_t width, std::int32_t height);

// The smallest and largest drawing as fractions of the screen, as the
// header keeps them.
struct PlantSizeLimits {
    double minWidth = 0.0;
    double maxWidth = 0.0;
    double minHeight = 0.0;
    double maxHeight = 0.0;
};
PlantSizeLimits sizeLimitsOf(const PlantHeader& header);

// SH_SIZE_LIMIT's answers in pixels: 1 smallest width, 2 largest width,
// 3 smallest height, 4 largest height; 0 for any other question.
std::int32_t sizeLimit(const PlantSizeLimits& limits, std::int64_t which, std::int32_t width, std::int32_t height);

// Screen coordinates beyond this are no screen's.
inline constexpr std::int32_t kMaxScreenCoordinate = 1 << 20;

// An edit rectangle from the shared block (anybody may write it) is adopted
// only with sides of 1 to kMaxPictureSide pixels on coordinates a screen can have.
bool usableEditRect(const ScreenRect& rect);

// The edit aspect, height / width; 1 for a rectangle without width.
double editAspect(const ScreenRect& rect);

// What the worker draws and saves with, taken from the main thread's view of
// the plant in one step.
struct ViewSnapshot {
    RenderScreen screen;
    PlantPlacement placement;
    ScreenRect rect;
    // The screen the rectangle belongs to: the current one, or the start-up
    // one while the plant is not drawn in the current mode.
    std::int32_t rectScreenWidth;
    std::int32_t rectScreenHeight;
    // Changes whenever the main thread moves, resizes or rescales the plant;
    // a drawing made before that is out of date.
    std::uint64_t serial;
};
