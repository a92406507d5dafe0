/*
 * Computes where a picture goes inside an area, either at its own size or scaled to fit, in whole
 * pixels.
 */
#include "globe/screensaver/picture_fit.h"

#include <algorithm>

PictureRect centredPicture(std::int32_t areaWidth, std::int32_t areaHeight, std::int32_t pictureWidth,
                           std::int32_t pictureHeight) {
    // A picture 2560 wide in an area of 1920 starts at x = -320, which cuts 320 pixels from each
    // side.
    return {(areaWidth - pictureWidth) / 2, (areaHeight - pictureHeight) / 2, pictureWidth, pictureHeight};
}

PictureRect fittedPicture(std::int32_t areaWidth, std::int32_t areaHeight, std::int32_t pictureWidth,
                          std::int32_t pictureHeight) {
    if (areaWidth <= 0 || areaHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return {0, 0, 1, 1};
    // Compare the proportions in 64 bits: which side of the area limits the picture.
    std::int64_t width, height;
    // Cross-multiplied to avoid fractions. For 800 x 600 in 152 x 112, 89600 is below 91200, so
    // the height limits and the width becomes 149.
    if (std::int64_t{pictureWidth} * areaHeight >= std::int64_t{areaWidth} * pictureHeight) {
        width = areaWidth;
        height = std::int64_t{pictureHeight} * areaWidth / pictureWidth;
    } else {
        height = areaHeight;
        width = std::int64_t{pictureWidth} * areaHeight / pictureHeight;
    }
    // A very flat or narrow picture can be scaled down to 0.
    width = std::max<std::int64_t>(width, 1);
    height = std::max<std::int64_t>(height, 1);
    return {static_cast<std::int32_t>((areaWidth - width) / 2), static_cast<std::int32_t>((areaHeight - height) / 2),
            static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}
