#include "globe/render/smoothing.h"

#include <algorithm>
#include <string>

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

int claimScratchSlot() {
    std::uint32_t used = scratchInUse.load();
    for (;;) {
        int slot = 0;
        while (slot < kScratchSlots && (used & (1u << slot))) ++slot;
        if (slot == kScratchSlots) return -1;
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

}  // namespace

const char* scratchFileName(int slot) {
    return (slot >= 0 && slot < kScratchSlots) ? kScratchNames[slot] : "";
}

int readClampedPixel(BufferedFile& file, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     std::uint8_t* destination) {
    x = std::min(std::max(x, 0), width - 1);
    y = std::min(std::max(y, 0), height - 1);
    std::int64_t position = kBmpHeaderSize + 3LL * x + static_cast<std::int64_t>(y) * bmpRowSize(width);
    if (position > 0x7FFFFFFF - 3) return kPixelReadFailed;
    return file.readAt(static_cast<std::int32_t>(position), destination, 3) == 0 ? 0 : kPixelReadFailed;
}

int smoothImage(const char* path, int smoothness, const ProgressSink* progress,
                const std::atomic<std::int32_t>* abortFlag) {
    if (smoothness == 0) return SMOOTH_OK;
    smoothness = std::clamp(smoothness, 1, 100);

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
                std::int32_t rowSize = bmpRowSize(w);
                double k = 10.0 - 0.09 * smoothness;
                for (std::int32_t i = 0; i < h && result == SMOOTH_OK; ++i) {
                    reportRenderProgress(progress, static_cast<int>(50 + 50LL * i / h));
                    for (std::int32_t x = 0; x < w; ++x) {
                        std::uint8_t up[3], left[3], centre[3], right[3], down[3];
                        if (readClampedPixel(source, x, i - 1, w, h, up) ||
                            readClampedPixel(source, x - 1, i, w, h, left) ||
                            readClampedPixel(source, x, i, w, h, centre) ||
                            readClampedPixel(source, x + 1, i, w, h, right) ||
                            readClampedPixel(source, x, i + 1, w, h, down)) {
                            result = SMOOTH_READ;
                            break;
                        }
                        std::uint8_t out[3];
                        for (int c = 0; c < 3; ++c)
                            out[c] = static_cast<std::uint8_t>(
                                static_cast<int>((up[c] + left[c] + right[c] + down[c] + k * centre[c]) / (k + 4.0)));
                        if (image.writeAt(kBmpHeaderSize + 3 * x + i * rowSize, out, 3) != 0) {
                            result = SMOOTH_WRITE;
                            break;
                        }
                        if (aborted(abortFlag)) {
                            i = h;
                            break;
                        }
                    }
                }
            }
        }
        image.closeFile();
        source.closeFile();
    }
    platform::deleteFile(scratch.c_str());
    return result;
}
