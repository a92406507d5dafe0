/*
 * Decodes a cloud picture and, for a plain one, resamples its brightness into the rows of a cloud
 * map. The composite reading is tried first, on palette images only; the 2:1 shape counts only
 * after that fails. Both plain routes, palette or direct grey decode, end in the same one-byte
 * brightness image. A caller reads the picture, asks for the map size, then fetches rows with that
 * same W and H.
 */
#include "globe/clouds/cloud_picture.h"

#include <cstdlib>
#include <vector>

#include "platform/file.h"

namespace {

// No cloud picture comes near this; a larger file is no picture to take.
constexpr std::size_t kMaxPictureFileBytes = std::size_t{128} << 20;

// The error is measured against the width: 360 x 181 is off by 2, and 200 <= 720 passes; 360 x 184
// is off by 8, and 800 fails.
bool twiceAsWideAsHigh(std::int32_t width, std::int32_t height) {
    if (width < kMinEquirectangularWidth || width > kMaxCompositeSide || height > kMaxCompositeSide) return false;
    const std::int64_t off = std::llabs(std::int64_t{width} - 2 * std::int64_t{height});
    return off * 100 <= std::int64_t{width} * kEquirectangularSlackPercent;
}

// A palette picture's colours as their brightness.
bool greyFromPalette(const platform::IndexedImage& indexed, platform::Image* grey) {
    grey->width = indexed.width;
    grey->height = indexed.height;
    grey->bytesPerPixel = 1;
    grey->stride = indexed.width;
    grey->pixels.assign(static_cast<std::size_t>(indexed.width) * static_cast<std::size_t>(indexed.height), 0);
    for (std::int32_t y = 0; y < indexed.height; ++y)
        for (std::int32_t x = 0; x < indexed.width; ++x) {
            const int index = indexed.pixel(x, y);
            // An index without a palette colour keeps the 0 from the fill above, which later
            // scales to clear sky.
            if (index < 0 || static_cast<std::size_t>(index) >= indexed.palette.size()) continue;
            const platform::PaletteColor c = indexed.palette[static_cast<std::size_t>(index)];
            // The weights add up to 1000 and the 500 rounds to nearest, so white stays 255 and the
            // sum fits a byte.
            grey->row(y)[x] = static_cast<std::uint8_t>((c.red * 299 + c.green * 587 + c.blue * 114 + 500) / 1000);
        }
    return true;
}

}  // namespace

int readCloudPicture(const void* bytes, std::size_t size, CloudPicture* picture) {
    *picture = CloudPicture();
    platform::IndexedImage indexed;
    // The limits make the decoders refuse a larger picture from its header,
    // before they allocate anything for it.
    if (platform::decodeGif(bytes, size, &indexed, kCompositeLimits) == platform::kImageOk) {
        // A failed analysis can leave the layout partly filled, so it means something only when
        // kind is CLOUD_PICTURE_MOLLWEIDE.
        const int analysed = analyseComposite(indexed, &picture->layout);
        if (analysed == TRANSFORM_OK) {
            picture->kind = CLOUD_PICTURE_MOLLWEIDE;
            picture->composite = std::move(indexed);
            return TRANSFORM_OK;
        }
        // Not a composite: a plain picture, or the composite's own failure.
        if (!twiceAsWideAsHigh(indexed.width, indexed.height)) return analysed;
        greyFromPalette(indexed, &picture->brightness);
        picture->kind = CLOUD_PICTURE_EQUIRECTANGULAR;
        return TRANSFORM_OK;
    }
    platform::Image grey;
    if (platform::decodeImage(bytes, size, platform::PixelFormat::Gray8, &grey, kCompositeLimits) !=
            platform::kImageOk ||
        !twiceAsWideAsHigh(grey.width, grey.height))
        return TRANSFORM_BAD_IMAGE;
    picture->brightness = std::move(grey);
    picture->kind = CLOUD_PICTURE_EQUIRECTANGULAR;
    return TRANSFORM_OK;
}

// When the file cannot be read or is empty, *picture is left as it was, not reset.
int readCloudPictureFile(const char* path, CloudPicture* picture) {
    std::vector<std::uint8_t> bytes;
    if (!platform::readWholeFile(path, kMaxPictureFileBytes, &bytes) || bytes.empty()) return TRANSFORM_BAD_IMAGE;
    return readCloudPicture(bytes.data(), bytes.size(), picture);
}

// Height comes from the evened width, not from the picture: 360 x 181 gives a 360 x 180 map.
void equirectangularMapSize(const platform::Image& brightness, std::int32_t* W, std::int32_t* H) {
    *W = brightness.width & ~1;
    *H = *W / 2;
}

// Needs 0 <= j < H and room for W bytes in row. With 181 picture rows and H = 180, j = 179 gives
// 359 * 181 / 360 = 180, the last row.
void scaleEquirectangularRow(const platform::Image& brightness, std::int32_t W, std::int32_t H, std::int32_t j,
                             std::uint8_t* row) {
    // Each map pixel takes the picture's pixel under its centre.
    const std::int32_t y =
        static_cast<std::int32_t>((2 * std::int64_t{j} + 1) * brightness.height / (2 * std::int64_t{H}));
    const std::uint8_t* source = brightness.row(y);
    for (std::int32_t i = 0; i < W; ++i) {
        const int b = source[(2 * std::int64_t{i} + 1) * brightness.width / (2 * std::int64_t{W})];
        // Density jumps from 0 at brightness 39 to 64 at 40, then climbs evenly: 100 gives 64 + 53
        // = 117, and 255 gives 255.
        row[i] = b < kClearSkyBrightness
                     ? 0
                     : static_cast<std::uint8_t>(64 + (b - kClearSkyBrightness) * 191 / (255 - kClearSkyBrightness));
    }
}
