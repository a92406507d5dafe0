#pragma once
// Drawing the plant: every node's mesh as flat-shaded polygons painted back
// to front into a colour picture the size of the plant, and the mask the
// desktop needs to show it without a rectangle around it.

#include <cstdint>

#include "plant/engine/plant_file.h"
#include "plant/engine/raster.h"

// A colour picture, its mask and where they stand on the screen.
struct PlantPictures {
    Picture picture;
    Mask mask;
    ScreenRect rect{0, 0, 0, 0};
};

struct RenderScreen {
    std::int32_t width;
    std::int32_t height;
    // screen height x unitHeight
    double unitPixels;
};

enum RenderResult : int {
    RENDER_DONE = 0,
    // A newer request arrived; nothing was made.
    RENDER_STOPPED = 1,
    RENDER_NO_MEMORY = 2,
    // No node has a shape (or all shapes are a single point): the old picture stays.
    RENDER_NOTHING_TO_DRAW = 3,
    // The scale limits led to a picture more than four screens wide or high.
    RENDER_TOO_LARGE = 4,
};

// Asked before every node; true abandons the drawing.
using RenderStopCheck = bool (*)(void* context);

// What a finished drawing contained, for tools and benchmarks.
struct RenderStats {
    std::uint32_t nodes;
    std::uint32_t faces;
};

// Draws the plant into `drawing` (new pictures and rectangle) and stores the
// limited plantScale in the header. On any result but RENDER_DONE `drawing`
// is left empty and the header's scale unchanged. The server then shows the
// drawing with replacePictures when drawing is allowed.
int renderPlant(Plant& plant, const RenderScreen& screen, PlantPictures& drawing, RenderStopCheck stop = nullptr,
                void* stopContext = nullptr, RenderStats* stats = nullptr);

// Puts a finished drawing in place of the shown pictures (which `drawing`
// receives, to be released by the caller outside any lock) and returns the
// screen area to repaint: the union of the old and new rectangles.
ScreenRect replacePictures(PlantPictures& shown, PlantPictures& drawing);

// The start-up pictures: a black colour picture and a white mask of rect's
// size, then the plant's stored image stretched over them (loadPlantImage).
bool initPictures(PlantPictures& pictures, const ScreenRect& rect, const Plant& plant);

// Shows the "Drawing Plant..." banner centred on the colour picture, first
// enlarging picture and rectangle around their centre when they are smaller
// than the banner, and rebuilds the mask.
bool showDrawingBanner(PlantPictures& pictures);

// Stretches the colour picture to the size of r and rebuilds the mask; the
// rectangle is the caller's. False (pictures unchanged) without memory.
bool rescalePictures(PlantPictures& pictures, const ScreenRect& r);

// The banner: 112 x 32, grey, with dark lettering.
inline constexpr std::int32_t kBannerWidth = 112;
inline constexpr std::int32_t kBannerHeight = 32;
void drawBanner(Picture& banner);
