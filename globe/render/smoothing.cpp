/*
 * Softens a finished BMP in place by averaging each colour byte with its four direct neighbours.
 * smoothImage claims a scratch name, copies the picture under it, then reads rows from the copy
 * while overwriting the original, so that the kernel never takes in a value it has already
 * smoothed. Claimed names are bits of one shared atomic word, which keeps simultaneous passes of
 * this process apart.
 */
#include "globe/render/smoothing.h"

#include <algorithm>
#include <string>
#include <vector>

#include "globe/engine/bmp_header.h"
#include "globe/render/render_progress.h"
#include "platform/file.h"

namespace {

constexpr std::int32_t kSmoothWindow = 65536;
constexpr int kScratchSlots = 8;
const char* const kScratchNames[kScratchSlots] = {"OCAAIMAG.TMP", "OCAAIMG1.TMP", "OCAAIMG2.TMP", "OCAAIMG3.TMP",
                                                  "OCAAIMG4.TMP", "OCAAIMG5.TMP", "OCAAIMG6.TMP", "OCAAIMG7.TMP"};

// One bit per scratch name in use; passes that run at once never share one.
std::atomic<std::uint32_t> scratchInUse{0};

// Takes the lowest free bit, or returns -1 when all eight are taken: with bits 0 and 2 set, slot 1
// is next.
int claimScratchSlot() {
    std::uint32_t used = scratchInUse.load();
    for (;;) {
        int slot = 0;
        while (slot < kScratchSlots && (used & (1u << slot))) ++slot;
        if (slot == kScratchSlots) return -1;
        // A failed exchange reloads used with the current bits, so the search restarts from slot
        // 0.
        if (scratchInUse.compare_exchange_weak(used, used | (1u << slot))) return slot;
    }
}

class ScratchSlot {
public:
    ScratchSlot() : slot_(claimScratchSlot()) {}
    ~ScratchSlot() {
        if (slot_ >= 0) scratchInUse.fetch_and(~(1u << slot_));
    }
    int slot() const { return slot_; }

private:
    int slot_;
};

bool aborted(const std::atomic<std::int32_t>* abortFlag) {
    return abortFlag && abortFlag->load(std::memory_order_relaxed) != 0;
}

// Reads stored row y (held inside the picture) of the scratch copy.
bool readRow(BufferedFile& source, std::int32_t y, std::int32_t height, std::int32_t rowSize, std::uint8_t* row) {
    y = std::min(std::max(y, 0), height - 1);
    std::int64_t position = kBmpHeaderSize + static_cast<std::int64_t>(y) * rowSize;
    // File offsets are 32-bit, so a row whose end would pass 2^31 - 1 is refused before the cast.
    if (position > 0x7FFFFFFF - rowSize) return false;
    return source.readAt(static_cast<std::int32_t>(position), row, rowSize) == 0;
}

// The kernel over every stored row, holding three rows of the scratch copy
// (the one above, the row itself, the one below) and writing each finished
// row in one piece; an abort still writes the pixels done so far.
int smoothRows(BufferedFile& source, BufferedFile& image, std::int32_t w, std::int32_t h, int smoothness,
               const ProgressSink* progress, const std::atomic<std::int32_t>* abortFlag) {
    const std::int32_t rowSize = bmpRowSize(w);
    // The centre weighs 9.91 at smoothness 1 and 1 at smoothness 100, where it counts no more than
    // each neighbour.
    const double k = 10.0 - 0.09 * smoothness;
    std::vector<std::uint8_t> rows(3 * static_cast<size_t>(rowSize));
    std::vector<std::uint8_t> out(static_cast<size_t>(rowSize));
    std::uint8_t* above = rows.data();
    std::uint8_t* centre = above + rowSize;
    std::uint8_t* below = centre + rowSize;
    // Row -1 is held to row 0, so the first row is its own neighbour above; the last row likewise
    // stands in below itself.
    if (!readRow(source, -1, h, rowSize, above) || !readRow(source, 0, h, rowSize, centre)) return SMOOTH_READ;
    for (std::int32_t i = 0; i < h; ++i) {
        // With h = 20 this runs from 50 at the first row to 97 at the last, never 100.
        reportRenderProgress(progress, static_cast<int>(50 + 50LL * i / h));
        if (!readRow(source, i + 1, h, rowSize, below)) return SMOOTH_READ;
        std::int32_t done = 0;
        bool stop = false;
        while (done < w && !stop) {
            const std::int32_t left = done > 0 ? done - 1 : 0;
            const std::int32_t right = done + 1 < w ? done + 1 : w - 1;
            for (int c = 0; c < 3; ++c) {
                int sum = above[3 * done + c] + centre[3 * left + c] + centre[3 * right + c] + below[3 * done + c];
                // The weights add up to k + 4, so the result stays within 0..255 and the cast
                // drops the fraction. At k = 1, neighbours summing to 400 around a centre of 200
                // give 600 / 5 = 120.
                out[3 * done + c] =
                    static_cast<std::uint8_t>(static_cast<int>((sum + k * centre[3 * done + c]) / (k + 4.0)));
            }
            ++done;
            stop = aborted(abortFlag);
        }
        std::int64_t position = kBmpHeaderSize + static_cast<std::int64_t>(i) * rowSize;
        // The cast fits because readRow accepted the same offset when it loaded row i. Row padding
        // is not written.
        if (image.writeThrough(static_cast<std::int32_t>(position), out.data(), 3 * done) != 0) return SMOOTH_WRITE;
        if (stop) return SMOOTH_OK;
        // Rotates the buffers without copying; the next read overwrites the oldest.
        std::uint8_t* oldest = above;
        above = centre;
        centre = below;
        below = oldest;
    }
    return SMOOTH_OK;
}

}  // namespace

const char* scratchFileName(int slot) {
    return (slot >= 0 && slot < kScratchSlots) ? kScratchNames[slot] : "";
}

int readClampedPixel(BufferedFile& file, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     std::uint8_t* destination) {
    x = std::min(std::max(x, 0), width - 1);
    y = std::min(std::max(y, 0), height - 1);
    // At width 30 a row takes 92 bytes, so pixel (2, 1) starts at 54 + 6 + 92 = 152.
    std::int64_t position = kBmpHeaderSize + 3LL * x + static_cast<std::int64_t>(y) * bmpRowSize(width);
    if (position > 0x7FFFFFFF - 3) return kPixelReadFailed;
    return file.readAt(static_cast<std::int32_t>(position), destination, 3) == 0 ? 0 : kPixelReadFailed;
}

int smoothImage(const char* path, int smoothness, const ProgressSink* progress,
                const std::atomic<std::int32_t>* abortFlag) {
    // Tested before the clamp, which would turn 0 into 1.
    if (smoothness == 0) return SMOOTH_OK;
    smoothness = std::clamp(smoothness, 1, 100);

    // Lives until the function returns, so the name is freed only after the scratch file is
    // deleted; freed earlier, another pass could claim it and lose its copy.
    ScratchSlot slot;
    if (slot.slot() < 0) return SMOOTH_COPY;
    std::string scratch = platform::temporaryFolder() + kScratchNames[slot.slot()];
    if (!platform::copyFile(path, scratch.c_str())) return SMOOTH_COPY;

    int result = SMOOTH_OK;
    {
        BufferedFile source;
        BufferedFile image;
        if (source.openFile(scratch.c_str(), false, kSmoothWindow) != 0) {
            result = SMOOTH_SCRATCH_OPEN;
        } else if (image.openFile(path, true, kSmoothWindow) != 0) {
            result = SMOOTH_IMAGE_OPEN;
        } else {
            std::uint8_t header[kBmpHeaderSize];
            std::int32_t w = 0;
            std::int32_t h = 0;
            // Only a complete picture of our own layout is smoothed: anything
            // else would send the reads and writes outside its rows.
            if (source.readAt(0, header, kBmpHeaderSize) != 0 || !parseBmpHeader(header, source.fileSize(), w, h)) {
                result = SMOOTH_HEADERS;
            } else {
                result = smoothRows(source, image, w, h, smoothness, progress, abortFlag);
            }
        }
        image.closeFile();
        source.closeFile();
    }
    platform::deleteFile(scratch.c_str());
    return result;
}
