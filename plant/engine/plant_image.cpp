/*
 * Turns a drawn plant picture into the bytes of an image file and back, and keeps that file beside
 * the plant file. Saving derives the path, lets plantImageBytes lay out the whole file in memory
 * and writes it in one go. Loading reads the file up to a size cap, decodes it into a temporary
 * picture and stretches that over the caller's. The encoder writes 24-bit rows without a palette,
 * while the decoder also takes palette depths, 16 and 32 bits and top-down rows.
 */
#include "plant/engine/plant_image.h"

#include <cctype>
#include <cstring>

#include "base/bmp_format.h"
#include "base/byte_order.h"
#include "platform/file.h"

namespace {

constexpr std::uint32_t kInfoHeaderBytes = 40;
// The four-byte pixel offset comes first, so the info header starts at byte 4 and a palette, or
// the pixels without one, at byte 44.
constexpr std::uint32_t kPaletteStart = 4 + kInfoHeaderBytes;
// A plant picture is never larger than a screen; refuse to read more.
constexpr std::size_t kMaxImageFileBytes = std::size_t{256} << 20;

}  // namespace

std::string plantImagePath(const std::string& plantFileName) {
    const std::size_t n = plantFileName.size();
    // A shorter name would make n - 4 wrap around to a huge position.
    if (n < 4) return {};
    std::string extension = plantFileName.substr(n - 4);
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (extension != ".PLT") return {};
    // Windows finds the file in any case; elsewhere the folder keeps its own.
    return plantFileName.substr(0, n - 4) + ".PIM";
}

std::vector<std::uint8_t> plantImageBytes(const Picture& picture) {
    const auto width = static_cast<std::uint32_t>(picture.width());
    const auto height = static_cast<std::uint32_t>(picture.height());
    // Counts 24 bytes for each started group of 8 pixels, which is at least a padded row: width 10
    // gives 48 bytes a row, where the row itself needs 32. The surplus stays as zeros after the
    // last row.
    const std::uint32_t imageSize = height * 24 * ((width + 7) / 8);
    std::vector<std::uint8_t> file(kPaletteStart + imageSize, 0);
    std::uint8_t* p = file.data();
    storeLe32(p, kPaletteStart);
    fillBmpInfoHeader(p + 4, picture.width(), picture.height(), imageSize);
    if (picture.byteSize()) std::memcpy(p + kPaletteStart, picture.bits(), picture.byteSize());
    return file;
}

bool decodePlantImage(const std::uint8_t* bytes, std::size_t size, Picture& picture) {
    if (size < kPaletteStart) return false;
    const std::uint32_t bitsOffset = loadLe32(bytes);
    const std::uint8_t* info = bytes + 4;
    const auto width = static_cast<std::int32_t>(loadLe32(info + 4));
    const auto rawHeight = static_cast<std::int32_t>(loadLe32(info + 8));
    const std::uint16_t planes = loadLe16(info + 12), bitCount = loadLe16(info + 14);
    const std::uint32_t compression = loadLe32(info + 16), coloursUsed = loadLe32(info + 32);
    if (loadLe32(info) < kInfoHeaderBytes || planes != 1 || compression != 0) return false;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return false;
    // Bounding the height on both sides before the sign is dropped keeps the negation below from
    // overflowing.
    if (width <= 0 || width > kMaxPictureSide || rawHeight == 0 || rawHeight < -kMaxPictureSide ||
        rawHeight > kMaxPictureSide)
        return false;
    const bool bottomUp = rawHeight > 0;
    const std::int32_t height = bottomUp ? rawHeight : -rawHeight;
    std::uint32_t paletteEntries = 0;
    if (bitCount <= 8) {
        paletteEntries = coloursUsed ? coloursUsed : 1u << bitCount;
        if (paletteEntries > (1u << bitCount)) return false;
    }
    // The sum is made in 64 bits, and bitsOffset must not pass size, or the subtraction in the
    // stride check would wrap.
    if (bitsOffset < kPaletteStart + std::uint64_t{paletteEntries} * 4 || bitsOffset > size) return false;
    // Rows are padded to four bytes: 10 pixels of 24 bits are 240 bits, which round up to 8 words
    // or 32 bytes.
    const std::uint64_t stride = ((std::uint64_t(width) * bitCount + 31) / 32) * 4;
    if (stride * height > size - bitsOffset) return false;
    if (!picture.create(width, height)) return false;
    const std::uint8_t* palette = bytes + kPaletteStart;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = bytes + bitsOffset + stride * (bottomUp ? height - 1 - y : y);
        for (std::int32_t x = 0; x < width; ++x) {
            Rgb c{0, 0, 0};
            if (bitCount <= 8) {
                std::uint32_t bit = static_cast<std::uint32_t>(x) * bitCount;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 1 gives bit 4 and
                // shift 0, so it reads the low half of byte 0.
                std::uint32_t index = (row[bit / 8] >> (8 - bitCount - bit % 8)) & ((1u << bitCount) - 1);
                // An index beyond a short palette shows black.
                if (index < paletteEntries) c = {palette[4 * index + 2], palette[4 * index + 1], palette[4 * index]};
            } else if (bitCount == 16) {
                std::uint16_t v = loadLe16(row + 2 * x);
                // Stretches 0..31 to 0..255, so 16 becomes 131 and 31 becomes 255.
                auto five = [](std::uint32_t f) { return static_cast<std::uint8_t>(f * 255 / 31); };
                c = {five(v >> 10 & 31), five(v >> 5 & 31), five(v & 31)};
            } else {
                const std::uint8_t* p = row + static_cast<std::size_t>(x) * (bitCount / 8);
                c = {p[2], p[1], p[0]};
            }
            picture.setPixel(x, y, c);
        }
    }
    return true;
}

int savePlantImage(const Plant& plant, const Picture& picture) {
    std::string path = plantImagePath(plant.fileName);
    if (path.empty()) return PIM_NO_IMAGE_PATH;
    std::vector<std::uint8_t> bytes = plantImageBytes(picture);
    // Comes before the write and reports nothing here; the caller learns of trouble from the
    // write's result.
    platform::setNormalAttributes(path.c_str());
    switch (platform::writeWholeFile(path.c_str(), bytes.data(), bytes.size())) {
        case platform::WholeFileWrite::Written:
            return PIM_OK;
        case platform::WholeFileWrite::CannotCreate:
            return PIM_CANNOT_CREATE;
        default:
            return PIM_WRITE_FAILED;
    }
}

void loadPlantImage(const Plant& plant, PlantPictures& pictures) {
    if (!plant.loaded() || !(plant.header().flags & PF_HAS_IMAGE)) return;
    std::string path = plantImagePath(plant.fileName);
    if (path.empty()) return;
    std::vector<std::uint8_t> bytes;
    if (!platform::readWholeFile(path.c_str(), kMaxImageFileBytes, &bytes)) return;
    // Decoding into a temporary keeps the caller's picture untouched when the file is malformed.
    Picture stored;
    if (!decodePlantImage(bytes.data(), bytes.size(), stored)) return;
    stretchPicture(stored, pictures.picture);
    if (pictures.mask.width() == pictures.picture.width() && pictures.mask.height() == pictures.picture.height())
        buildMask(pictures.picture, pictures.mask);
}
