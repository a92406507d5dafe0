#pragma once
// City labels painted onto a finished 24-bit BMP: a box with the city's name
// and/or local time, tinted into the picture, and a red corner marker whose
// tip sits on the city. The picture is patched in place, never loaded whole.

#include <cstdint>

#include "globe/cities/city_database.h"
#include "globe/engine/view_settings.h"

// Result codes besides 0 and the city lookup codes.
inline constexpr int kOverlayCannotOpen = 80;
inline constexpr int kOverlayBadHeaders = 81;
inline constexpr int kOverlayNoScratch = 82;

// Picture pixel of a longitude and latitude (radians) in a view whose
// geometry (map size, map and screen rectangles, clip rectangle, view centre)
// is set up; y counts from the top. True when the point shows in the picture.
bool projectCityPoint(const ViewSettings& view, double longitude, double latitude, int& x, int& y);

// Labels the view's selected cities of `tables` in the BMP file, with their
// local times at `labelTime` (UTC with "TimeBias"). The desktop size sets
// the scratch bitmap (one fifth of it each way) and the shrink factor of
// previews (desktop height / picture height). 0, the last selected city's
// lookup code, 80 (cannot open), 81 (bad headers) or 82 (no scratch surface).
int drawCityOverlay(const char* bmpPath, const ViewSettings& view, int desktopWidth, int desktopHeight,
                    const CityTableFiles& tables, std::int64_t labelTime);

// Width and height of a picture the overlay can label (24-bit, bottom-up,
// complete); false for anything else.
bool readLabelablePictureSize(const char* bmpPath, int& width, int& height);
