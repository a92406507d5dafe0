/*
 * Turns the icon bytes at the start of a loaded plant's header into a system icon of the requested
 * size, or null when they are too few or hold no usable image.
 */
#include "plant/server/plant_window_icon.h"

#include "plant/server/plant_icon.h"

HICON createPlantIcon(const Plant& plant, int size) {
    if (!plant.loaded() || plant.headerSize() < kPlantIconBytes) return nullptr;
    IconImageSpan image{};
    if (!findIconImage(plant.bytes(), kPlantIconBytes, size, &image)) return nullptr;
    // 0x00030000: the icon format version every icon file image has.
    return CreateIconFromResourceEx(const_cast<BYTE*>(plant.bytes() + image.offset), image.size, TRUE, 0x00030000, size,
                                    size, LR_DEFAULTCOLOR);
}
