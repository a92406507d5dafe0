#pragma once
// Renders the cloud map of one day-map resolution from the full cloud map
// "Clouds (0 km).map": every source pixel becomes a handful of soft round
// particles whose number, size and opacity follow its density and its
// neighbours, so that enlarged clouds look like clouds, not like blocks.

#include <cstddef>
#include <cstdint>
#include <string>

#include "globe/engine/buffered_file.h"

struct CloudParticle {
    float dx, dy;   // centre offset from the cell's origin, output pixels
    float radius;   // output pixels; 0 ends a cell's list
    float density;  // opacity 0..1
};
static_assert(sizeof(CloudParticle) == 16);
static_assert(offsetof(CloudParticle, dx) == 0);
static_assert(offsetof(CloudParticle, dy) == 4);
static_assert(offsetof(CloudParticle, radius) == 8);
static_assert(offsetof(CloudParticle, density) == 12);

inline constexpr int kParticlesPerCell = 27;  // at most 26 particles and the end mark

enum GenerateResult : int {
    GENERATE_OK = 0,
    GENERATE_TEMP_OPEN = 7,  // also for a resolution that is not a positive number, or a size no map can have
    GENERATE_ROW_READ = 8,   // buildParticleRow only
    GENERATE_TRAILER_WRITE = 9,
    GENERATE_SOURCE_OPEN = 12,
    GENERATE_SOURCE_TRAILER = 13,  // also a trailer with a width or height below 1
    GENERATE_NO_MEMORY = 14,
};

// The size of a cloud map: that of the day maps it serves, which the
// composer reads pixel for pixel alongside it.
struct CloudMapSize {
    std::int32_t width;
    std::int32_t height;
};

// What a day map of resolution N is when its size follows its name
// (43200 km around the Equator): N = 10 gives 4320 x 2160.
CloudMapSize nominalCloudMapSize(int N);

// Writes "Clouds (N km).map" of `size` in the program folder `folder`
// (through a temporary file), reporting through the status line. The clock
// reading `now` (seconds since 1970) moves the shared random cursor first,
// so that maps made at different times differ. A size whose map 32-bit file
// positions cannot address fails as GENERATE_TEMP_OPEN.
int generateCloudMap(const std::string& folder, int N, CloudMapSize size, std::int64_t now);

// The generator's working state, open for the tests of its particle rows.
struct ParticleWindow {
    std::int32_t sourceWidth = 0;    // Ws
    double scale = 0;                // output pixels per source pixel
    CloudParticle* cells = nullptr;  // 3 slots x Ws cells x kParticlesPerCell
    std::uint8_t* row = nullptr;     // Ws + 2 bytes: the row with a wrapped pixel at each end
    BufferedFile* source = nullptr;

    CloudParticle* cell(int slot, std::int32_t column) const {
        return cells + (static_cast<std::size_t>(slot) * sourceWidth + column) * kParticlesPerCell;
    }
};

// Fills one slot from source row r; 0, or 8 when the row cannot be read (the
// slot then keeps what it held).
int buildParticleRow(ParticleWindow& window, int slot, std::int32_t r);
