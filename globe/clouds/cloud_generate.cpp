/*
 * Makes a finer cloud map out of a coarse one by replacing each source cell with a random set of
 * soft round puffs and summing those near each output pixel. generateCloudMap checks the request,
 * takes the folder's lock and cleans up; generate does the work between. It keeps three source
 * rows of puffs in a sliding window filled by buildParticleRow. The output goes to a temporary
 * file that takes the final name once complete. The random cursor is shared state, so the order of
 * draws shapes the picture.
 */
#include "globe/clouds/cloud_generate.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "globe/clouds/cloud_transform.h"
#include "globe/clouds/status_line.h"
#include "globe/engine/buffered_file.h"
#include "globe/engine/map_file.h"
#include "globe/engine/program_folder.h"
#include "globe/engine/random_table.h"
#include "platform/file.h"

namespace {
constexpr std::int32_t kOutputKilometres = 43200;
constexpr int kSourceWindow = 128;
constexpr int kOutputWindow = 1024;
constexpr int kSlots = 3;
constexpr std::uint64_t kMaxParticleWindowBytes = std::uint64_t{256} << 20;
// Neighbour cells as (column offset, slot), in the order they are summed.
constexpr int kNeighbours[11][2] = {{-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1},
                                    {-1, 2}, {0, 2}, {1, 2}, {-2, 1}, {2, 1}};

// The remainder of a negative number is negative in C++, so the size is added and the remainder
// taken again: -1 becomes the last index.
std::int32_t cursorIndex() {
    std::int32_t at = randomCursor.load(std::memory_order_relaxed);
    return ((at % kRandomTableSize) + kRandomTableSize) % kRandomTableSize;
}

// The value at the cursor, without drawing it.
double peekRandom() {
    return randomTable[cursorIndex()];
}

std::int32_t wrapColumn(std::int64_t column, std::int32_t width) {
    // Neighbours lie at most two columns outside: no 64-bit division, which
    // a 32-bit build makes a library call, for nearly every one.
    if (column >= 0 && column < width) return static_cast<std::int32_t>(column);
    // Column -1 of a map 1440 wide becomes 1439. Widths of 1, where -2 is more than one map away,
    // go on to the division below.
    if (column < 0 && column >= -static_cast<std::int64_t>(width)) return static_cast<std::int32_t>(column + width);
    std::int64_t m = column % width;
    return static_cast<std::int32_t>(m < 0 ? m + width : m);
}
}  // namespace

// Fills one slot of the window with the puffs of source row r. It returns 8, with the slot's puffs
// left as they were, when the row's position is out of range or the read fails.
int buildParticleRow(ParticleWindow& window, int slot, std::int32_t r) {
    const std::int32_t Ws = window.sourceWidth;
    std::uint8_t* row = window.row;
    const std::int64_t at = static_cast<std::int64_t>(r) * Ws;
    if (r < 0 || at > INT32_MAX || window.source->readAt(static_cast<std::int32_t>(at), row + 1, Ws) != 0) return 8;
    // Copies of the last and first cell at either end give the loop its left and right neighbours
    // around the globe without a test for the edges.
    row[0] = row[Ws];
    row[Ws + 1] = row[1];
    for (std::int32_t i = 0; i < Ws; ++i) {
        const int v = row[i + 1], L = row[i], Rt = row[i + 2];
        const double g = v * 0.00392156862745098;
        const double q0 = peekRandom();
        int h;
        double u, m, o, t, s, w;
        // A random threshold mixes the two kinds: at q0 = 0.6 it is 0.24, so a cell of 51 (g =
        // 0.2) is thin and one of 128 (g = 0.5) dense.
        if (g < 0.4 * q0) {
            // Thin cloud: a few small faint puffs, spread a little beyond the cell.
            drawRandom();
            const double q1 = drawRandom();
            h = static_cast<int>((q1 + 1) * 0.5 * 27 * 0.5);
            u = (1 + (L + Rt) / 510) * g;
            m = 2.0, o = -0.5, t = 0.7, s = 0.5, w = g;
        } else {
            // Dense cloud: up to 26 puffs, larger inside a dense neighbourhood.
            h = static_cast<int>(27 * g);
            const double d = 2 * g - 1;
            // An S-shaped curve that weakens middling cloud: g = 0 gives 0, g = 0.5 gives 0.5 to
            // the power 2.5, about 0.18, and g = 1 gives 1.
            w = std::pow((d * d * d + 1) * 0.5, 2.5);
            u = (L > 128 && Rt > 128) ? 1.4 : 1.0;
            m = 1.0, o = 0.0, t = 0.0, s = 1.0;
        }
        CloudParticle* cell = window.cell(slot, i);
        int count = h > 1 ? h - 1 : 0;
        for (int k = 0; k < count; ++k) {
            // Separate initialisers run from left to right, which fixes the order of the draws;
            // arguments of one call would not.
            const double a = drawRandom(), b = drawRandom(), c = drawRandom();
            cell[k].dx = static_cast<float>((m * a + o) * window.scale);
            cell[k].dy = static_cast<float>((m * b + o) * window.scale);
            cell[k].radius = static_cast<float>((s * c + t) * window.scale * u);
            cell[k].density = static_cast<float>(w);
        }
        // A radius of 0 ends the cell's list. Older puffs behind it stay in memory but are not
        // read.
        cell[count].radius = 0;
    }
    return 0;
}

namespace {
// Returns at the first failure and frees nothing: files and window belong to generateCloudMap,
// which releases them whatever the result.
int generate(const std::string& folder, CloudMapSize outputSize, BufferedFile& source, BufferedFile& temp,
             ParticleWindow& window, const char* tempPath, const char* finalPath) {
    char sourcePath[kPathCapacity + 32];
    std::snprintf(sourcePath, sizeof sourcePath, "%s%s (0 km).%s", folder.c_str(), "Clouds", kMapExtension);
    if (source.openFile(sourcePath, false, kSourceWindow) != 0) return GENERATE_SOURCE_OPEN;
    MapTrailer trailer;
    const std::int64_t size = source.fileSize();
    if (size < 12 || size > INT32_MAX || source.readAt(static_cast<std::int32_t>(size - 12), &trailer, 12) != 0)
        return GENERATE_SOURCE_TRAILER;
    // A width or height below 1 would divide by zero further on.
    if (trailer.width < 1 || trailer.height < 1) return GENERATE_SOURCE_TRAILER;
    const std::int32_t Ws = trailer.width;
    const std::int32_t Wo = outputSize.width, Ho = outputSize.height;
    const double scale = static_cast<double>(Wo) / Ws;
    if (temp.openFile(tempPath, true, kOutputWindow) != 0) return GENERATE_TEMP_OPEN;

    const std::uint64_t cellCount = std::uint64_t{kSlots} * static_cast<std::uint64_t>(Ws) * kParticlesPerCell;
    // The widest real source needs under 100 MB; a damaged trailer must not
    // ask for more than the process can hold.
    if (cellCount > kMaxParticleWindowBytes / sizeof(CloudParticle)) return GENERATE_NO_MEMORY;
    // Zeroed, so that a slot whose row cannot be read holds no particles.
    window.cells = new (std::nothrow) CloudParticle[static_cast<std::size_t>(cellCount)]();
    window.row = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(Ws) + 2]();
    if (!window.cells || !window.row) return GENERATE_NO_MEMORY;
    window.sourceWidth = Ws;
    window.scale = scale;
    window.source = &source;
    // Slot 1 holds the source row under the output row, slots 0 and 2 the rows above and below.
    // Nothing lies above row 0, so slot 0 stays zeroed. Width, scale and source must be set before
    // these calls.
    buildParticleRow(window, 1, 0);
    buildParticleRow(window, 2, 1);
    const std::size_t slotSize = static_cast<std::size_t>(Ws) * kParticlesPerCell * sizeof(CloudParticle);

    std::int32_t prev = 0;
    const double inverseScale = 1 / scale;
    std::vector<std::uint8_t> rowBytes(static_cast<std::size_t>(Wo));
    for (std::int32_t row = 0; row < Ho; ++row) {
        if (hasStatusWindow()) reportStatus(nullptr, static_cast<std::int32_t>(std::int64_t{100} * row / Ho));
        // The stretch of the map at this row's latitude: 1 at the equator, about 1.41 a quarter of
        // the way down. At row 0 the cosine is tiny but not exactly zero, so the value is huge yet
        // finite.
        const double D =
            std::fabs(1 / std::cos(static_cast<double>(row) / Ho * 3.141592653589793 - 3.141592653589793 / 2));
        const double rootD = std::sqrt(D);
        // The square is taken in 64 bits, since it passes 32 bits from row 46341 on.
        randomCursor.store(static_cast<std::int32_t>(
            (static_cast<std::int64_t>(cursorIndex()) + static_cast<std::int64_t>(row) * row) % kRandomTableSize));
        const auto src = static_cast<std::int32_t>(row * inverseScale);
        if (src != prev) {
            // Slot 1 must be saved before slot 2 overwrites it. Moving by one row keeps step with
            // src as long as scale is at least 1.
            std::memmove(window.cell(0, 0), window.cell(1, 0), slotSize);
            std::memmove(window.cell(1, 0), window.cell(2, 0), slotSize);
            buildParticleRow(window, 2, src + 1);
            prev = src;
        }
        for (std::int32_t col = 0; col < Wo; ++col) {
            const auto sc = static_cast<std::int32_t>(col * inverseScale);
            double sum = 0;
            for (const auto& neighbour : kNeighbours) {
                // The unwrapped column places the puffs and the wrapped one finds them: left of
                // column 0 the cell is the map's last, but its puffs are placed just left of the
                // edge, so distances stay short.
                const std::int64_t column = static_cast<std::int64_t>(sc) + neighbour[0];
                const int slot = neighbour[1];
                const float ox = static_cast<float>(scale * static_cast<double>(column));
                const float oy = static_cast<float>(scale * static_cast<double>(slot + src - 1));
                const CloudParticle* cell = window.cell(slot, wrapColumn(column, Ws));
                for (int k = 0; k < kParticlesPerCell && cell[k].radius != 0; ++k) {
                    const float px = ox + cell[k].dx;
                    const float py = oy + cell[k].dy;
                    const double q = drawRandom();
                    const double radius = cell[k].radius;
                    // The squared radius with some jitter: a factor of 0.8 for q = 0 and 1.2 for q
                    // = 1.
                    const double M = (0.4 * q + 0.8) * radius * radius;
                    const double dy = row - static_cast<double>(py), dx = col - static_cast<double>(px);
                    // Widens puffs along the row towards the poles. At D = 2 a puff reaches 1.41
                    // times as far sideways and about 0.84 times as far up and down.
                    const double Nd = rootD * dy * dy + dx * dx / D;
                    // Each puff covers a share of what is still clear, so two of 0.5 give 0.75 and
                    // the sum does not pass 1.
                    if (Nd <= M) sum = sum + (M - Nd) / M * cell[k].density * (1 - sum);
                }
            }
            // Squaring darkens thin cover: a sum of 0.5 is stored as 63, not 127.
            rowBytes[static_cast<std::size_t>(col)] = static_cast<std::uint8_t>(sum * sum * 255);
        }
        temp.writeThrough(row * Wo, rowBytes.data(), Wo);  // a lost row is not worth failing the map for
    }

    MapTrailer out{kCloudMapType, Wo, Ho};
    // The trailer follows the last pixel, and the file is cut right behind it because readers look
    // for it in the last 12 bytes.
    if (temp.writeAt(Wo * Ho, &out, sizeof out) != 0 ||
        temp.truncateAt(Wo * Ho + static_cast<std::int32_t>(sizeof out)) != 0)
        return GENERATE_TRAILER_WRITE;
    // Closed before the rename, so that everything is on disk; the rename
    // makes the map appear whole or not at all.
    temp.closeFile();
    if (!replaceMapFile(tempPath, finalPath)) return GENERATE_TRAILER_WRITE;
    return GENERATE_OK;
}
}  // namespace

// N = 10 gives 4320 x 2160. A resolution of 0 or less gives an empty size instead of a division by
// zero.
CloudMapSize nominalCloudMapSize(int N) {
    const std::int32_t width = N > 0 ? kOutputKilometres / N : 0;
    return CloudMapSize{width, width / 2};
}

int generateCloudMap(const std::string& folder, int N, CloudMapSize size, std::int64_t now) {
    char text[64];
    std::snprintf(text, sizeof text, "Generating cloud map (%d km)", N);
    reportStatus(text, 0);
    // Both remainders are below the table size, so the sum cannot overflow. A negative now may
    // leave a negative cursor, which cursorIndex brings back into range.
    randomCursor.store(static_cast<std::int32_t>((now % kRandomTableSize + cursorIndex()) % kRandomTableSize));

    // Resolution 0 would name the source itself as the output; a size
    // beyond 32-bit file positions could not be written.
    if (N <= 0 || !isSensibleMapTrailer(MapTrailer{kCloudMapType, size.width, size.height})) {
        reportStatus("Update failed", -1);
        return GENERATE_TEMP_OPEN;
    }
    char finalPath[kPathCapacity + 32];
    std::snprintf(finalPath, sizeof finalPath, "%s%s (%d km).%s", folder.c_str(), "Clouds", N, kMapExtension);
    const std::string temporary = temporaryMapPath(finalPath);
    const char* tempPath = temporary.c_str();
    // Held until the function returns, so the temporary file is also deleted under the lock.
    MapFolderLock turn(folder);

    BufferedFile source, temp;
    ParticleWindow window;
    const int result = generate(folder, size, source, temp, window, tempPath, finalPath);
    if (result == GENERATE_OK) {
        reportStatus("Update complete", -1);
    } else {
        reportStatus("Update failed", -1);
    }
    delete[] window.cells;
    delete[] window.row;
    source.closeFile();
    temp.closeFile();
    // Comes after closing, as Windows may refuse to delete an open file. After success the file
    // already bears its final name and nothing is left here.
    platform::deleteFile(tempPath);
    return result;
}
