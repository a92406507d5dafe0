#pragma once
// The picture shown as wallpaper and screen-saver image until the first
// render is done: the product name in grey on black, at the output size.

// Codes of writeStartImage.
enum StartImageResult : int {
    START_IMAGE_DC = 74,
    START_IMAGE_SECTION = 75,
    START_IMAGE_SELECT = 76,
    START_IMAGE_TEXT = 77,
    START_IMAGE_OPEN = 78,
    START_IMAGE_WRITE = 79,
};

// The start image, unless "ShowOld" keeps the previous wallpaper image that
// is still on disk; 0 or the code shown with string 10.
int writeStartImageIfNeeded();
// "Orbiscape" in grey on black at the output size, written to the wallpaper
// image and copied to the screen-saver image; 0 or a StartImageResult.
int writeStartImage();
