#include "globe/clouds/cloud_transform.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "globe/clouds/cloud_picture.h"
#include "globe/clouds/status_line.h"
#include "globe/engine/buffered_file.h"
#include "globe/engine/map_file.h"
#include "globe/engine/program_folder.h"
#include "platform/file.h"

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr int kLegendListSize = 256;
constexpr int kLegendRowDistance = 10;
constexpr int kWindow = 1024;

struct LegendEntry {
    int index;
    int brightness;
};

// A pixel offset from a projected coordinate: cut toward zero; anything not
// finite or out of range lies outside the picture.
bool truncatedOffset(double v, std::int32_t* out) {
    if (!std::isfinite(v) || v <= -2147483648.0 || v >= 2147483647.0) return false;
    *out = static_cast<std::int32_t>(v);
    return true;
}

int writeTrailer(BufferedFile& file, std::int32_t width, std::int32_t height) {
    MapTrailer trailer{kCloudMapType, width, height};
    std::int32_t at = width * height;
    if (file.writeAt(at, &trailer, sizeof trailer) != 0) return 1;
    return file.truncateAt(at + static_cast<std::int32_t>(sizeof trailer)) != 0 ? 1 : 0;
}
}  // namespace

MollweideLatitude mollweideLatitude(double lat, MollweideParams& params) {
    if (params.magic != kMollweideReady) {
        if (params.R == 0) params.R = 57.29577951308232;
        params.k1 = params.R * 1.4142135623730951;
        params.k2 = params.k1 * 0.011111111111111112;
        params.magic = kMollweideReady;
    }
    if (std::fabs(lat) == 90) return MollweideLatitude{0, lat < 0 ? -std::fabs(params.k1) : std::fabs(params.k1)};
    if (lat == 0) return MollweideLatitude{params.k2, 0};
    // Solve t + sin t = pi sin(lat) by bisection; t is twice the auxiliary angle.
    double e = kPi * std::sin(lat / kDegreesPerRadian);
    double t = e, lo = -kPi, hi = kPi;
    for (int step = 0; step < 100; ++step) {
        double f = std::sin(t) + (t - e);
        if (-1e-13 < f && f < 1e-13) break;
        if (f < 0) {
            lo = t;
        } else {
            hi = t;
        }
        t = (hi + lo) * 0.5;
    }
    double theta = t * 0.5;
    return MollweideLatitude{std::cos(theta) * params.k2, std::sin(theta) * params.k1};
}

int projectMollweide(double lon, double lat, MollweideParams& params, double* x, double* y) {
    MollweideLatitude along = mollweideLatitude(lat, params);
    *x = along.xPerDegree * lon;
    *y = along.y;
    return 0;
}

int analyseComposite(const platform::IndexedImage& image, CompositeLayout* layout) {
    *layout = CompositeLayout{};
    if (image.width > kMaxCompositeSide || image.height > kMaxCompositeSide) return TRANSFORM_BAD_IMAGE;
    const int bg = image.pixel(0, 0);
    const std::int32_t endx = image.width - 1, endy = image.height - 1;
    if (bg < 0) return TRANSFORM_BAD_IMAGE;

    // The legend row: from the bottom, the first row that repeats the row ten
    // above it and is not background in the middle.
    std::int32_t y = endy;
    for (; y >= kLegendRowDistance; --y) {
        if (image.pixel(endx / 2, y) == bg) continue;
        bool repeats = true;
        for (std::int32_t x = 0; x <= endx && repeats; ++x)
            repeats = image.pixel(x, y) == image.pixel(x, y - kLegendRowDistance);
        if (repeats) break;
    }
    if (y < kLegendRowDistance) return TRANSFORM_NO_LEGEND;
    layout->legendRow = y;

    // Blocks from right to left; the first pixel of each next run is skipped.
    LegendEntry legend[kLegendListSize];
    int n = 0;
    std::int32_t x = endx;
    while (x > 0 && image.pixel(x, y) == bg) --x;
    for (;;) {
        const int c = image.pixel(x, y);
        std::int32_t x2 = x;
        while (image.pixel(x2, y) == c) --x2;
        // An index beyond a short palette names no colour; it ends the legend.
        const bool known = static_cast<std::size_t>(c) < image.palette.size();
        const platform::PaletteColor colour =
            known ? image.palette[static_cast<std::size_t>(c)] : platform::PaletteColor{255, 0, 0};
        const bool accepted = colour.red - colour.blue < 30;
        if (accepted) {
            // More runs than the list holds: not a legend this program can read.
            if (n == kLegendListSize) return TRANSFORM_NO_LEGEND;
            legend[n++] = {c, (colour.red + colour.green + colour.blue) / 3};
        }
        if (x2 <= 0 || !accepted) break;
        x = x2 - 1;
    }
    layout->legendEntries = n;

    // The ellipse: the first background pixel from the middle outwards.
    const std::int32_t xm = endx / 2, ym = endy / 2;
    bool found[4] = {false, false, false, false};
    for (std::int32_t i = ym; i >= 1 && !found[0]; --i)
        if (image.pixel(xm, i) == bg) layout->top = i + 1, found[0] = true;
    for (std::int32_t i = ym; i <= endy - 1 && !found[1]; ++i)
        if (image.pixel(xm, i) == bg) layout->bottom = i - 1, found[1] = true;
    for (std::int32_t i = xm; i >= 1 && !found[2]; --i)
        if (image.pixel(i, ym) == bg) layout->left = i + 1, found[2] = true;
    for (std::int32_t i = xm; i <= endx - 1 && !found[3]; ++i)
        if (image.pixel(i, ym) == bg) layout->right = i - 1, found[3] = true;
    // An ellipse that touches the picture's edge has no bounds to measure.
    if (!found[0] || !found[1] || !found[2] || !found[3]) return TRANSFORM_BAD_IMAGE;

    if (n > 0) {
        int bmin = 256, bmax = 0;
        for (int i = 0; i < n; ++i) {
            if (legend[i].brightness < bmin) bmin = legend[i].brightness;
            if (legend[i].brightness > bmax) bmax = legend[i].brightness;
        }
        // Blocks of one brightness give no scale to spread densities over.
        if (bmax == bmin) return TRANSFORM_NO_LEGEND;
        const int base = 256 / n;
        for (int i = 0; i < n; ++i) {
            int v = (legend[i].brightness - bmin) * (255 - base) / (bmax - bmin) + base;
            if (v < 64) v = 64;
            layout->densityTable[legend[i].index] = static_cast<std::uint8_t>(v);
        }
    }

    const std::int32_t h = layout->bottom - layout->top + 1;
    layout->R = h * 0.501002004008016 / std::sqrt(2.0);
    std::int32_t W = layout->right - layout->left;
    if (W % 2 != 0) W -= 1;
    layout->W = W;
    layout->H = W / 2;
    layout->cx = (layout->left + layout->right) / 2;
    layout->cy = (layout->top + layout->bottom) / 2;
    // The grid divides by W - 1 and H - 1: a sliver of an ellipse gives no map.
    if (h < 2 || layout->H < 2) return TRANSFORM_BAD_IMAGE;
    return TRANSFORM_OK;
}

void projectCompositeRow(const platform::IndexedImage& image, const CompositeLayout& layout, std::int32_t j,
                         std::uint8_t* row) {
    const std::int32_t W = layout.W, H = layout.H;
    MollweideParams params{0, layout.R, 0, 0};
    const double lat = (static_cast<double>(j) / (H - 1) * 3.141592653589793 - 1.5707963267948966) * 57.29577951308232;
    // The bisection depends on the latitude alone: once per row.
    const MollweideLatitude along = mollweideLatitude(lat, params);
    for (std::int32_t i = 0; i < W; ++i) {
        const double lon =
            (static_cast<double>(i) / (W - 1) * 6.283185307179586 - 3.141592653589793) * 57.29577951308232;
        double x = along.xPerDegree * lon, y = along.y;
        std::int32_t dx, dy;
        int value = -1;
        if (truncatedOffset(x, &dx) && truncatedOffset(y, &dy)) value = image.pixel(layout.cx + dx, layout.cy + dy);
        row[i] = value < 0 ? 0 : layout.densityTable[value];
    }
}

// A row's first pixels may fall just outside the ellipse and read as clear
// sky; fill them from their neighbours across the date line.
int repairDateLineSeam(BufferedFile& map, std::int32_t W, std::int32_t H) {
    for (std::int32_t r = 1; r < H; ++r) {
        std::uint8_t b[4];
        if (map.readAt(r * W - 1, b, 4) != 0) return TRANSFORM_MAP_READ;
        if (b[0] != 0 && b[1] == 0) b[1] = static_cast<std::uint8_t>(b[2] != 0 ? (b[0] + b[2]) / 2 : (b[0] + b[3]) / 2);
        if (b[2] == 0 && b[3] != 0) b[2] = static_cast<std::uint8_t>((b[1] + b[3]) / 2);
        if (map.writeAt(r * W - 1, b, 4) != 0) return TRANSFORM_MAP_WRITE;
    }
    return TRANSFORM_OK;
}

namespace {
int transform(const std::string& folder, BufferedFile& map, BufferedFile& preview, const std::string& temporaryMap,
              const std::string& temporaryPreview) {
    CloudPicture picture;
    int result = readCloudPictureFile((folder + kCloudSourceFile).c_str(), &picture);
    if (result != TRANSFORM_OK) return result;
    const bool composite = picture.kind == CLOUD_PICTURE_MOLLWEIDE;
    std::int32_t W = picture.layout.W, H = picture.layout.H;
    if (!composite) equirectangularMapSize(picture.brightness, &W, &H);

    if (map.openFile(temporaryMap.c_str(), true, kWindow) != 0) return TRANSFORM_MAP_OPEN;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(W));
    for (std::int32_t j = 0; j < H; ++j) {
        if (composite) {
            projectCompositeRow(picture.composite, picture.layout, j, row.data());
        } else {
            scaleEquirectangularRow(picture.brightness, W, H, j, row.data());
        }
        if (map.writeAt(j * W, row.data(), W) != 0) return TRANSFORM_MAP_WRITE;
        reportStatus(nullptr, static_cast<std::int32_t>(std::int64_t{100} * j / H));
    }

    // A plain picture has no rim to fall outside of at the date line.
    if (composite) {
        result = repairDateLineSeam(map, W, H);
        if (result != TRANSFORM_OK) return result;
    }
    if (writeTrailer(map, W, H) != 0) return TRANSFORM_MAP_WRITE;

    if (preview.openFile(temporaryPreview.c_str(), true, kWindow) != 0) return TRANSFORM_PREVIEW_OPEN;
    const std::int32_t K = W / kPreviewMapWidth;
    for (std::int32_t m = 0; m < kPreviewMapHeight; ++m)
        for (std::int32_t n = 0; n < kPreviewMapWidth; ++n) {
            const auto at = static_cast<std::int32_t>((static_cast<double>(W) * m + n) * K);
            std::uint8_t density;
            if (map.readAt(at, &density, 1) != 0) return TRANSFORM_MAP_READ;
            if (preview.writeAt(m * kPreviewMapWidth + n, &density, 1) != 0) return TRANSFORM_PREVIEW_WRITE;
        }
    if (writeTrailer(preview, kPreviewMapWidth, kPreviewMapHeight) != 0) return TRANSFORM_PREVIEW_WRITE;
    return TRANSFORM_OK;
}
}  // namespace

int transformCloudImage(const std::string& folder) {
    reportStatus("Transforming cloud data", 0);
    MapFolderLock turn(folder);
    char mapPath[kPathCapacity + 32], previewPath[kPathCapacity + 32];
    std::snprintf(mapPath, sizeof mapPath, "%s%s (0 km).%s", folder.c_str(), "Clouds", kMapExtension);
    withMapResolution(mapPath, previewPath, sizeof previewPath, PREVIEW_KM);
    const std::string temporaryMap = temporaryMapPath(mapPath), temporaryPreview = temporaryMapPath(previewPath);
    BufferedFile map, preview;
    int result = transform(folder, map, preview, temporaryMap, temporaryPreview);
    map.closeFile();
    preview.closeFile();
    // Both maps are written under temporary names and renamed only when
    // whole, so that a kill never leaves a map that looks finished.
    if (result == TRANSFORM_OK && !replaceMapFile(temporaryMap, mapPath)) result = TRANSFORM_MAP_WRITE;
    if (result == TRANSFORM_OK && !replaceMapFile(temporaryPreview, previewPath)) result = TRANSFORM_PREVIEW_WRITE;
    platform::deleteFile(temporaryMap.c_str());
    platform::deleteFile(temporaryPreview.c_str());
    reportStatus(result == TRANSFORM_OK ? "Transformation complete" : "Transformation failed", -1);
    return result;
}
