/*
 * Assembles an icon file in memory from images whose rows and palettes are already in stored form.
 * All images are checked first, then the whole directory is written with running offsets, then the
 * image bodies follow in the same order. The offsets hold only while the byte count in the
 * directory loop matches what the body loop appends.
 */
#include "base/ico_format.h"

#include "base/bmp_format.h"
#include "base/byte_order.h"

namespace {

void append16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    // The resize may move the buffer, so the address is taken after it.
    out.resize(out.size() + 2);
    storeLe16(out.data() + out.size() - 2, value);
}
void append32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.resize(out.size() + 4);
    storeLe32(out.data() + out.size() - 4, value);
}

bool consistent(const IconImage& image) {
    // Tested first, so that the row arithmetic below works on small positive numbers. A 16-pixel
    // image at 32 bits then needs 16 * 64 = 1024 colour bytes and 16 * 4 = 64 mask bytes.
    if (image.size < 1 || image.size > 256 || (image.bitCount != 8 && image.bitCount != 32)) return false;
    const std::size_t rows = static_cast<std::size_t>(image.size);
    return image.palette.size() == (image.bitCount == 8 ? 256u * 4 : 0u) &&
           image.colourRows.size() == rows * iconRowBytes(image.size, image.bitCount) &&
           image.maskRows.size() == rows * iconRowBytes(image.size, 1);
}

}  // namespace

std::vector<std::uint8_t> icoFileBytes(const std::vector<IconImage>& images) {
    // One bad image refuses the whole set before a byte is written, so no partial file is
    // returned.
    for (const IconImage& image : images)
        if (!consistent(image)) return {};
    std::vector<std::uint8_t> file;
    append16(file, 0);
    append16(file, 1);  // icons, not cursors
    append16(file, static_cast<std::uint32_t>(images.size()));
    // The first body starts after the 6-byte file header and 16 bytes per directory entry: at 38
    // for two images.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (const IconImage& image : images) {
        const auto bytes = static_cast<std::uint32_t>(kBmpInfoHeaderSize + image.palette.size() +
                                                      image.colourRows.size() + image.maskRows.size());
        file.push_back(static_cast<std::uint8_t>(image.size));  // 256 wraps to 0, as the format wants
        file.push_back(static_cast<std::uint8_t>(image.size));
        file.push_back(0);  // colour count: 0 for 256 colours and more
        file.push_back(0);
        append16(file, 1);
        append16(file, image.bitCount);
        append32(file, bytes);
        append32(file, offset);
        offset += bytes;
    }
    for (const IconImage& image : images) {
        std::uint8_t info[kBmpInfoHeaderSize];
        // The image size covers colour and mask rows but not the palette, unlike the byte count in
        // the directory.
        fillBmpInfoHeader(info, image.size, image.size * 2,
                          static_cast<std::uint32_t>(image.colourRows.size() + image.maskRows.size()));
        // The shared writer has just stored 24 here, so the real bit count must go in after that
        // call.
        storeLe16(info + 14, image.bitCount);
        file.insert(file.end(), info, info + kBmpInfoHeaderSize);
        file.insert(file.end(), image.palette.begin(), image.palette.end());
        file.insert(file.end(), image.colourRows.begin(), image.colourRows.end());
        file.insert(file.end(), image.maskRows.begin(), image.maskRows.end());
    }
    return file;
}
