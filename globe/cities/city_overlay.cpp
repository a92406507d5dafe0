/*
 * Draws the labels of a page's cities into a finished BMP file. drawCityOverlay first looks up
 * each city and lets projectCityPoint turn its longitude and latitude into a picture position,
 * keeping those inside the clip rectangle. It then draws one label at a time on a scratch canvas
 * and copies it pixel by pixel into the file, which is opened only when a city is visible and the
 * canvas could be made. readLabelablePictureSize applies the same header check without drawing.
 */
#include "globe/cities/city_overlay.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/bmp_format.h"
#include "globe/cities/city_database.h"
#include "globe/engine/buffered_file.h"
#include "platform/text_drawing.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr std::int32_t kBmpWindow = 65536;
constexpr platform::Colour kMarkerRed = 0x0000FF;
constexpr platform::Colour kColourMask = 0xFFFFFF;

struct CityPoint {
    std::uint16_t number;
    int x;
    int y;
};

// The picture as the composer writes it; anything else is refused so that no
// pixel write can land outside the picture.
struct PictureSize {
    std::int32_t width;
    std::int32_t height;
    // Bytes per row: BMP rows are padded to a multiple of four, so 10 pixels take 32 bytes, not
    // 30.
    std::int64_t rowSize;
};

bool readPictureSize(BufferedFile& file, PictureSize& size) {
    std::uint8_t header[kBmpHeaderSize];
    if (file.readAt(0, header, kBmpHeaderSize) != 0) return false;
    if (!parseBmpHeader(header, file.fileSize(), size.width, size.height)) return false;
    size.rowSize = bmpRowSize(size.width);
    return true;
}

// Colours hold red in the lowest byte, so shifts of 0, 8 and 16 give red, green and blue.
std::uint8_t channel(platform::Colour c, int shift) {
    return static_cast<std::uint8_t>((c >> shift) & 0xFF);
}

}  // namespace

// Both angles are in radians. x and y may be written even when the result is false, so they count
// only on true.
bool projectCityPoint(const ViewSettings& view, double longitude, double latitude, int& x, int& y) {
    const PixelRect& out = view.screenRect;
    if (view.projection == PROJECTION_MAP) {
        const PixelRect& area = view.mapRect;
        const double mapWidth = view.mapWidth;
        // The factors here and below are 1/(2 pi) and -1/pi: the whole map spans 2 pi of longitude
        // and pi of latitude, with row 0 at the north pole.
        double mx = std::trunc((longitude + kPi) * mapWidth * 0.15915494309189535);
        double my = std::trunc((latitude - kPi / 2) * view.mapHeight * -0.3183098861837907);
        // The shown area may run across the map's edge: with a map 1000 wide and an area from 900
        // to 1100, column 50 becomes 1050.
        if (mx < area.left) mx += mapWidth;
        if (mx >= area.right) mx -= mapWidth;
        const double areaWidth = static_cast<double>(area.right) - area.left + 1;
        const double areaHeight = static_cast<double>(area.bottom) - area.top + 1;
        if (areaWidth == 0 || areaHeight == 0) return false;
        double px =
            std::trunc((mx - area.left) / areaWidth * (static_cast<double>(out.right) - out.left + 1) + out.left);
        double py =
            std::trunc((my - area.top) / areaHeight * (static_cast<double>(out.bottom) - out.top + 1) + out.top);
        // Converting a double beyond the range of int is undefined; written as a negation, the
        // test refuses NaN too.
        if (!(std::fabs(px) < 1e9 && std::fabs(py) < 1e9)) return false;
        x = static_cast<int>(px);
        y = static_cast<int>(py);
    } else {
        const double alpha = view.viewLongitude;
        const double beta = view.viewLatitude;
        const double a = std::cos(longitude) * std::cos(latitude);
        const double b = std::sin(longitude) * std::cos(latitude);
        const double s = std::sin(latitude);
        // Turns the city's unit vector so that the view's centre faces the viewer. A city exactly
        // at the centre has x1 and height 0 and depth 1; a negative depth lies behind the globe's
        // rim.
        const double x1 = b * std::cos(alpha) - a * std::sin(alpha);
        const double y1 = a * std::cos(alpha) + b * std::sin(alpha);
        const double z1 = s;
        const double depth = y1 * std::cos(beta) + z1 * std::sin(beta);
        const double height = z1 * std::cos(beta) - y1 * std::sin(beta);
        if (!(depth >= 0)) return false;  // the far side (NaN included)
        // The radius comes from the width alone and serves both axes, so the disc is as high as it
        // is wide.
        const double r = (static_cast<double>(out.right) - out.left + 1) * 0.5;
        x = static_cast<int>(std::trunc(r + out.left + r * x1));
        y = static_cast<int>(std::trunc(r + out.top - r * height));
    }
    const PixelRect& clip = view.clipRect;
    return clip.left <= x && x < clip.right && clip.top <= y && y < clip.bottom;
}

int drawCityOverlay(const char* bmpPath, const ViewSettings& view, int desktopWidth, int desktopHeight,
                    const CityTableFiles& tables, std::int64_t labelTime) {
    int result = 0;
    CityPoint visible[kCityListCapacity];
    int visibleCount = 0;
    const int count = view.cityCount < kCityListCapacity ? view.cityCount : kCityListCapacity;
    char line[kLineCapacity];
    for (int i = 0; i < count; ++i) {
        const std::uint16_t number = view.cityList[i];
        // No country line is asked for yet: a city whose country cannot be found is still placed,
        // and formatCityLabelAt makes the second loop skip it.
        int found = findCity(tables, number, line);
        if (found != 0) {
            result = found;
            continue;
        }
        result = 0;
        const double longitude = fieldReal(line, 3) * kDegreesToRadians;
        const double latitude = fieldReal(line, 4) * kDegreesToRadians;
        int x = 0, y = 0;
        if (projectCityPoint(view, longitude, latitude, x, y)) visible[visibleCount++] = CityPoint{number, x, y};
    }
    if (visibleCount == 0) return 0;

    const int textSize = view.cityTextSize < 4 ? 4 : (view.cityTextSize > 40 ? 40 : view.cityTextSize);
    platform::TextCanvas scratch;
    if (!scratch.create(desktopWidth / 5, desktopHeight / 5, textSize, view.cityTextBold ? 600 : 400))
        return kOverlayNoScratch;
    // Previews are smaller than the desktop; their labels shrink with them.
    int shrink = view.outputHeight > 0 ? desktopHeight / view.outputHeight : 1;
    if (shrink < 1) shrink = 1;

    BufferedFile file;
    if (file.openFile(bmpPath, true, kBmpWindow) != 0) return kOverlayCannotOpen;
    PictureSize bmp{};
    if (!readPictureSize(file, bmp)) return kOverlayBadHeaders;

    const platform::Colour box = view.cityBoxColour & kColourMask;
    const double opacity = view.cityBoxOpacity * 0.01;
    const unsigned flags = view.cityLabelContent;
    char text[kCityLabelCapacity];
    for (int i = 0; i < visibleCount; ++i) {
        const CityPoint& city = visible[i];
        if (formatCityLabelAt(tables, city.number, text, flags, labelTime) != 0) continue;
        int w = 0, h = 0;
        scratch.measureText(text, w, h);
        const int boxWidth = w + 6 + (text[0] ? 2 : 0);
        const int boxHeight = h + 6;
        // Drawn solid: the opacity is applied only at the copy, where a box pixel is known by its
        // exact colour.
        scratch.drawBox(0, 0, boxWidth, boxHeight, box);
        scratch.drawText(text, 0, 4, boxWidth, boxHeight, view.cityTextColour & kColourMask);
        // The marker's right-angled corner is the canvas origin, which lands on the city's own
        // pixel.
        const platform::CanvasPoint marker[] = {{0, 0}, {0, 7}, {7, 0}};
        scratch.drawPolygon(marker, 3, kMarkerRed);

        // A label larger than the scratch bitmap is cut at its edge.
        const int rows = boxHeight < scratch.height() ? boxHeight : scratch.height();
        const int columns = boxWidth < scratch.width() ? boxWidth : scratch.width();
        for (int j = 0; j < rows; ++j) {
            // With a shrink of 5, label rows 0 to 4 fall on the city's own row. The test below
            // uses the undivided j, which is at least j / shrink, and so keeps ty below the height
            // too.
            const std::int64_t ty = static_cast<std::int64_t>(city.y) + j / shrink;
            if (static_cast<std::int64_t>(city.y) + j >= bmp.height || ty < 0) continue;
            for (int k = 0; k < columns; ++k) {
                const std::int64_t tx = static_cast<std::int64_t>(city.x) + k / shrink;
                if (static_cast<std::int64_t>(city.x) + k >= bmp.width || tx < 0) continue;
                platform::Colour c = 0;
                if (!scratch.pixel(k, j, c)) continue;
                // Rows are stored from the bottom up: in a picture 100 high, ty 0 is row 99 of the
                // file.
                const auto position = static_cast<std::int32_t>(kBmpHeaderSize + 3 * tx + bmp.rowSize * (bmp.height - 1 - ty));
                std::uint8_t bgr[3];
                if (file.readAt(position, bgr, 3) != 0) continue;
                // Box pixels are mixed with the picture: a byte of 200 and a target of 100 at
                // opacity 0.5 give 150. Text and marker pixels of another colour replace it.
                if (c == box) {
                    const std::uint8_t target[3] = {channel(box, 16), channel(box, 8), channel(box, 0)};
                    for (int n = 0; n < 3; ++n)
                        bgr[n] = static_cast<std::uint8_t>(std::trunc(bgr[n] + opacity * (target[n] - bgr[n])));
                } else {
                    bgr[0] = channel(c, 16);
                    bgr[1] = channel(c, 8);
                    bgr[2] = channel(c, 0);
                }
                file.writeAt(position, bgr, 3);
            }
        }
    }
    file.closeFile();
    return result;
}

// Leaves width and height untouched on failure.
bool readLabelablePictureSize(const char* bmpPath, int& width, int& height) {
    BufferedFile file;
    if (file.openFile(bmpPath, false, 64) != 0) return false;
    PictureSize bmp{};
    if (!readPictureSize(file, bmp)) return false;
    width = bmp.width;
    height = bmp.height;
    return true;
}
