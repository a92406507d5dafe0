#pragma once
// One picture of the Earth as a 24-bit BMP file, composed pixel by pixel from
// the day, urban and cloud maps, which are mapped into memory (their pages
// stay the system's shared file cache) or else read through small file
// windows; the picture is held one band of rows at a time, never whole.

#include <array>
#include <atomic>
#include <cstdint>

#include "globe/engine/view_settings.h"
#include "globe/render/render_context.h"

enum FrameResult : int {
    FRAME_OK = 0,
    FRAME_DAY_MAP = 43,  // the day map cannot be opened
    FRAME_CREATE = 44,   // the temporary output file cannot be created
    FRAME_HEADER = 45,   // the BMP header cannot be written
    FRAME_REPLACE = 47,  // the finished picture can neither be renamed nor copied over the target
};

// The raised-cosine ramp from night to day: entry i = (sin(-pi/2 + i pi/256) + 1)/2.
using EaseTable = std::array<double, 257>;
void buildEaseTable(EaseTable& table);

// Renders the record (completed by prepareRenderRecord) from the maps of the
// context's map folder (mapFolderOf) into `targetPath` through "<targetPath>.tmp",
// which replaces the target only when the frame is complete and was not
// aborted. The context's threads compose the rows together, each reading
// the abort flag after every pixel; the pixels are those of one thread. The
// desktop size scales the city labels of small pictures (0: the record's
// output size). 0, an aborted frame included, or a FrameResult, a smoothing
// code (6..11) or a label code.
int renderFrame(const RenderContext& context, const char* targetPath, const ViewSettings& record,
                const std::atomic<std::int32_t>* abortFlag, std::int32_t desktopWidth = 0,
                std::int32_t desktopHeight = 0);

// "<path>.tmp", where a frame is written before it replaces its target.
void temporaryFramePath(const char* targetPath, char* destination, int destinationSize);

// How far the random-cloud texture has drifted east at a time, in map
// columns of a map `mapWidth` wide: once around the globe every 2,400,000 s.
std::int32_t cloudDrift(std::int64_t secondsSince1970, std::int32_t mapWidth);
