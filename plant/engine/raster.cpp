/*
 * Draws lines, filled polygons and scaled copies into pictures of three bytes a pixel, and derives
 * the one-bit mask that tells drawing from background. DibRows owns the pixel memory, and Picture
 * and Mask address it by row. Shapes are computed in 64-bit integers after their coordinates are
 * limited, and clipped before pixels are written. A polygon is filled row by row and then outlined
 * with drawLine, and both use the same sampling position. A picture must be allocated before
 * drawing, and the mask is built from the finished colours.
 */
#include "plant/engine/raster.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Rounds a row up to whole 4-byte units: 5 pixels of 24 bits are 120 bits, giving 16 bytes, and 33
// pixels of 1 bit give 8. The width must not be negative, so allocate tests the size first.
std::uint32_t rowBytes(std::int32_t width, std::uint32_t bitsPerPixel) {
    return ((static_cast<std::uint32_t>(width) * bitsPerPixel + 31) / 32) * 4;
}

bool validSize(std::int32_t width, std::int32_t height) {
    return width >= 0 && height >= 0 && width <= kMaxPictureSide && height <= kMaxPictureSide;
}

// Coordinates far outside any picture are pulled in, so that the exact
// integer arithmetic below cannot overflow; what lies beyond is clipped anyway.
constexpr std::int64_t kCoordinateLimit = std::int64_t{1} << 24;
// With both ends within 2^24, differences stay within 2^25 and their products within 2^50, far
// inside 64 bits.
std::int64_t limited(std::int32_t v) {
    return std::clamp<std::int64_t>(v, -kCoordinateLimit, kCoordinateLimit);
}

// Integer division in C++ cuts towards zero, so a negative quotient with a remainder needs one
// less: -7 / 2 gives -3, and the floor is -4.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {  // b > 0
    std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}
std::int64_t ceilDiv(std::int64_t a, std::int64_t b) {
    return -floorDiv(-a, b);
}

// Where a polygon edge meets a row. The direction is 1 for an edge running down the picture in
// corner order and -1 for one running up; their sum tells inside from outside.
struct Crossing {
    std::int64_t firstPixel;  // first pixel right of the edge (or on it)
    std::int32_t direction;
};

}  // namespace

// An empty rectangle is left out instead of merged, or the initial {0, 0, 0, 0} would stretch the
// union to the screen's corner. If both are empty, b is returned.
ScreenRect unionRect(const ScreenRect& a, const ScreenRect& b) {
    bool aEmpty = a.right <= a.left || a.bottom <= a.top;
    bool bEmpty = b.right <= b.left || b.bottom <= b.top;
    if (aEmpty) return b;
    if (bEmpty) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The old rows go first, so a failure leaves the object empty rather than with its former content.
// A width or height of 0 succeeds without any memory.
bool DibRows::allocate(std::int32_t width, std::int32_t height, std::uint32_t bitsPerPixel, std::uint8_t fill) {
    release();
    if (!validSize(width, height)) return false;
    std::uint32_t stride = rowBytes(width, bitsPerPixel);
    std::size_t size = std::size_t{stride} * static_cast<std::uint32_t>(height);
    if (size > 0) {
        bits_.reset(new (std::nothrow) std::uint8_t[size]);
        if (!bits_) return false;
        std::memset(bits_.get(), fill, size);
    }
    width_ = width;
    height_ = height;
    stride_ = stride;
    return true;
}

void DibRows::release() {
    bits_.reset();
    width_ = height_ = 0;
    stride_ = 0;
}

// Bytes lie in the order blue, green, red. Outside the picture the answer is black, the colour
// buildMask takes for background.
Rgb Picture::pixel(std::int32_t x, std::int32_t y) const {
    if (!inside(x, y)) return {0, 0, 0};
    const std::uint8_t* p = row(y) + 3 * x;
    return {p[2], p[1], p[0]};
}

void Picture::setPixel(std::int32_t x, std::int32_t y, Rgb colour) {
    if (!inside(x, y)) return;
    std::uint8_t* p = row(y) + 3 * x;
    p[0] = colour.blue;
    p[1] = colour.green;
    p[2] = colour.red;
}

// Fills from x0 up to but not including x1, so spans that share a border do not overlap.
void Picture::fillSpan(std::int32_t y, std::int32_t x0, std::int32_t x1, Rgb colour) {
    if (y < 0 || y >= height()) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, width());
    std::uint8_t* p = row(y) + 3 * std::max(x0, 0);
    for (std::int32_t x = x0; x < x1; ++x, p += 3) {
        p[0] = colour.blue;
        p[1] = colour.green;
        p[2] = colour.red;
    }
}

void Picture::fill(Rgb colour) {
    for (std::int32_t y = 0; y < height(); ++y) fillSpan(y, 0, width(), colour);
}

// The leftmost pixel is the highest bit of its byte: x = 10 is in byte 1, shifted down by 5.
// setWhite reaches the same bit as 0x80 >> 2.
bool Mask::white(std::int32_t x, std::int32_t y) const {
    if (!inside(x, y)) return true;
    return (row(y)[x / 8] >> (7 - x % 8)) & 1;
}

void Mask::setWhite(std::int32_t x, std::int32_t y, bool white) {
    if (!inside(x, y)) return;
    std::uint8_t& byte = row(y)[x / 8];
    std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
    byte = white ? static_cast<std::uint8_t>(byte | bit) : static_cast<std::uint8_t>(byte & ~bit);
}

// Steps one pixel at a time along the longer axis and leaves out the end point. A line of length 0
// therefore draws nothing and never reaches the division by length.
void drawLine(Picture& picture, PixelPoint from, PixelPoint to, Rgb colour) {
    std::int64_t x0 = limited(from.x), y0 = limited(from.y), x1 = limited(to.x), y1 = limited(to.y);
    std::int64_t dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    std::int64_t sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
    bool xMajor = dx >= dy;
    std::int64_t length = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    // Only steps whose major coordinate lies inside the picture can show.
    std::int64_t majorStart = xMajor ? x0 : y0, majorStep = xMajor ? sx : sy;
    std::int64_t size = xMajor ? picture.width() : picture.height();
    std::int64_t first = 0, last = length - 1;
    if (majorStep > 0) {
        first = std::max(first, -majorStart);
        last = std::min(last, size - 1 - majorStart);
    } else {
        // Walking backwards, the line enters at the far edge: from 20 in a picture 10 wide, step
        // 11 is the first inside, at 9, and step 20 the last, at 0.
        first = std::max(first, majorStart - (size - 1));
        last = std::min(last, majorStart);
    }
    for (std::int64_t i = first; i <= last; ++i) {
        // The minor coordinate rounded to the nearest pixel, halves away from the start.
        std::int64_t offset = (2 * i * minor + length) / (2 * length);
        std::int64_t x = xMajor ? x0 + sx * i : x0 + sx * offset;
        std::int64_t y = xMajor ? y0 + sy * offset : y0 + sy * i;
        picture.setPixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), colour);
    }
}

// Two points give only the outline, drawn there and back so that both ends appear; fewer give
// nothing.
void fillPolygon(Picture& picture, const PixelPoint* points, std::uint32_t count, Rgb colour) {
    if (count < 2) return;
    if (count >= 3) {
        std::int64_t top = limited(points[0].y), bottom = top;
        for (std::uint32_t k = 1; k < count; ++k) {
            top = std::min(top, limited(points[k].y));
            bottom = std::max(bottom, limited(points[k].y));
        }
        top = std::max<std::int64_t>(top, 0);
        bottom = std::min<std::int64_t>(bottom, picture.height());
        // At most one crossing per edge on a row; a face has few corners.
        constexpr std::uint32_t kStackCrossings = 64;
        Crossing stackCrossings[kStackCrossings];
        std::unique_ptr<Crossing[]> heapCrossings;
        Crossing* crossings = stackCrossings;
        if (count > kStackCrossings) {
            heapCrossings.reset(new (std::nothrow) Crossing[count]);
            if (!heapCrossings) return;
            crossings = heapCrossings.get();
        }
        for (std::int64_t y = top; y < bottom; ++y) {
            // Pixel (x, y) is sampled at the point (x, y), the same position
            // the outline gives a point: sampling at pixel centres instead
            // leaves holes between the fill and the outline of right edges.
            std::uint32_t found = 0;
            for (std::uint32_t k = 0; k < count; ++k) {
                PixelPoint a = points[k], b = points[(k + 1) % count];
                std::int64_t ax = limited(a.x), ay = limited(a.y), bx = limited(b.x), by = limited(b.y);
                if (ay == by) continue;
                // The direction is taken before the swap, which puts the upper end first so that
                // the divisor d is positive, as ceilDiv requires.
                std::int32_t direction = ay < by ? 1 : -1;
                if (ay > by) {
                    std::swap(ax, bx);
                    std::swap(ay, by);
                }
                // The lower end is excluded, so a corner joining two descending edges counts once.
                // For an edge from (0, 0) to (3, 2), row 1 gives n = 3 and d = 2, so filling
                // starts at pixel 2.
                if (y < ay || y >= by) continue;
                // The edge crosses the row at x = n / d; pixels from ceil(n / d) on lie right of it.
                std::int64_t d = by - ay;
                std::int64_t n = ax * d + (y - ay) * (bx - ax);
                crossings[found++] = {ceilDiv(n, d), direction};
            }
            std::sort(crossings, crossings + found,
                      [](const Crossing& l, const Crossing& r) { return l.firstPixel < r.firstPixel; });
            std::int32_t winding = 0;
            // Pixels between two crossings are filled while the winding is not zero, so areas a
            // polygon covers twice in the same direction stay filled. Crossings on the same pixel
            // leave an empty span, and their order does not matter.
            for (std::uint32_t c = 0; c + 1 < found; ++c) {
                winding += crossings[c].direction;
                if (winding == 0) continue;
                std::int64_t x0 = std::max<std::int64_t>(crossings[c].firstPixel, 0);
                std::int64_t x1 = std::min<std::int64_t>(crossings[c + 1].firstPixel, picture.width());
                if (x0 < x1)
                    picture.fillSpan(static_cast<std::int32_t>(y), static_cast<std::int32_t>(x0),
                                     static_cast<std::int32_t>(x1), colour);
            }
        }
    }
    // The outline is closed, so every corner is drawn by the line leaving it.
    for (std::uint32_t k = 0; k < count; ++k) drawLine(picture, points[k], points[(k + 1) % count], colour);
}

void stretchPicture(const Picture& source, Picture& destination) {
    std::int64_t sw = source.width(), sh = source.height();
    std::int64_t dw = destination.width(), dh = destination.height();
    if (sw == 0 || sh == 0) {
        destination.fill({0, 0, 0});
        return;
    }
    for (std::int64_t y = 0; y < dh; ++y) {
        // Takes the source row under the middle of the destination row: from 4 rows to 2 these are
        // rows 1 and 3. The result stays below sh, as 2 * y + 1 is less than 2 * dh.
        auto sy = static_cast<std::int32_t>((2 * y + 1) * sh / (2 * dh));
        for (std::int64_t x = 0; x < dw; ++x) {
            auto sx = static_cast<std::int32_t>((2 * x + 1) * sw / (2 * dw));
            destination.setPixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), source.pixel(sx, sy));
        }
    }
}

// Black pixels are copied like any others, and setPixel drops what falls outside the destination.
void copyPicture(const Picture& source, Picture& destination, std::int32_t x, std::int32_t y) {
    for (std::int32_t row = 0; row < source.height(); ++row)
        for (std::int32_t column = 0; column < source.width(); ++column)
            destination.setPixel(x + column, y + row, source.pixel(column, row));
}

// Exactly black counts as background and turns white in the mask. The mask must already have the
// picture's size, since setWhite ignores pixels outside it.
void buildMask(const Picture& picture, Mask& mask) {
    for (std::int32_t y = 0; y < picture.height(); ++y)
        for (std::int32_t x = 0; x < picture.width(); ++x) mask.setWhite(x, y, picture.pixel(x, y) == Rgb{0, 0, 0});
}
