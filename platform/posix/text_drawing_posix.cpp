// Labels with FreeType and Liberation Sans, metrically the same as Arial, so
// the native renderer lays labels out as the Windows program does.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text_drawing.h"

#ifndef LABEL_FONT_DIR
// The build can define another directory; create appends the font's file name to it.
#define LABEL_FONT_DIR "/usr/share/fonts/truetype/liberation"
#endif

namespace platform {

namespace {

// Windows-1252 bytes 0x80..0x9F as Unicode; every other byte is its own code.
const std::uint16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                       0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Byte 0x80 becomes 0x20AC, while 0x41 and 0xE9 pass through unchanged.
std::uint32_t unicodeOf(unsigned char c) {
    return c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : c;
}

// Returns at least one line, even for an empty text. Dropping '\r' makes "\r\n" a single break,
// and a final '\n' adds an empty last line, which counts towards the height.
std::vector<std::string> splitLines(const char* text) {
    std::vector<std::string> lines(1);
    for (const char* p = text; *p; ++p) {
        if (*p == '\n')
            lines.emplace_back();
        else if (*p != '\r')
            lines.back() += *p;
    }
    return lines;
}

}  // namespace

// Holds the pixels and the FreeType objects behind TextCanvas. The drawing methods clip to the
// canvas pixel by pixel, so callers may pass coordinates outside it.
class TextCanvasImpl {
public:
    // The face goes first, because FT_Done_FreeType also destroys the faces of its library. Null
    // checks let this clean up after a create that failed partway.
    ~TextCanvasImpl() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }

    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgr;  // top-down rows, no padding
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int ascent = 0;
    int lineHeight = 0;

    // A Colour carries red in its low byte and blue in bits 16 to 23, while the buffer stores blue
    // first: 0x0000FF is written as 0, 0, 255.
    void put(int x, int y, Colour c) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        std::uint8_t* p = &bgr[(static_cast<std::size_t>(y) * width + x) * 3];
        p[0] = static_cast<std::uint8_t>(c >> 16);
        p[1] = static_cast<std::uint8_t>(c >> 8);
        p[2] = static_cast<std::uint8_t>(c);
    }
    void blend(int x, int y, Colour c, int alpha) {
        if (x < 0 || y < 0 || x >= width || y >= height || alpha <= 0) return;
        std::uint8_t* p = &bgr[(static_cast<std::size_t>(y) * width + x) * 3];
        const int source[3] = {static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                               static_cast<int>(c & 0xFF)};
        // Moves each channel towards the source by alpha / 255. From 0 towards 200 at alpha 128 it
        // gives 200 * 128 / 255 = 100; alpha 255 gives the source exactly. The difference is
        // signed, so darkening works as well.
        for (int i = 0; i < 3; ++i) p[i] = static_cast<std::uint8_t>(p[i] + (source[i] - p[i]) * alpha / 255);
    }
    // Bresenham's line in whole-number steps, for any direction and with both ends drawn. From
    // (0,0) to (3,1), error starts at 2 and the pixels are (0,0), (1,0), (2,1) and (3,1).
    void line(int x0, int y0, int x1, int y1, Colour c) {
        int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, error = dx + dy;
        for (;;) {
            put(x0, y0, c);
            if (x0 == x1 && y0 == y1) break;
            int e2 = 2 * error;
            if (e2 >= dy) error += dy, x0 += sx;
            if (e2 <= dx) error += dx, y0 += sy;
        }
    }
    // Advance of a line in whole pixels, as GDI sums integer glyph widths.
    int lineWidth(const std::string& text) {
        int total = 0;
        for (unsigned char c : text) {
            // Advances are in 1/64 pixel, and adding 32 before the shift rounds to the nearest:
            // 500 gives 532 >> 6 = 8. A glyph that fails to load adds nothing, just as drawLine
            // skips it.
            if (FT_Load_Char(face, unicodeOf(c), FT_LOAD_DEFAULT) == 0)
                total += static_cast<int>((face->glyph->advance.x + 32) >> 6);
        }
        return total;
    }
    // x is the pen position and top the upper edge of the line. The pen moves by the same rounded
    // advances that lineWidth sums, so the drawn text matches its measured width.
    void drawLine(const std::string& text, int x, int top, Colour colour) {
        for (unsigned char c : text) {
            if (FT_Load_Char(face, unicodeOf(c), FT_LOAD_RENDER) != 0) continue;
            const FT_GlyphSlot glyph = face->glyph;
            const FT_Bitmap& bitmap = glyph->bitmap;
            int left = x + glyph->bitmap_left;
            // Despite its name this is the canvas row of the bitmap's first row. With top 100,
            // ascent 15 and bitmap_top 12, the glyph starts at row 103.
            int baseline = top + ascent - glyph->bitmap_top;
            for (unsigned row = 0; row < bitmap.rows; ++row) {
                // pitch is the distance between bitmap rows in bytes and may differ from the
                // width. Each byte is the coverage of one pixel, which blend takes as alpha.
                const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
                for (unsigned column = 0; column < bitmap.width; ++column)
                    blend(left + static_cast<int>(column), baseline + static_cast<int>(row), colour, source[column]);
            }
            x += static_cast<int>((glyph->advance.x + 32) >> 6);
        }
    }
};

TextCanvas::~TextCanvas() {
    delete impl_;
}

// Replaces any earlier canvas. After a failure impl_ is null, and measuring, drawing and pixel
// reading then return without touching anything but their size results.
bool TextCanvas::create(int width, int height, int characterHeight, int weight) {
    delete impl_;
    impl_ = nullptr;
    if (width <= 0 || height <= 0 || characterHeight <= 0) return false;
    auto* impl = new TextCanvasImpl;
    impl->width = width;
    impl->height = height;
    // The canvas starts out black.
    impl->bgr.assign(static_cast<std::size_t>(width) * height * 3, 0);
    std::string path =
        std::string(LABEL_FONT_DIR) + (weight >= 600 ? "/LiberationSans-Bold.ttf" : "/LiberationSans-Regular.ttf");
    // Evaluation stops at the first step that fails, and deleting impl releases whatever the
    // earlier steps obtained.
    if (FT_Init_FreeType(&impl->library) != 0 || FT_New_Face(impl->library, path.c_str(), 0, &impl->face) != 0 ||
        FT_Set_Pixel_Sizes(impl->face, 0, static_cast<FT_UInt>(characterHeight)) != 0) {
        delete impl;
        return false;
    }
    // The Windows ascent and descent, which GDI's line height is made of.
    const FT_Size_Metrics& metrics = impl->face->size->metrics;
    // Metrics are in 1/64 pixel and adding 63 rounds up: 925 becomes 15. The descender is negative
    // below the baseline, so -212 becomes 4 and the line height is 19.
    impl->ascent = static_cast<int>((metrics.ascender + 63) >> 6);
    impl->lineHeight = impl->ascent + static_cast<int>((-metrics.descender + 63) >> 6);
    impl_ = impl;
    width_ = width;
    height_ = height;
    return true;
}

void TextCanvas::measureText(const char* text, int& width, int& height) {
    // Null or empty text, or a missing canvas, measures as 0 by 0.
    width = height = 0;
    if (!impl_ || !text || !*text) return;
    std::vector<std::string> lines = splitLines(text);
    for (const auto& line : lines) width = std::max(width, impl_->lineWidth(line));
    height = static_cast<int>(lines.size()) * impl_->lineHeight;
}

// right and bottom lie just outside the box. The border is one black pixel drawn inside it, so a
// box one or two pixels wide is all border.
void TextCanvas::drawBox(int left, int top, int right, int bottom, Colour fill) {
    if (!impl_ || right <= left || bottom <= top) return;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            impl_->put(x, y, (y == top || y == bottom - 1 || x == left || x == right - 1) ? 0 : fill);
}

void TextCanvas::drawText(const char* text, int left, int top, int right, int bottom, Colour colour) {
    if (!impl_ || !text) return;
    int y = top;
    for (const auto& line : splitLines(text)) {
        int x = left + (right - left - impl_->lineWidth(line)) / 2;
        impl_->drawLine(line, x, y, colour);
        y += impl_->lineHeight;
    }
}

// Two points have no interior and leave just the outline.
void TextCanvas::drawPolygon(const CanvasPoint* points, int count, Colour fill) {
    if (!impl_ || count < 2) return;
    int top = points[0].y, bottom = points[0].y;
    for (int i = 1; i < count; ++i) top = std::min(top, points[i].y), bottom = std::max(bottom, points[i].y);
    // Interior by pixel centres with the even-odd rule, then the outline on top.
    std::vector<double> crossings;
    // Limiting the rows to the canvas keeps the loop short for shapes that reach far outside it.
    for (int y = std::max(top, 0); y <= std::min(bottom, impl_->height - 1); ++y) {
        double cy = y + 0.5;
        crossings.clear();
        for (int i = 0; i < count; ++i) {
            const CanvasPoint& a = points[i];
            const CanvasPoint& b = points[(i + 1) % count];
            // Vertices have whole y values and cy ends in .5, so a scan line never meets a vertex.
            // A horizontal edge fails the test, which also rules out a division by zero, and a
            // closed shape gives an even number of crossings.
            if ((a.y <= cy) != (b.y <= cy)) crossings.push_back(a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(crossings.begin(), crossings.end());
        // Fills between pairs of crossings where the pixel centre is at or after the first and
        // before the second. Crossings 2.3 and 5.5 fill pixels 2 to 4, since the centre of 5 lies
        // on the end.
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
            for (int x = static_cast<int>(std::ceil(crossings[i] - 0.5)); x + 0.5 < crossings[i + 1]; ++x)
                impl_->put(x, y, fill);
    }
    for (int i = 0; i < count; ++i) {
        const CanvasPoint& a = points[i];
        const CanvasPoint& b = points[(i + 1) % count];
        impl_->line(a.x, a.y, b.x, b.y, 0);
    }
}

bool TextCanvas::pixel(int x, int y, Colour& colour) const {
    if (!impl_ || x < 0 || y < 0 || x >= impl_->width || y >= impl_->height) return false;
    const std::uint8_t* p = &impl_->bgr[(static_cast<std::size_t>(y) * impl_->width + x) * 3];
    // Reverses the byte order used by put, so a pixel reads back as the Colour it was set to.
    colour = static_cast<Colour>(p[2]) | (static_cast<Colour>(p[1]) << 8) | (static_cast<Colour>(p[0]) << 16);
    return true;
}

}  // namespace platform
