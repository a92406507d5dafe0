// Labels with GDI: a memory device context compatible with the screen, a
// 24-bit DIB section so that the pixels can be read back directly, "Arial".

#include <windows.h>

#include "platform/text_drawing.h"

namespace platform {

// Owns the GDI objects of one canvas. create may give up with some of them missing, so the
// destructor tests each before letting it go.
class TextCanvasImpl {
public:
    ~TextCanvasImpl() {
        if (dc) {
            // GDI does not delete an object that is still selected into a device context, so the
            // original ones go back before ours are deleted.
            if (oldBitmap) SelectObject(dc, oldBitmap);
            if (oldFont) SelectObject(dc, oldFont);
            if (oldPen) SelectObject(dc, oldPen);
            DeleteDC(dc);
        }
        if (bitmap) DeleteObject(bitmap);
        if (font) DeleteObject(font);
        if (pen) DeleteObject(pen);
    }

    int width = 0;
    int height = 0;
    int stride = 0;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HFONT font = nullptr;
    HPEN pen = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    HGDIOBJ oldFont = nullptr;
    HGDIOBJ oldPen = nullptr;
    // Points into the memory of `bitmap`, so it is valid just as long as that lives and is not
    // freed by itself.
    const std::uint8_t* bits = nullptr;
};

TextCanvas::~TextCanvas() {
    delete impl_;
}

bool TextCanvas::create(int width, int height, int characterHeight, int weight) {
    // The old canvas goes first: after a failed create there is none, and the drawing calls return
    // without effect.
    delete impl_;
    impl_ = nullptr;
    if (width <= 0 || height <= 0 || characterHeight <= 0) return false;
    auto* impl = new TextCanvasImpl;
    impl->width = width;
    impl->height = height;
    // Rows of a DIB are padded to whole 32-bit units. A width of 5 needs 120 bits; (120 + 31) / 32
    // gives 4 units, so 16 bytes for 15 bytes of pixels.
    impl->stride = ((width * 24 + 31) / 32) * 4;
    impl->dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    if (impl->dc) impl->bitmap = CreateDIBSection(impl->dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    impl->bits = static_cast<const std::uint8_t*>(bits);
    impl->pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    // A negative height asks for the height of the characters themselves; a positive one would
    // include the internal leading.
    impl->font = CreateFontA(-characterHeight, 0, 0, 0, weight, FALSE, FALSE, FALSE, 0, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
    // Nothing has been selected yet, so the old handles are still null and the destructor just
    // deletes what was made.
    if (!impl->dc || !impl->bitmap || !impl->bits || !impl->pen || !impl->font) {
        delete impl;
        return false;
    }
    impl->oldBitmap = SelectObject(impl->dc, impl->bitmap);
    impl->oldPen = SelectObject(impl->dc, impl->pen);
    impl->oldFont = SelectObject(impl->dc, impl->font);
    SetBkMode(impl->dc, TRANSPARENT);
    impl_ = impl;
    width_ = width;
    height_ = height;
    return true;
}

void TextCanvas::measureText(const char* text, int& width, int& height) {
    width = height = 0;
    if (!impl_ || !text || !*text) return;
    RECT rect{0, 0, 0, 0};
    // DT_CALCRECT fills in the rectangle without drawing. The flags otherwise match drawText, so
    // the size fits what is drawn later, line breaks included.
    DrawTextA(impl_->dc, text, -1, &rect, DT_CALCRECT | DT_NOPREFIX | DT_CENTER);
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
}

void TextCanvas::drawBox(int left, int top, int right, int bottom, Colour fill) {
    if (!impl_) return;
    HBRUSH brush = CreateSolidBrush(fill);
    if (!brush) return;
    HGDIOBJ old = SelectObject(impl_->dc, brush);
    // The outline comes from the black pen chosen in create. The right and bottom edges are left
    // out: 0 to 10 covers pixels 0 to 9.
    Rectangle(impl_->dc, left, top, right, bottom);
    SelectObject(impl_->dc, old);
    DeleteObject(brush);
}

void TextCanvas::drawText(const char* text, int left, int top, int right, int bottom, Colour colour) {
    if (!impl_ || !text) return;
    SetTextColor(impl_->dc, colour);
    RECT rect{left, top, right, bottom};
    DrawTextA(impl_->dc, text, -1, &rect, DT_NOPREFIX | DT_CENTER);
}

void TextCanvas::drawPolygon(const CanvasPoint* points, int count, Colour fill) {
    // 64 is the room in `corners`. Polygon joins the last point to the first itself, so the first
    // need not be repeated.
    if (!impl_ || count < 2 || count > 64) return;
    POINT corners[64];
    for (int i = 0; i < count; ++i) corners[i] = POINT{points[i].x, points[i].y};
    HBRUSH brush = CreateSolidBrush(fill);
    if (!brush) return;
    HGDIOBJ old = SelectObject(impl_->dc, brush);
    Polygon(impl_->dc, corners, count);
    SelectObject(impl_->dc, old);
    DeleteObject(brush);
}

bool TextCanvas::pixel(int x, int y, Colour& colour) const {
    if (!impl_ || x < 0 || y < 0 || x >= impl_->width || y >= impl_->height) return false;
    // GDI may hold drawing calls back in a batch, so they are forced out before the memory is read
    // directly.
    GdiFlush();
    // Pixels are stored blue, green, red. At width 5 the stride is 16, so x 2, y 1 starts at byte
    // 16 + 6 = 22.
    const std::uint8_t* p = impl_->bits + static_cast<std::size_t>(y) * impl_->stride + 3 * x;
    colour = RGB(p[2], p[1], p[0]);
    return true;
}

}  // namespace platform
