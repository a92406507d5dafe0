#pragma once
// Where the picture goes in a window: 1:1 and centred full screen (black
// around it, cut where it is larger), scaled to fit in a preview.

#include <cstdint>

struct PictureRect {
    std::int32_t x, y, width, height;
};

// Centred at its own size; x or y is negative where the picture is larger.
PictureRect centredPicture(std::int32_t areaWidth, std::int32_t areaHeight, std::int32_t pictureWidth,
                           std::int32_t pictureHeight);

// As large as fits with its proportions kept, centred; at least 1 × 1.
PictureRect fittedPicture(std::int32_t areaWidth, std::int32_t areaHeight, std::int32_t pictureWidth,
                          std::int32_t pictureHeight);
