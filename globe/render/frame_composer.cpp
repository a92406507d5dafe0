#include "globe/render/frame_composer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "base/numeric_limits.h"
#include "globe/cities/city_overlay.h"
#include "globe/engine/astronomy.h"
#include "globe/engine/bmp_header.h"
#include "globe/engine/buffered_file.h"
#include "globe/engine/colour_adjust.h"
#include "globe/engine/map_file.h"
#include "globe/engine/program_folder.h"
#include "globe/engine/projection.h"
#include "globe/render/render_progress.h"
#include "globe/render/smoothing.h"
#include "globe/render/star_field.h"
#include "platform/file.h"
#include "platform/mapped_file.h"

namespace {

constexpr std::int32_t kMapWindow = 100;
// The header goes through the window, the rows are written through in bands.
constexpr std::int32_t kOutputWindow = 4096;
constexpr std::int64_t kCloudPeriodSeconds = 2400000;

// Every value of the pixel pipeline is an integer kept to its low byte.
inline int lowByte(double value) {
    return truncatedLowByte(value);
}

struct Rgb {
    int red;
    int green;
    int blue;
};

Rgb fromColourRef(ColourRef colour) {
    return {static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
            static_cast<int>((colour >> 16) & 0xFF)};
}

bool aborted(const std::atomic<std::int32_t>* abortFlag) {
    return abortFlag && abortFlag->load(std::memory_order_relaxed) != 0;
}

// A day, urban or cloud map as the pixel loop reads it: mapped into memory
// where the system allows, which turns every read into a memory access, or
// else through a small file window. Either way a position outside the file
// (or past 32 bits) is a failed read.
class MapLayer {
public:
    bool open(const char* path) {
        if (mapped_.open(path)) return true;
        return window_.openFile(path, false, kMapWindow) == 0;
    }
    void close() {
        mapped_.close();
        window_.closeFile();
    }
    // True when the layer is mapped and holds at least `bytes` bytes: reads
    // below that never fail and several threads may make them at once.
    bool coversMapped(std::int64_t bytes) const { return mapped_.isOpen() && mapped_.size() >= bytes; }
    const std::uint8_t* mappedData() const { return mapped_.data(); }
    // Asks the processor to fetch a byte that a read will want shortly.
    void prefetch(std::int64_t position) const {
        if (mapped_.isOpen() && position >= 0 && position < mapped_.size())
            __builtin_prefetch(mapped_.data() + position);
    }
    bool read(std::int64_t position, std::uint8_t* destination, std::int32_t count) {
        if (position < 0 || position > 0x7FFFFFFF - count) return false;
        if (mapped_.isOpen()) {
            if (position > mapped_.size() - count) return false;
            std::memcpy(destination, mapped_.data() + position, static_cast<size_t>(count));
            return true;
        }
        return window_.readAt(static_cast<std::int32_t>(position), destination, count) == 0;
    }

private:
    platform::MappedFile mapped_;
    BufferedFile window_;
};

// Everything the per-pixel work needs that stays fixed during the frame.
struct FrameSetup {
    const ViewSettings* record;
    const ProgressSink* rowProgress;  // nullptr for previews, whose rows report nothing
    double sunSinLatitude;
    double sunCosLatitude;
    double sunLongitude;
    EaseTable ease;
    Rgb night;
    Rgb background;
    double colorization;  // 0..1, how far the night side takes the night colour
    // The grey value (b + 5g + 2r)/2040 of every weighted sum 0..2040.
    std::array<double, 2041> nightGrey;
    double surelyNight;  // bandBounds
    double surelyDay;
    // The ease table's ends are exactly 0 and 1: a pixel wholly on the day or
    // the night side is that side's colour without the blend.
    bool plainEnds;
    std::int32_t mapWidth;
    std::int32_t drift;
    bool urbanOpen;
    bool cloudOpen;
    // Every open map is mapped and holds every pixel of the record's map
    // size: its bytes are read straight from these (nullptr: a layer left out).
    bool wholeMaps = false;
    const std::uint8_t* dayBytes = nullptr;
    const std::uint8_t* urbanBytes = nullptr;
    const std::uint8_t* cloudBytes = nullptr;
    // How far a cloud density 1..255 whitens the ground (0 for none).
    std::array<double, 256> cloudAlpha;
    // [density][value]: a map byte whitened by a cloud of that density.
    std::vector<std::uint8_t> whitened;
    ColourAdjustmentTable dayAdjustment{ColourAdjustment{0, 0, 0}};
    ColourAdjustmentTable nightAdjustment{ColourAdjustment{0, 0, 0}};
};

void buildCloudAlpha(const ViewSettings& r, FrameSetup& frame) {
    frame.cloudAlpha[0] = 0.0;
    int d = r.cloudDensity;
    double gamma = d > 0 ? 1.0 / (1.0 + 0.05 * d) : 100.0 / (d + 100.001);
    for (int c = 1; c < 256; ++c) frame.cloudAlpha[c] = std::pow(c / 255.0, gamma) * r.cloudOpacity / 100.0;
    frame.whitened.resize(256 * 256);
    for (int c = 0; c < 256; ++c) {
        const double alpha = frame.cloudAlpha[c];
        for (int v = 0; v < 256; ++v)
            frame.whitened[c * 256 + v] = static_cast<std::uint8_t>(lowByte(v + (255 - v) * alpha));
    }
}

// The values of the last pixel, which a failed map read keeps, and the sun
// terms of the last latitude, which every pixel of a flat-map row shares.
struct PixelState {
    std::uint8_t day[3] = {0, 0, 0};  // blue, green, red
    std::uint8_t urban = 0;
    std::uint8_t cloud = 0;
    double latitude = std::numeric_limits<double>::quiet_NaN();
    double sinLatitude = 0;
    double cosLatitude = 0;
    // The twilight band of this latitude, as cosines of the Sun's zenith
    // angle: full night at or below nightEdge, full day at or above dayEdge;
    // worked out only for a pixel that may lie inside it.
    bool edgesKnown = false;
    double nightEdge = 0;
    double dayEdge = 0;
};

void latitudeTerms(double latitude, PixelState& state) {
    if (latitude == state.latitude) return;
    state.latitude = latitude;
    state.sinLatitude = std::sin(latitude);
    state.cosLatitude = std::cos(latitude);
    state.edgesKnown = false;
}

// The band is centred a little below the horizon, where refraction and the
// Sun's disc still give light, and reaches three times as far into the day
// as into the night.
constexpr double kBandCentre = 1.04 * std::numbers::pi / 2.0;

void bandEdges(const ViewSettings& r, PixelState& state) {
    if (state.edgesKnown) return;
    state.edgesKnown = true;
    // The band's width as a fraction of a day, from the equator's setting to
    // the poles' one.
    // In doubles: the difference of two stored widths may not fit 32 bits.
    const double equator = r.transitionAtEquator, poles = r.transitionAtPoles;
    double width = (equator + (poles - equator) * (1.0 - state.cosLatitude)) / 1440.0;
    state.nightEdge = std::cos((1.0 + width) * kBandCentre);
    state.dayEdge = std::cos((1.0 - 3.0 * width) * kBandCentre);
}

// Bounds of every latitude's band (bandEdges): a pixel at or below
// surelyNight is full night, one at or above surelyDay full day, whatever
// its latitude. They hold for widths from 0 to 0.3 of a day, where both
// edges' angles stay inside 0..pi and so fall as the width grows: the
// narrowest and the widest band bound them, moved outwards by far more than
// the rounding of a width. Other widths get bounds that nothing passes.
void bandBounds(const ViewSettings& r, double& surelyNight, double& surelyDay) {
    surelyNight = -std::numeric_limits<double>::infinity();
    surelyDay = std::numeric_limits<double>::infinity();
    const double equator = r.transitionAtEquator / 1440.0, poles = r.transitionAtPoles / 1440.0;
    const double widest = std::max(equator, poles);
    if (std::min(equator, poles) < 0.0 || widest > 0.3) return;
    constexpr double kMargin = 1e-9;
    surelyNight = std::cos((1.0 + widest) * kBandCentre) - kMargin;
    surelyDay = std::cos((1.0 - 3.0 * widest) * kBandCentre) + kMargin;
}

// Reads the map bytes of map pixel e (the cloud byte at cloudE, which the
// drift moves); a byte that cannot be read keeps the last pixel's value.
void readMapPixel(const FrameSetup& frame, std::int64_t e, std::int64_t cloudE, MapLayer& dayMap, MapLayer& urbanMap,
                  MapLayer& cloudMap, PixelState& state) {
    if (frame.wholeMaps) {
        std::memcpy(state.day, frame.dayBytes + 3 * e, 3);
        if (frame.urbanBytes) state.urban = frame.urbanBytes[e];
        if (frame.cloudBytes) state.cloud = frame.cloudBytes[cloudE];
        return;
    }
    std::uint8_t bytes[3];
    if (dayMap.read(3 * e, bytes, 3)) std::memcpy(state.day, bytes, 3);
    if (frame.urbanOpen) urbanMap.read(e, &state.urban, 1);
    if (frame.cloudOpen) cloudMap.read(cloudE, &state.cloud, 1);
}

// The colour of an Earth pixel from its map bytes (in `state`), the sine of
// the Sun's elevation there and the latitude terms of `state`.
void shadeEarthPixel(const FrameSetup& frame, PixelState& state, double s, double rim, std::uint8_t* out) {
    const ViewSettings& r = *frame.record;
    int b0 = state.day[0];
    int g0 = state.day[1];
    int r0 = state.day[2];
    int u = frame.urbanOpen ? state.urban : 0;
    int c = frame.cloudOpen ? state.cloud : 0;

    double alpha = 0.0;
    if (c > 0) {
        alpha = frame.cloudAlpha[c];
        const std::uint8_t* whitened = &frame.whitened[static_cast<std::size_t>(c) << 8];
        b0 = whitened[b0];
        g0 = whitened[g0];
        r0 = whitened[r0];
    }
    double clearSky = frame.cloudOpen ? 1.0 - alpha : 1.0;

    double f;
    if (r.dayView && r.nightView) {
        if (s <= frame.surelyNight) {
            f = 0.0;
        } else if (s >= frame.surelyDay) {
            f = 1.0;
        } else {
            bandEdges(r, state);
            f = s <= state.nightEdge ? 0.0
                : s >= state.dayEdge ? 1.0
                                     : (s - state.nightEdge) / (state.dayEdge - state.nightEdge);
        }
    } else
        f = (r.nightView && !r.dayView) ? 0.0 : 1.0;
    // A position that is no number (a damaged viewpoint) is night, so that f
    // always indexes the ease table inside its 257 entries.
    if (!(f >= 0.0)) f = 0.0;
    if (f > 1.0) f = 1.0;
    double s3 = s * s * s;

    int dr = 0, dg = 0, db = 0;
    if (f > 0.0) {
        dr = r0, dg = g0, db = b0;
        int l0 = frame.dayAdjustment.apply(&dr, &dg, &db);
        if (u != 0 && r.urbanAreas != 0) {
            double w = u * r.urbanAreas / (255.0 * 100.0) * clearSky;
            dr = lowByte(dr + (l0 - dr) * w);
            dg = lowByte(dg + (l0 - dg) * w);
            db = lowByte(db + (l0 - db) * w);
        }
        if (s3 > 0.0 && r.sunlightEffect > 0) {
            double glare = s3 * s3 * s3 * r.sunlightEffect * 1.53;
            dr = lowByte(dr * (255.0 - glare) / 255.0 + glare);
            dg = lowByte(dg * (255.0 - glare) / 255.0 + glare);
            db = lowByte(db * (255.0 - glare) / 255.0 + glare);
        }
    }

    int nr = 0, ng = 0, nb = 0;
    if (f < 1.0) {
        double y = frame.nightGrey[b0 + 5 * g0 + 2 * r0];
        double q = frame.colorization;
        nr = lowByte(r0 + q * (y * frame.night.red - r0));
        ng = lowByte(g0 + q * (y * frame.night.green - g0));
        nb = lowByte(b0 + q * (y * frame.night.blue - b0));
        frame.nightAdjustment.apply(&nr, &ng, &nb);
        if (s3 < 0.0 && r.sunlightEffect > 0) {
            double k = 1.0 + r.sunlightEffect * s3 / 100.0;
            nr = lowByte(nr * k);
            ng = lowByte(ng * k);
            nb = lowByte(nb * k);
        }
        if (u != 0 && r.nightLights != 0) {
            double n = 1.0 - f;
            double w = r.nightLights * n / 100.0 * clearSky;
            const RampColour& light = nightLightsRamp[truncateSaturated(u * n * n * n) & 0xFF];
            nr = lowByte(nr + (light.red - nr) * w);
            ng = lowByte(ng + (light.green - ng) * w);
            nb = lowByte(nb + (light.blue - nb) * w);
        }
    }

    int red, green, blue;
    if (frame.plainEnds && (f == 0.0 || f == 1.0)) {
        red = nr + dr;  // the other side's values are 0
        green = ng + dg;
        blue = nb + db;
    } else {
        double eased = frame.ease[truncateSaturated(256.0 * f)];
        red = lowByte(nr + eased * (dr - nr));
        green = lowByte(ng + eased * (dg - ng));
        blue = lowByte(nb + eased * (db - nb));
    }

    if (rim > 0.98 && rim <= 1.0) {
        double t = std::pow(50.0 * (rim - 0.98), 5);
        red = lowByte(red + (frame.background.red - red) * t);
        green = lowByte(green + (frame.background.green - green) * t);
        blue = lowByte(blue + (frame.background.blue - blue) * t);
    }
    out[0] = static_cast<std::uint8_t>(blue);
    out[1] = static_cast<std::uint8_t>(green);
    out[2] = static_cast<std::uint8_t>(red);
}

void backgroundPixel(const FrameSetup& frame, const StarField& stars, std::int32_t x, std::int32_t y,
                     std::uint8_t* out) {
    Rgb colour = frame.background;
    if (stars.active()) {
        double cover = stars.coverAt(x, y);
        if (cover > 0.0) {
            colour.red = static_cast<int>(colour.red + (255 - colour.red) * cover);
            colour.green = static_cast<int>(colour.green + (255 - colour.green) * cover);
            colour.blue = static_cast<int>(colour.blue + (255 - colour.blue) * cover);
        }
    }
    out[0] = static_cast<std::uint8_t>(colour.blue);
    out[1] = static_cast<std::uint8_t>(colour.green);
    out[2] = static_cast<std::uint8_t>(colour.red);
}

// Where a row's background pixels go: the plain background, with the stars
// painted at once where one may reach, or, while helper threads compose rows
// and the star field must advance row by row on one thread, marked for the
// stars to be painted afterwards.
struct Background {
    const StarField& stars;
    const std::uint8_t* reach;  // StarField::markReach of the row, or nullptr: no stars now
    std::uint8_t* starMask;     // one byte a pixel of the row, or nullptr
    void paint(const FrameSetup& frame, std::int32_t x, std::int32_t y, std::uint8_t* out) const {
        if (reach && reach[x]) {
            backgroundPixel(frame, stars, x, y, out);
            return;
        }
        out[0] = static_cast<std::uint8_t>(frame.background.blue);
        out[1] = static_cast<std::uint8_t>(frame.background.green);
        out[2] = static_cast<std::uint8_t>(frame.background.red);
        if (starMask) starMask[x] = 1;
    }
};

// The map column, cloud column and Sun term of each output column of a flat
// map: the longitude, and so the hour angle to the Sun, changes only along a
// row.
struct FlatColumn {
    bool onMap;
    std::int32_t mapX;
    std::int32_t cloudX;
    double cosHourAngle;
};

struct PixelSource {
    const FrameSetup& frame;
    MapLayer& dayMap;
    MapLayer& urbanMap;
    MapLayer& cloudMap;
};

// One output row into `out` (3 bytes a pixel), left to right; false as soon
// as the abort flag is set after a pixel.
bool composeFlatRow(const PixelSource& source, const PixelProjection& projection,
                    const std::vector<FlatColumn>& columns, const Background& background, std::int32_t y,
                    PixelState& state, std::uint8_t* out, const std::atomic<std::int32_t>* abortFlag) {
    const FrameSetup& frame = source.frame;
    FlatAxis row = flatRowOnMap(projection, y);
    double sinTerm = 0, cosTerm = 0;
    std::int64_t rowStart = 0;
    if (row.onMap) {
        latitudeTerms(row.angle, state);
        sinTerm = state.sinLatitude * frame.sunSinLatitude;
        cosTerm = state.cosLatitude * frame.sunCosLatitude;
        rowStart = static_cast<std::int64_t>(row.mapIndex) * frame.mapWidth;
    }
    const std::int32_t width = static_cast<std::int32_t>(columns.size());
    for (std::int32_t x = 0; x < width; ++x, out += 3) {
        const FlatColumn& column = columns[x];
        if (row.onMap && column.onMap) {
            readMapPixel(frame, rowStart + column.mapX, rowStart + column.cloudX, source.dayMap, source.urbanMap,
                         source.cloudMap, state);
            shadeEarthPixel(frame, state, sinTerm + cosTerm * column.cosHourAngle, 0.0, out);
        } else {
            background.paint(frame, x, y, out);
        }
        if (aborted(abortFlag)) return false;
    }
    return true;
}

bool composeGlobeRow(const PixelSource& source, const PixelProjection& projection, std::int32_t width,
                     const Background& background, std::int32_t y, PixelState& state, std::uint8_t* out,
                     const std::atomic<std::int32_t>* abortFlag) {
    const FrameSetup& frame = source.frame;
    // The map bytes of a globe's row lie scattered over the maps: each
    // pixel's are fetched while the pixel before it is projected and shaded.
    struct Projected {
        bool onEarth = false;
        PixelOnMap at;
        std::int64_t e = 0;
        std::int64_t cloudE = 0;
    };
    auto project = [&](std::int32_t x, Projected& pixel) {
        pixel.onEarth = pixelToMap(projection, x, y, pixel.at);
        if (!pixel.onEarth) return;
        pixel.e = static_cast<std::int64_t>(pixel.at.mapY) * frame.mapWidth + pixel.at.mapX;
        pixel.cloudE = pixel.e;
        if (frame.drift != 0)
            pixel.cloudE = static_cast<std::int64_t>(pixel.at.mapY) * frame.mapWidth +
                           (std::int64_t{pixel.at.mapX} + frame.drift) % frame.mapWidth;
        source.dayMap.prefetch(3 * pixel.e);
        if (frame.urbanOpen) source.urbanMap.prefetch(pixel.e);
        if (frame.cloudOpen) source.cloudMap.prefetch(pixel.cloudE);
    };
    Projected next;
    if (width > 0) project(0, next);
    for (std::int32_t x = 0; x < width; ++x, out += 3) {
        const Projected pixel = next;
        if (x + 1 < width) project(x + 1, next);
        const PixelOnMap& at = pixel.at;
        if (pixel.onEarth) {
            readMapPixel(frame, pixel.e, pixel.cloudE, source.dayMap, source.urbanMap, source.cloudMap, state);
            latitudeTerms(at.latitude, state);
            double s = state.sinLatitude * frame.sunSinLatitude +
                       state.cosLatitude * frame.sunCosLatitude * std::cos(at.longitude - frame.sunLongitude);
            shadeEarthPixel(frame, state, s, at.rim, out);
        } else {
            background.paint(frame, x, y, out);
        }
        if (aborted(abortFlag)) return false;
    }
    return true;
}

std::vector<FlatColumn> flatColumns(const FrameSetup& frame, const PixelProjection& projection, std::int32_t width) {
    std::vector<FlatColumn> columns(static_cast<size_t>(width));
    for (std::int32_t x = 0; x < width; ++x) {
        FlatAxis axis = flatColumnOnMap(projection, x);
        FlatColumn& column = columns[x];
        column.onMap = axis.onMap;
        column.mapX = axis.mapIndex;
        column.cloudX = axis.mapIndex;
        if (frame.drift != 0)
            column.cloudX = static_cast<std::int32_t>((std::int64_t{axis.mapIndex} + frame.drift) % frame.mapWidth);
        column.cosHourAngle = std::cos(axis.angle - frame.sunLongitude);
    }
    return columns;
}

// Rows are composed top first into a band of whole stored rows (bottom row
// first, as the file keeps them), and each band goes to the file in one write.
constexpr std::int32_t kBandBytes = 1 << 20;

// What every thread composing a band shares. Each claims the next row not
// yet taken, so that a thread held up elsewhere (this one, painting the stars
// of the band before and writing it) leaves more rows to the others; a row
// gives the same pixels on any thread.
struct RowComposer {
    const PixelSource& source;
    const PixelProjection& projection;
    const std::vector<FlatColumn>& columns;  // empty for a globe
    const StarField& stars;
    const std::atomic<std::int32_t>* abortFlag;
    std::int32_t width;
    std::int32_t rowSize;
    int threads;
    bool deferStars;  // several threads: background pixels are marked, the stars come later
    // The band being composed.
    std::uint8_t* band;
    std::uint8_t* starMask;
    const std::uint8_t* reach;  // one thread: where the stars of the row being composed may reach
    std::int32_t bandTop = 0;
    std::int32_t rows = 0;
    std::atomic<std::int32_t> nextRow{0};

    std::uint8_t* rowOut(std::int32_t i) const { return band + static_cast<size_t>(rows - 1 - i) * rowSize; }

    // False when the abort flag stopped it.
    bool composeRow(std::int32_t i, PixelState& state) const {
        Background background{stars, threads == 1 && stars.active() ? reach : nullptr,
                              deferStars ? starMask + static_cast<size_t>(i) * width : nullptr};
        std::int32_t y = bandTop + i;
        return columns.empty()
                   ? composeGlobeRow(source, projection, width, background, y, state, rowOut(i), abortFlag)
                   : composeFlatRow(source, projection, columns, background, y, state, rowOut(i), abortFlag);
    }
    void composeClaimedRows() {
        PixelState state;
        for (std::int32_t i = nextRow.fetch_add(1, std::memory_order_relaxed); i < rows;
             i = nextRow.fetch_add(1, std::memory_order_relaxed))
            if (!composeRow(i, state)) return;
    }
};

void composeClaimedRows(void* composer) {
    static_cast<RowComposer*>(composer)->composeClaimedRows();
}

// The helper threads of one band: started on it, then joined by finish, where
// this thread composes what they have not claimed (all of it when none could
// be started). Leaving the scope joins them too.
class BandCrew {
public:
    explicit BandCrew(RowComposer& composer) : composer_(composer) {}
    ~BandCrew() { join(); }
    BandCrew(const BandCrew&) = delete;
    BandCrew& operator=(const BandCrew&) = delete;

    void start(std::int32_t bandTop, std::int32_t rows, platform::ThreadPriority priority) {
        composer_.bandTop = bandTop;
        composer_.rows = rows;
        composer_.nextRow.store(0, std::memory_order_relaxed);
        if (composer_.deferStars)
            std::fill_n(composer_.starMask, static_cast<size_t>(rows) * composer_.width, std::uint8_t{0});
        helpers_ = std::vector<platform::Thread>(static_cast<size_t>(composer_.threads - 1));
        for (platform::Thread& helper : helpers_) helper.start(composeClaimedRows, &composer_, priority);
    }
    void finish() {
        composer_.composeClaimedRows();
        join();
    }

private:
    void join() {
        for (platform::Thread& helper : helpers_) helper.join();
        helpers_.clear();
    }

    RowComposer& composer_;
    std::vector<platform::Thread> helpers_;
};

// The BMP header and every row into the open output file, top row last in
// the file; stops, leaving the file as it is, as soon as the abort flag is set.
int composeRows(const FrameSetup& frame, BufferedFile& output, const PixelSource& source, StarField& stars, int threads,
                platform::ThreadPriority priority, const std::atomic<std::int32_t>* abortFlag) {
    const ViewSettings& r = *frame.record;
    const std::int32_t width = r.outputWidth;
    const std::int32_t height = r.outputHeight;
    if (int code = writeBmpHeader(output, width, height)) return code == kBmpHeaderWriteFailed ? FRAME_HEADER : code;

    const std::int32_t rowSize = bmpRowSize(width);
    const std::int64_t progressRows = r.antiAliasing ? 2LL * height : height;
    auto reportRow = [&](std::int32_t y) {
        reportRenderProgress(frame.rowProgress, static_cast<int>(100LL * y / progressRows));
    };
    PixelProjection projection = preparePixelProjection(r);
    const bool flat = !projection.globe && projection.mapWidth > 0 && projection.mapHeight > 0;
    std::vector<FlatColumn> columns;
    if (flat) columns = flatColumns(frame, projection, width);

    const std::int32_t bandRows = std::clamp(kBandBytes / rowSize, 1, height);
    threads = std::clamp(threads, 1, bandRows);
    const bool deferStars = threads > 1 && stars.active();
    std::vector<std::uint8_t> reach(stars.active() ? static_cast<size_t>(width) : 0);
    auto writeBand = [&](const RowComposer& composer) {
        const std::int32_t bandBottom = composer.bandTop + composer.rows - 1;
        return output.writeThrough(kBmpHeaderSize + (height - 1 - bandBottom) * rowSize, composer.band,
                                   composer.rows * rowSize) == 0;
    };

    if (threads == 1) {
        std::vector<std::uint8_t> band(static_cast<size_t>(bandRows) * rowSize, 0);
        RowComposer composer{source,  projection, columns,    stars,       abortFlag, width,
                             rowSize, threads,    deferStars, band.data(), nullptr,   reach.data()};
        PixelState state;
        for (std::int32_t bandTop = 0; bandTop < height; bandTop += bandRows) {
            composer.bandTop = bandTop;
            composer.rows = std::min(bandRows, height - bandTop);
            for (std::int32_t i = 0; i < composer.rows; ++i) {
                stars.advanceToRow(bandTop + i);
                if (stars.active()) stars.markReach(bandTop + i, reach.data());
                reportRow(bandTop + i);
                if (!composer.composeRow(i, state)) return FRAME_OK;
            }
            if (!writeBand(composer)) return FRAME_CREATE;
        }
        return FRAME_OK;
    }

    // Two bands in turn: the helpers compose the next one while this thread
    // paints the stars of the one before and writes it.
    std::vector<std::uint8_t> bands[2], starMasks[2];
    for (int b = 0; b < 2; ++b) {
        bands[b].assign(static_cast<size_t>(bandRows) * rowSize, 0);
        if (deferStars) starMasks[b].resize(static_cast<size_t>(bandRows) * width);
    }
    RowComposer composers[2] = {
        {source, projection, columns, stars, abortFlag, width, rowSize, threads, deferStars, bands[0].data(),
         starMasks[0].data(), nullptr},
        {source, projection, columns, stars, abortFlag, width, rowSize, threads, deferStars, bands[1].data(),
         starMasks[1].data(), nullptr},
    };
    BandCrew crews[2] = {BandCrew(composers[0]), BandCrew(composers[1])};
    reportRow(0);
    crews[0].start(0, std::min(bandRows, height), priority);
    crews[0].finish();
    for (int b = 0;; b ^= 1) {
        const RowComposer& composer = composers[b];
        if (aborted(abortFlag)) return FRAME_OK;
        const std::int32_t nextTop = composer.bandTop + composer.rows;
        if (nextTop < height) crews[b ^ 1].start(nextTop, std::min(bandRows, height - nextTop), priority);
        // The star field walks down the rows on this thread alone: its
        // random draws come out in the same order as on one thread.
        for (std::int32_t i = 0; i < composer.rows; ++i) {
            const std::int32_t y = composer.bandTop + i;
            stars.advanceToRow(y);
            if (y > 0) reportRow(y);
            if (!deferStars) continue;
            const std::uint8_t* marks = composer.starMask + static_cast<size_t>(i) * width;
            std::uint8_t* out = composer.rowOut(i);
            stars.markReach(y, reach.data());
            for (std::int32_t x = 0; x < width; ++x)
                if (marks[x] && reach[x]) backgroundPixel(frame, stars, x, y, out + 3 * x);
            if (aborted(abortFlag)) return FRAME_OK;
        }
        if (!writeBand(composer)) return FRAME_CREATE;
        if (nextTop >= height) return FRAME_OK;
        crews[b ^ 1].finish();
    }
}

// Output sizes whose file would not fit 32-bit positions are refused like a
// file that cannot be created.
bool reasonableOutput(const ViewSettings& r) {
    if (r.outputWidth <= 0 || r.outputHeight <= 0) return false;
    return kBmpHeaderSize + static_cast<std::int64_t>(r.outputHeight) * bmpRowSize(r.outputWidth) <= 0x7FFFFFFF;
}

}  // namespace

void buildEaseTable(EaseTable& table) {
    for (int i = 0; i <= 256; ++i)
        table[i] = (std::sin(-std::numbers::pi / 2 + i * std::numbers::pi / 256) + 1.0) / 2.0;
}

void temporaryFramePath(const char* targetPath, char* destination, int destinationSize) {
    int length = std::snprintf(destination, static_cast<size_t>(destinationSize), "%s.tmp", targetPath);
    if (length < 0 || length >= destinationSize) destination[0] = '\0';
}

std::int32_t cloudDrift(std::int64_t secondsSince1970, std::int32_t mapWidth) {
    if (mapWidth <= 0) return 0;
    std::int64_t remainder = secondsSince1970 % kCloudPeriodSeconds;
    if (remainder < 0) remainder += kCloudPeriodSeconds;
    double f = static_cast<double>(kCloudPeriodSeconds - remainder);
    return static_cast<std::int32_t>(static_cast<std::int64_t>(f * mapWidth / kCloudPeriodSeconds) % mapWidth);
}

int renderFrame(const RenderContext& context, const char* targetPath, const ViewSettings& record,
                const std::atomic<std::int32_t>* abortFlag, std::int32_t desktopWidth, std::int32_t desktopHeight) {
    FrameSetup frame{};
    frame.record = &record;
    // Frames on a preview map are previews: they report only their end.
    frame.rowProgress = record.mapWidth == kPreviewMapWidth ? nullptr : context.progress;
    SubSolarPoint sun = sunPosition(record.renderTime);
    frame.sunSinLatitude = std::sin(sun.latitude);
    frame.sunCosLatitude = std::cos(sun.latitude);
    frame.sunLongitude = sun.longitude;
    buildEaseTable(frame.ease);
    frame.plainEnds = frame.ease[0] == 0.0 && frame.ease[256] == 1.0;
    frame.colorization = record.colorization / 100.0;
    for (int sum = 0; sum <= 2040; ++sum) frame.nightGrey[sum] = sum / 2040.0;
    bandBounds(record, frame.surelyNight, frame.surelyDay);
    buildCloudAlpha(record, frame);
    frame.dayAdjustment =
        ColourAdjustmentTable(ColourAdjustment(record.dayColour, record.dayContrast, record.dayBrightness));
    frame.nightAdjustment =
        ColourAdjustmentTable(ColourAdjustment(record.nightSaturation, record.nightContrast, record.nightBrightness));
    frame.night = fromColourRef(record.nightColour);
    frame.background = fromColourRef(record.backgroundColour);
    frame.mapWidth = record.mapWidth;

    char temporary[kPathCapacity];
    temporaryFramePath(targetPath, temporary, sizeof temporary);

    MapLayer dayMap, urbanMap, cloudMap;
    BufferedFile output;
    StarField stars;
    int result = FRAME_OK;
    char dayName[sizeof record.mapName + 1] = {};
    std::memcpy(dayName, record.mapName, sizeof record.mapName);  // a stored name may lack its NUL
    std::string dayPath = mapFilePath(context.programFolder, dayName);
    // Only a plain name of a map in the program folder is ever opened.
    if (!isPlainMapName(record.mapName, sizeof record.mapName) || record.mapWidth <= 0 || record.mapHeight <= 0 ||
        !dayMap.open(dayPath.c_str())) {
        result = FRAME_DAY_MAP;
    } else {
        char layerPath[kPathCapacity];
        withMapTheme(dayPath.c_str(), "Urban", layerPath, sizeof layerPath);
        // A layer map cut short or damaged is left out, as a missing one is.
        frame.urbanOpen = layerPath[0] && isCompleteMapFile(layerPath) && urbanMap.open(layerPath);
        if (record.clouds) {
            withMapTheme(dayPath.c_str(), "Clouds", layerPath, sizeof layerPath);
            // Read pixel for pixel with the day map: one of another size would
            // put its clouds in the wrong places, or past its end.
            MapTrailer cloudTrailer;
            frame.cloudOpen = layerPath[0] && readMapTrailer(layerPath, &cloudTrailer) &&
                              cloudTrailer.width == record.mapWidth && cloudTrailer.height == record.mapHeight &&
                              cloudMap.open(layerPath);
        }
        if (frame.cloudOpen && context.options.cloudsMode == 0) frame.drift = cloudDrift(context.now, record.mapWidth);
        if (record.background && record.starBrightness && record.starDensity)
            stars.setUp(record.outputWidth, record.starDensity, record.starBrightness);

        if (!temporary[0] || !reasonableOutput(record) || output.openFile(temporary, true, kOutputWindow) != 0) {
            result = FRAME_CREATE;
        } else {
            PixelSource source{frame, dayMap, urbanMap, cloudMap};
            // A map shorter than the record says repeats the last byte read
            // for every byte missing, which only one thread walking the rows
            // in order reproduces; so do maps read through a file window.
            std::int64_t pixels = static_cast<std::int64_t>(record.mapWidth) * record.mapHeight;
            bool wholeMaps = dayMap.coversMapped(3 * pixels) && (!frame.urbanOpen || urbanMap.coversMapped(pixels)) &&
                             (!frame.cloudOpen || cloudMap.coversMapped(pixels));
            int threads = wholeMaps ? context.threads : 1;
            if (wholeMaps) {
                frame.wholeMaps = true;
                frame.dayBytes = dayMap.mappedData();
                if (frame.urbanOpen) frame.urbanBytes = urbanMap.mappedData();
                if (frame.cloudOpen) frame.cloudBytes = cloudMap.mappedData();
            }
            result = composeRows(frame, output, source, stars, threads, context.priority, abortFlag);
            if (result == FRAME_OK)
                output.truncateAt(kBmpHeaderSize + record.outputHeight * bmpRowSize(record.outputWidth));
        }
        dayMap.close();
        output.closeFile();

        // An aborted frame is never copied, so it is not finished either.
        if (result == FRAME_OK && !aborted(abortFlag) && record.antiAliasing)
            result = smoothImage(temporary, record.smoothness, frame.rowProgress, abortFlag);
        if (result == FRAME_OK && !aborted(abortFlag) && record.cities && record.cityCount > 0)
            result = drawCityOverlay(temporary, record, desktopWidth > 0 ? desktopWidth : record.outputWidth,
                                     desktopHeight > 0 ? desktopHeight : record.outputHeight,
                                     cityTablesIn(context.programFolder), cityClock(context));
    }

    stars.release();
    reportRenderProgress(context.progress, 100);
    urbanMap.close();
    cloudMap.close();
    if (result == FRAME_OK && !aborted(abortFlag)) {
        // Renamed over the target in one step where the system allows; a
        // target that another program holds open (a desktop showing it, on
        // Windows) is copied over instead.
        if (!platform::replaceFile(temporary, targetPath) && !platform::copyFile(temporary, targetPath))
            return FRAME_REPLACE;
        platform::deleteFile(temporary);
    }
    return result;
}
