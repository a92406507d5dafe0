#pragma once
// Turns the cloud picture "Clouds.dat" (the satellite composite, a palette
// GIF in the Mollweide projection with a grey legend bar, or a plain
// longitude/latitude picture, see cloud_picture.h) into the cloud map "Clouds (0 km).map"
// (latitude/longitude grid, one density byte per pixel) and its preview
// "Clouds (144 km).map", all in the program folder.

#include <cstdint>
#include <string>

#include "globe/engine/buffered_file.h"
#include "platform/image_codec.h"

inline constexpr char kCloudSourceFile[] = "Clouds.dat";
// The composite shipped with the program, taken when none was downloaded.
inline constexpr char kBuiltInCloudFile[] = "Clouds.int";
// A composite wider or taller than this is refused: its map (width W, height
// W / 2) would otherwise grow with a few bytes of GIF to gigabytes.
inline constexpr std::int32_t kMaxCompositeSide = 8192;
// What the decoder is told, so that it refuses a larger picture before it
// allocates anything for it.
inline constexpr platform::ImageLimits kCompositeLimits{kMaxCompositeSide, kMaxCompositeSide};
inline constexpr std::int32_t kCloudMapType = 3;
inline constexpr std::int32_t kMollweideReady = 137;

// The projection record; its derived values are filled on first use.
struct MollweideParams {
    std::int32_t magic;  // kMollweideReady once k1 and k2 are derived from R
    double R;            // sphere radius in image pixels (0: one radian per degree)
    double k1;           // R * sqrt(2): the half height of the ellipse
    double k2;           // k1 / 90
};

enum TransformResult : int {
    TRANSFORM_OK = 0,
    TRANSFORM_NO_LEGEND = 6,  // no legend row, or a legend that gives no scale
    TRANSFORM_MAP_OPEN = 7,
    TRANSFORM_MAP_READ = 8,
    TRANSFORM_MAP_WRITE = 9,
    TRANSFORM_PREVIEW_OPEN = 10,
    TRANSFORM_PREVIEW_WRITE = 11,
    TRANSFORM_BAD_IMAGE = 15,  // missing, no cloud picture, no memory, or no ellipse to be found
};

// Forward projection: degrees in, pixels from the ellipse centre out, y
// growing with lat (positive lat lies below the centre). Returns 0.
int projectMollweide(double lon, double lat, MollweideParams& params, double* x, double* y);

// What projectMollweide works out from the latitude alone, for a whole row
// of one latitude: x = xPerDegree * lon, and y. The same doubles as
// projectMollweide gives.
struct MollweideLatitude {
    double xPerDegree;
    double y;
};
MollweideLatitude mollweideLatitude(double lat, MollweideParams& params);

// The whole transformation in the program folder `folder`, reported through
// the status line; 0 or a TransformResult.
int transformCloudImage(const std::string& folder);

// What the transformation reads from a composite: the density of every
// palette index (0 for colours outside the legend), the legend row, the
// ellipse bounds and the geometry of the output map. The tool that draws
// the built-in composite checks its picture with the same reading.
struct CompositeLayout {
    std::int32_t legendRow;
    std::int32_t legendEntries;
    std::int32_t top, bottom, left, right;
    std::int32_t cx, cy;
    std::int32_t W, H;  // size of the cloud map
    double R;
    std::uint8_t densityTable[256];
};

// 0, TRANSFORM_NO_LEGEND or TRANSFORM_BAD_IMAGE (also for a composite
// larger than kMaxCompositeSide either way).
int analyseComposite(const platform::IndexedImage& image, CompositeLayout* layout);

// Row j (0 .. H - 1) of the cloud map of an analysed composite: the W
// densities of that latitude, west to east.
void projectCompositeRow(const platform::IndexedImage& image, const CompositeLayout& layout, std::int32_t j,
                         std::uint8_t* row);

// The date-line repair of a W x H map: for every row but the first, a zero
// first pixel after a cloudy last pixel of the row above is filled in, and
// so is a zero second pixel before a cloudy third. 0, 8 or 9.
int repairDateLineSeam(BufferedFile& map, std::int32_t W, std::int32_t H);
