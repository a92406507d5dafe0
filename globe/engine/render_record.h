#pragma once
// The working record of one render: a copy of a view record completed with
// everything a frame needs that is not stored, in the one order in which the
// steps need each other.

#include <cstdint>
#include <functional>
#include <string>

#include "globe/engine/view_settings.h"

// Settles the picture once the map's size is known: its output size (a
// preview of the whole map fits it to the map's shape) or its screen area.
using OutputLayout = std::function<void(ViewSettings& record)>;

// Reads the size of the record's day map from the trailer of its map file in
// `programFolder`, sets the render time to `now` (seconds since 1970, UTC)
// moved by the options' "TimeBias" and "TransMove", lets `layout` (may be
// empty) settle the output, and lays out the view (view centre, zoom, map,
// screen and clip rectangles). False, with the record unchanged, when the
// trailer cannot be read.
bool prepareRenderRecord(ViewSettings& record, const std::string& programFolder, std::int64_t now,
                         const ProgramOptions& options, const OutputLayout& layout = {});
