#pragma once
// The plant's two pictures and the few drawing operations that make them.
// Both pictures keep the device-independent bitmap row layout (bottom row
// first, rows padded to 4 bytes), so the Windows server hands them to the
// system as they are and a BMP file is a header plus these bytes. All drawing
// is integer arithmetic: the same picture comes out on every target.

#include <cstdint>
#include <memory>
#include <utility>

struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    bool operator==(const Rgb&) const = default;
};

struct PixelPoint {
    std::int32_t x;
    std::int32_t y;
};

struct ScreenRect {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
    bool operator==(const ScreenRect&) const = default;
};

// The smallest rectangle holding both; an empty one (no area) adds nothing.
ScreenRect unionRect(const ScreenRect& a, const ScreenRect& b);

// Larger pictures are refused: a plant is never drawn bigger than a screen,
// and width x height x 3 must stay far inside 32 bits.
inline constexpr std::int32_t kMaxPictureSide = 16384;

// Pixel rows as a device-independent bitmap keeps them: bottom row first,
// each padded to 4 bytes. A moved-from buffer is empty, never a size
// without pixels.
class DibRows {
public:
    DibRows() = default;
    DibRows(DibRows&& other) noexcept { *this = std::move(other); }
    DibRows& operator=(DibRows&& other) noexcept {
        if (this != &other) {
            bits_ = std::move(other.bits_);
            width_ = std::exchange(other.width_, 0);
            height_ = std::exchange(other.height_, 0);
            stride_ = std::exchange(other.stride_, 0u);
        }
        return *this;
    }
    void release();

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    std::uint32_t stride() const { return stride_; }
    std::uint32_t byteSize() const { return stride_ * static_cast<std::uint32_t>(height_); }
    const std::uint8_t* bits() const { return bits_.get(); }

protected:
    // Every byte set to fill. False when the size is negative or too large
    // or there is no memory; the buffer is then empty.
    bool allocate(std::int32_t width, std::int32_t height, std::uint32_t bitsPerPixel, std::uint8_t fill);
    bool inside(std::int32_t x, std::int32_t y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    std::uint8_t* row(std::int32_t y) const { return bits_.get() + (height_ - 1 - y) * stride_; }
    std::uint8_t* mutableBits() const { return bits_.get(); }

private:
    std::unique_ptr<std::uint8_t[]> bits_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::uint32_t stride_ = 0;
};

// A 24-bit colour picture, pixels blue, green, red. Pure black is transparent.
class Picture : public DibRows {
public:
    // Black, width x height (either may be 0).
    bool create(std::int32_t width, std::int32_t height) { return allocate(width, height, 24, 0x00); }

    using DibRows::bits;
    std::uint8_t* bits() { return mutableBits(); }

    // Outside the picture: black, and setting does nothing.
    Rgb pixel(std::int32_t x, std::int32_t y) const;
    void setPixel(std::int32_t x, std::int32_t y, Rgb colour);
    void fill(Rgb colour);
    // Pixels x0 <= x < x1 of row y, clipped.
    void fillSpan(std::int32_t y, std::int32_t x0, std::int32_t x1, Rgb colour);
};

// A monochrome mask, one bit per pixel, most significant bit leftmost, with
// the palette (black, white): bit 1 = white = transparent, bit 0 = plant.
class Mask : public DibRows {
public:
    // All white.
    bool create(std::int32_t width, std::int32_t height) { return allocate(width, height, 1, 0xFF); }

    // Outside the mask: white.
    bool white(std::int32_t x, std::int32_t y) const;
    void setWhite(std::int32_t x, std::int32_t y, bool white);
};

// Fills the polygon by the nonzero winding rule and draws its closed
// one-pixel outline in the same colour, as a polygon drawn with a pen and
// brush of one colour looks. Pixel (x, y) is filled when the point (x, y) lies
// inside, left and top edges included, right and bottom edges left to the
// outline. Two points give the segment with both ends; fewer give nothing.
void fillPolygon(Picture& picture, const PixelPoint* points, std::uint32_t count, Rgb colour);

// A one-pixel line from `from` up to but not including `to`.
void drawLine(Picture& picture, PixelPoint from, PixelPoint to, Rgb colour);

// Stretches the whole source over the whole destination, each destination
// pixel taking the source pixel under its centre (rows and columns are
// dropped or repeated, colours never blended).
void stretchPicture(const Picture& source, Picture& destination);

// Copies source into destination with its top-left corner at (x, y), clipped.
void copyPicture(const Picture& source, Picture& destination, std::int32_t x, std::int32_t y);

// The mask of a colour picture: white where the picture is black, black
// elsewhere. The mask must have the picture's size.
void buildMask(const Picture& picture, Mask& mask);
