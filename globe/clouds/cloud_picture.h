#pragma once
// The two kinds of cloud picture the program takes, told apart by their
// content: the satellite composite (a palette GIF in the Mollweide
// projection with a grey legend bar) and a plain longitude/latitude picture
// twice as wide as high (JPEG, PNG or GIF) whose brightness is the cloud.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "globe/clouds/cloud_transform.h"
#include "platform/image_codec.h"

enum CloudPictureKind : int {
    CLOUD_PICTURE_MOLLWEIDE = 1,
    CLOUD_PICTURE_EQUIRECTANGULAR = 2,
};

// A plain picture is taken from this width up; a 2:1 picture may be off by
// this share of its width (a 360 x 181 grid holds both poles).
inline constexpr std::int32_t kMinEquirectangularWidth = 64;
inline constexpr std::int32_t kEquirectangularSlackPercent = 2;
// A plain picture's brightness below this is clear sky.
inline constexpr int kClearSkyBrightness = 40;

struct CloudPicture {
    int kind = 0;
    platform::IndexedImage composite;  // CLOUD_PICTURE_MOLLWEIDE
    CompositeLayout layout{};          // CLOUD_PICTURE_MOLLWEIDE
    platform::Image brightness;        // CLOUD_PICTURE_EQUIRECTANGULAR: one grey byte per pixel
};

// Decodes bytes as either kind, within kMaxCompositeSide both ways. 0, or
// TRANSFORM_BAD_IMAGE for anything else; a GIF that is neither a 2:1
// picture nor a readable composite gives the composite's own failure.
int readCloudPicture(const void* bytes, std::size_t size, CloudPicture* picture);
int readCloudPictureFile(const char* path, CloudPicture* picture);

// The cloud map an equirectangular picture gives: its width (made even),
// half as high.
void equirectangularMapSize(const platform::Image& brightness, std::int32_t* W, std::int32_t* H);
// Row j of that map: W densities, the picture's brightness scaled onto the
// map (0 below kClearSkyBrightness, else 64..255).
void scaleEquirectangularRow(const platform::Image& brightness, std::int32_t W, std::int32_t H, std::int32_t j,
                             std::uint8_t* row);
