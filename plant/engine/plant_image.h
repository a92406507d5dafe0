#pragma once
// The ".PIM" file beside a plant file: the last drawn colour picture, so a
// restarted server shows the plant at once instead of an empty rectangle.
// Layout: uint32 offset of the pixels, a BITMAPINFOHEADER, the palette for
// fewer than 16 bits per pixel, then the rows bottom first.

#include <cstdint>
#include <string>
#include <vector>

#include "plant/engine/plant_file.h"
#include "plant/engine/plant_render.h"

enum PlantImageResult : int { PIM_OK = 0, PIM_CANNOT_CREATE = 1, PIM_WRITE_FAILED = 2, PIM_NO_IMAGE_PATH = 3 };

// The plant file's name with ".PLT" (in any case) replaced by ".PIM"; empty
// when the name does not end in ".PLT".
std::string plantImagePath(const std::string& plantFileName);

// The file's bytes for a 24-bit picture. The image size field holds
// height x 24 x ((width + 7) / 8), and that many pixel bytes follow (the rows,
// then zeros).
std::vector<std::uint8_t> plantImageBytes(const Picture& picture);

// Decodes an image file's bytes (1, 4, 8, 16, 24 or 32 bits per pixel,
// uncompressed, rows in either order). False for anything malformed.
bool decodePlantImage(const std::uint8_t* bytes, std::size_t size, Picture& picture);

// Writes the colour picture as the plant's image file; a failed write leaves
// no file behind.
int savePlantImage(const Plant& plant, const Picture& picture);

// With PF_HAS_IMAGE set, stretches the stored picture over the whole colour
// picture and rebuilds the mask; a missing or malformed file changes nothing.
void loadPlantImage(const Plant& plant, PlantPictures& pictures);
