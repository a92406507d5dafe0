/*
 * Picks one image out of an icon file held in memory and reports where its bytes lie. It walks the
 * directory once, checks each entry against the buffer size and remembers the best so far.
 */
#include "plant/server/plant_icon.h"

#include "base/byte_order.h"

namespace {

constexpr std::size_t kDirectoryBytes = 6;
constexpr std::size_t kEntryBytes = 16;
// An image is at least a BITMAPINFOHEADER (or a PNG signature and header).
constexpr std::uint32_t kSmallestImage = 40;

}  // namespace

bool findIconImage(const std::uint8_t* bytes, std::size_t size, std::int32_t wanted, IconImageSpan* span) {
    if (!bytes || size < kDirectoryBytes) return false;
    const std::uint16_t reserved = loadLe16(bytes), type = loadLe16(bytes + 2), count = loadLe16(bytes + 4);
    if (reserved != 0 || type != 1 || count == 0 || kDirectoryBytes + count * kEntryBytes > size) return false;
    int best = -1;
    std::int32_t bestWidth = 0;
    std::uint16_t bestDepth = 0;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* entry = bytes + kDirectoryBytes + i * kEntryBytes;
        // The width byte cannot hold 256, so the format writes it as 0.
        const std::int32_t width = entry[0] ? entry[0] : 256;
        const std::uint16_t depth = loadLe16(entry + 6);
        const std::uint32_t imageSize = loadLe32(entry + 8), offset = loadLe32(entry + 12);
        // One bad entry rejects the whole icon, possibly after span was set, so span counts only
        // on true. Subtracting avoids an overflow in offset + imageSize.
        if (imageSize < kSmallestImage || offset > size || imageSize > size - offset) return false;
        // An exact width beats any other, then greater depth decides; without an exact match the
        // widest wins. For 32 among 16, 48 and 32, the choice moves to 48, then 32.
        const bool fits = width == wanted, bestFits = bestWidth == wanted;
        const bool better = best < 0 || (fits && !bestFits) || (fits && bestFits && depth > bestDepth) ||
                            (!fits && !bestFits && width > bestWidth);
        if (better) {
            best = i;
            bestWidth = width;
            bestDepth = depth;
            *span = IconImageSpan{offset, imageSize};
        }
    }
    return true;
}
