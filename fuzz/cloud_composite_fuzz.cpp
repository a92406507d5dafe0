// Fuzz target: a cloud composite from the network (any bytes, read as a
// GIF) is decoded, analysed and projected onto rows of its cloud map without
// reading or writing outside any buffer, and a composite the transformation
// accepts never asks for a map beyond its bound. With libFuzzer (clang
// -fsanitize=fuzzer,address) it is a fuzzer; built without it,
// replay_main.cpp replays the files or folders named.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "globe/clouds/cloud_transform.h"
#include "platform/image_codec.h"

namespace {
// Every row of a map up to this size is projected; of a larger one a few
// rows, so that one input stays quick (a row's work does not depend on j).
constexpr std::int64_t kWholeMapPixels = std::int64_t{1} << 16;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::IndexedImage image;
    if (platform::decodeGif(data, size, &image, kCompositeLimits) != platform::kImageOk) return 0;
    CompositeLayout layout;
    if (analyseComposite(image, &layout) != TRANSFORM_OK) return 0;
    if (image.width > kMaxCompositeSide || image.height > kMaxCompositeSide) __builtin_trap();
    const std::int32_t W = layout.W, H = layout.H;
    if (W < 2 || H < 2 || W > kMaxCompositeSide || H != W / 2) __builtin_trap();
    if (layout.left < 0 || layout.right >= image.width || layout.top < 0 || layout.bottom >= image.height)
        __builtin_trap();

    std::vector<std::int32_t> rows = {0, H / 2, H - 1};
    if (std::int64_t{W} * H <= kWholeMapPixels) {
        rows.clear();
        for (std::int32_t j = 0; j < H; ++j) rows.push_back(j);
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(W));
    for (std::int32_t j : rows) {
        projectCompositeRow(image, layout, j, row.data());
        for (std::uint8_t density : row)
            if (density != 0 && density < 64) __builtin_trap();  // the legend's densities start at 64
    }
    return 0;
}
