#pragma once
// Anti-aliasing of a finished picture: a five-point kernel whose centre
// weight follows the smoothness setting, rewriting the BMP in place from a
// scratch copy in the temporary folder.

#include <atomic>
#include <cstdint>

#include "globe/engine/buffered_file.h"
#include "globe/render/render_progress.h"

enum SmoothResult : int {
    SMOOTH_OK = 0,
    SMOOTH_COPY = 6,  // the image cannot be copied to the scratch file
    SMOOTH_SCRATCH_OPEN = 7,
    SMOOTH_IMAGE_OPEN = 8,  // the image cannot be opened for writing
    SMOOTH_HEADERS = 9,     // the BMP headers cannot be read (or describe no picture we write)
    SMOOTH_READ = 10,
    SMOOTH_WRITE = 11,
};
inline constexpr int kPixelReadFailed = 46;

// Smoothness s 1..100 (0: nothing to do; values outside are held to 1..100).
// Reports the second half of a frame's progress to `progress` (nullptr:
// nowhere); an abort leaves the file partly smoothed and returns 0.
int smoothImage(const char* path, int smoothness, const ProgressSink* progress,
                const std::atomic<std::int32_t>* abortFlag);

// The pixel (x, y) of stored row y, with both held inside the picture; 0 or 46.
int readClampedPixel(BufferedFile& file, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     std::uint8_t* destination);

// The scratch file smoothing passes use: "OCAAIMAG.TMP" in the temporary
// folder for the first pass, and a name of its own for each pass that runs
// at the same time ("OCAAIMG1.TMP" ...). Exposed for the tests.
const char* scratchFileName(int slot);
