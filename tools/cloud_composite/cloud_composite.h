#pragma once
// The built-in cloud composite "Clouds.int": a palette picture in the form
// of the satellite composite the program downloads (a Mollweide ellipse of
// cloud greys on a plain background above a grey legend bar whose blocks
// run right to left), drawn from an equirectangular cloud texture with the
// exact inverse of the program's own transformation.

#include <cstdint>

#include "platform/image_codec.h"

// The composite's size: twice the downloaded one (640 x 480) each way.
inline constexpr int kCompositeWidth = 1280;
inline constexpr int kCompositeHeight = 960;

// alpha: the texture's cloud cover, one byte per pixel, rows from the north,
// columns from 180 degrees west. 0 on success, else a TransformResult code
// telling why the drawn picture does not read back as designed.
int drawCloudComposite(const platform::Image& alpha, platform::IndexedImage* composite);
