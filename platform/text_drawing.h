#pragma once
// Labels drawn into a small 24-bit scratch bitmap, the way GDI draws them:
// "Arial" at a character height in pixels, a box with a one-pixel black frame,
// text centred line by line with a transparent background, and filled
// polygons. GDI on Windows; FreeType with Liberation Sans elsewhere.

#include <cstdint>

namespace platform {

// Colours are COLORREF values: red in the low byte, then green and blue.
using Colour = std::uint32_t;

struct CanvasPoint {
    int x;
    int y;
};

class TextCanvasImpl;

class TextCanvas {
public:
    TextCanvas() = default;
    ~TextCanvas();
    TextCanvas(const TextCanvas&) = delete;
    TextCanvas& operator=(const TextCanvas&) = delete;

    // A black width x height bitmap with a font of the given character height
    // (pixels) and weight (400 regular, 600 bold). False when any part of it
    // cannot be made; the canvas is then unusable.
    bool create(int width, int height, int characterHeight, int weight);
    bool isReady() const { return impl_ != nullptr; }
    int width() const { return impl_ ? width_ : 0; }
    int height() const { return impl_ ? height_ : 0; }

    // DrawText with DT_CALCRECT | DT_NOPREFIX | DT_CENTER from an empty
    // rectangle: the width of the widest line and the height of all lines.
    void measureText(const char* text, int& width, int& height);
    // Rectangle: black frame on the outermost pixels of left..right-1 and
    // top..bottom-1, filled with the colour.
    void drawBox(int left, int top, int right, int bottom, Colour fill);
    // DrawText with DT_NOPREFIX | DT_CENTER, transparent background: every
    // line ("\n" separates them) centred in left..right, the first at top.
    void drawText(const char* text, int left, int top, int right, int bottom, Colour colour);
    // Polygon: filled with the colour and outlined in black.
    void drawPolygon(const CanvasPoint* points, int count, Colour fill);
    // The pixel's colour; false outside the bitmap.
    bool pixel(int x, int y, Colour& colour) const;

private:
    TextCanvasImpl* impl_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace platform
