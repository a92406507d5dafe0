#pragma once
// Completes a working record before a frame is composed: the view centre
// (globe), the part of the map shown (flat map), the output pixels the Earth
// covers and the clip rectangle.

#include <cstdint>

#include "globe/engine/projection.h"
#include "globe/engine/view_settings.h"

// A point spread evenly over the sphere, drawn from the C library generator
// seeded with the product of two readings of the clock (32 bits, wrapping), so
// that calls within one second agree, on both targets.
MapAngles randomViewpoint();
MapAngles randomViewpoint(std::uint32_t firstClockReading, std::uint32_t secondClockReading);

// Needs the record's map size, output size and render time. Stores the view
// centre (globe), the zoom (camera path, or a flat map that would not fill its
// area), the map, screen and clip rectangles.
void setupView(ViewSettings& settings);
