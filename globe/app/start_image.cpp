// The start image is drawn with GDI into a DIB section and written as it is.

#include "globe/app/start_image.h"

#include <windows.h>

#include <cstring>

#include "globe/app/app_state.h"
#include "globe/engine/bmp_header.h"
#include "platform/file.h"

namespace {

constexpr COLORREF kTextGrey = RGB(144, 144, 144);

// Everything the drawing holds, released in reverse on every way out.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP section = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    HFONT font = nullptr;
    HGDIOBJ oldFont = nullptr;
    // Memory of the section, not a separate allocation: it goes away with DeleteObject(section),
    // so the pixels must be written to the file while the Canvas still exists.
    void* bits = nullptr;
    // GDI does not delete a bitmap or font properly while it is selected into a DC, so the old
    // objects go back first. Null fields are skipped, which lets a canvas that was only partly set
    // up be destroyed too.
    ~Canvas() {
        if (oldFont) SelectObject(dc, oldFont);
        if (font) DeleteObject(font);
        if (oldBitmap) SelectObject(dc, oldBitmap);
        if (section) DeleteObject(section);
        if (dc) DeleteDC(dc);
    }
};

int drawProductName(Canvas& canvas, std::int32_t width, std::int32_t height) {
    canvas.dc = CreateCompatibleDC(nullptr);
    if (!canvas.dc) return START_IMAGE_DC;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up, as the file stores it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    canvas.section = CreateDIBSection(canvas.dc, &info, DIB_RGB_COLORS, &canvas.bits, nullptr, 0);
    if (!canvas.section || !canvas.bits) return START_IMAGE_SECTION;
    canvas.oldBitmap = SelectObject(canvas.dc, canvas.section);
    if (!canvas.oldBitmap || canvas.oldBitmap == HGDI_ERROR) {
        // Cleared so that the destructor does not select a failed handle back into the DC.
        canvas.oldBitmap = nullptr;
        return START_IMAGE_SELECT;
    }
    // Rows of a 24-bit DIB are padded to four bytes, so a width of 5 takes 16 bytes, not 15; width
    // * 3 would leave the end of the picture uncleared.
    std::memset(canvas.bits, 0, static_cast<size_t>(bmpRowSize(width)) * height);

    // A twelfth of the picture height, taken as points and converted to pixels: 1080 gives 90
    // points, at 96 dpi a height of -120. The minus sign asks for the character height without the
    // internal leading. A picture under 12 pixels high gives 0, which is GDI's default size.
    int fontHeight = -MulDiv(height / 12, GetDeviceCaps(canvas.dc, LOGPIXELSY), 72);
    canvas.font = CreateFontA(fontHeight, 0, 0, 0, 600, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Times New Roman");
    if (canvas.font) canvas.oldFont = SelectObject(canvas.dc, canvas.font);
    if (!canvas.oldFont || canvas.oldFont == HGDI_ERROR) {
        canvas.oldFont = nullptr;
        return START_IMAGE_SELECT;
    }
    SetTextColor(canvas.dc, kTextGrey);
    SetBkColor(canvas.dc, RGB(0, 0, 0));
    RECT whole{0, 0, width, height};
    if (DrawTextA(canvas.dc, kProductName, -1, &whole, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX) == 0)
        return START_IMAGE_TEXT;
    // GDI may batch its drawing calls; the pixels are read straight from memory next, so the text
    // has to be in them by then.
    GdiFlush();
    return 0;
}

// The section already has the file's row order and pixel format, so its memory follows the header
// without conversion.
int writeBmpFile(const char* path, const void* bits, std::int32_t width, std::int32_t height) {
    std::uint8_t header[kBmpHeaderSize];
    fillBmpHeader(header, width, height);
    const platform::FilePiece pieces[] = {
        {header, sizeof header},
        {bits, static_cast<std::size_t>(bmpRowSize(width)) * static_cast<std::size_t>(height)}};
    // Replaced whole: Windows, and a restart after a crash, see a complete picture.
    switch (platform::writeWholeFile(path, pieces, 2)) {
        case platform::WholeFileWrite::Written:
            return 0;
        case platform::WholeFileWrite::CannotCreate:
            return START_IMAGE_OPEN;
        default:
            return START_IMAGE_WRITE;
    }
}

}  // namespace

int writeStartImage() {
    std::int32_t width = app.outputWidth;
    std::int32_t height = app.outputHeight;
    // A picture of this size could not be addressed in one file.
    if (width <= 0 || height <= 0 ||
        static_cast<std::int64_t>(bmpRowSize(width)) * height > 0x7FFFFFFF - kBmpHeaderSize)
        return START_IMAGE_SECTION;
    Canvas canvas;
    if (int code = drawProductName(canvas, width, height)) return code;
    if (int code = writeBmpFile(app.wallpaperImagePath.c_str(), canvas.bits, width, height)) return code;
    platform::copyFile(app.wallpaperImagePath.c_str(), app.screenSaverImagePath.c_str());
    return 0;
}

int writeStartImageIfNeeded() {
    // When the old wallpaper image is kept, the screen-saver image is left untouched as well.
    if (app.options.showOld && platform::fileExists(app.wallpaperImagePath.c_str())) return 0;
    return writeStartImage();
}
