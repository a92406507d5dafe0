/*
 * Turns a colour picture and its mask into GDI bitmaps and combines them with what a device
 * context already shows. Both creators share one header builder and copy the pixels with
 * SetDIBits. The painter selects mask and picture in turn into a temporary memory context, and the
 * mask has to go first.
 */
#include "plant/engine/win32/plant_bitmaps.h"

#include <cstring>

namespace {

// BITMAPINFO with room for a two-entry palette.
struct MonochromeInfo {
    // BITMAPINFO declares a single palette entry; keeping its order here is what makes the cast in
    // createMaskBitmap work.
    BITMAPINFOHEADER header;
    RGBQUAD palette[2];
};

BITMAPINFOHEADER infoHeader(LONG width, LONG height, WORD bitCount) {
    BITMAPINFOHEADER h;
    std::memset(&h, 0, sizeof(h));
    h.biSize = sizeof(h);
    h.biWidth = width;
    h.biHeight = height;  // positive: rows bottom first, as our buffers keep them
    h.biPlanes = 1;
    h.biBitCount = bitCount;
    h.biCompression = BI_RGB;
    return h;
}

}  // namespace

HBITMAP createPictureBitmap(HDC screen, const Picture& picture) {
    if (picture.width() <= 0 || picture.height() <= 0) return nullptr;
    HBITMAP bitmap = CreateCompatibleBitmap(screen, picture.width(), picture.height());
    if (!bitmap) return nullptr;
    BITMAPINFO info;
    std::memset(&info, 0, sizeof(info));
    info.bmiHeader = infoHeader(picture.width(), picture.height(), 24);
    // SetDIBits returns the number of rows set, so anything but the full height counts as failure.
    if (SetDIBits(screen, bitmap, 0, static_cast<UINT>(picture.height()), picture.bits(), &info, DIB_RGB_COLORS) !=
        picture.height()) {
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

HBITMAP createMaskBitmap(HDC screen, const Mask& mask, bool compatibilityMode) {
    if (mask.width() <= 0 || mask.height() <= 0) return nullptr;
    HBITMAP bitmap = compatibilityMode ? CreateCompatibleBitmap(screen, mask.width(), mask.height())
                                       : CreateBitmap(mask.width(), mask.height(), 1, 1, nullptr);
    if (!bitmap) return nullptr;
    MonochromeInfo info;
    std::memset(&info, 0, sizeof(info));
    info.header = infoHeader(mask.width(), mask.height(), 1);
    info.header.biClrUsed = 2;
    info.palette[1] = {255, 255, 255, 0};  // bit 1 is white, bit 0 black
    if (SetDIBits(screen, bitmap, 0, static_cast<UINT>(mask.height()), mask.bits(),
                  reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS) != mask.height()) {
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

bool paintPlantBitmaps(HDC target, int x, int y, int width, int height, HBITMAP mask, HBITMAP picture) {
    HDC source = CreateCompatibleDC(target);
    if (!source) return false;
    // GDI copies a monochrome mask in the target's colours, 0 bits as text colour and 1 bits as
    // background colour, so the target needs black on white, the defaults of a context.
    HGDIOBJ old = SelectObject(source, mask);
    bool ok = BitBlt(target, x, y, width, height, source, 0, 0, SRCAND) != 0;
    SelectObject(source, picture);
    ok = BitBlt(target, x, y, width, height, source, 0, 0, SRCINVERT) != 0 && ok;
    // A bitmap still selected into a context cannot be deleted, and the caller deletes both.
    SelectObject(source, old);
    DeleteDC(source);
    return ok;
}
