/*
 * Checks plant painting pixel by pixel on a desktop held in memory. The first test draws a small
 * picture, derives its mask, paints both through the real GDI calls and compares every desktop
 * pixel with the expected one. It does so once for each kind of mask bitmap. The second test
 * checks that nothing is created from pictures without a size.
 */
#include "plant/engine/win32/plant_bitmaps.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A 32-bit DIB section standing in for the desktop, filled with one colour.
struct Desktop {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    std::uint32_t* pixels = nullptr;
    int width, height;

    // The section's memory belongs to the bitmap, so pixels is valid only until the destructor
    // deletes it. Each pixel is 0x00RRGGBB while a COLORREF keeps red in the lowest byte, hence
    // the reassembly: RGB(90, 100, 200) is stored as 0x005A64C8.
    Desktop(int w, int h, COLORREF background) : width(w), height(h) {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info;
        std::memset(&info, 0, sizeof(info));
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;  // top row first, for reading
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        pixels = static_cast<std::uint32_t*>(bits);
        old = SelectObject(dc, bitmap);
        for (int i = 0; i < w * h; ++i)
            pixels[i] = GetRValue(background) << 16 | GetGValue(background) << 8 | GetBValue(background);
    }
    ~Desktop() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    Rgb at(int x, int y) {
        // GDI may batch drawing calls; without the flush the memory could still hold the state
        // before the last BitBlt.
        GdiFlush();
        std::uint32_t p = pixels[y * width + x];
        return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)};
    }
};

// The plant shows where it was drawn and the desktop everywhere else, with
// the real mask bitmap and with the colour one of compatibility mode.
TEST(PlantBitmaps, MaskAndPictureShowThePlantOverTheDesktop) {
    // 13 x 3: odd width, mask rows padded to 4 bytes but GDI bitmaps to 2.
    Picture picture;
    ASSERT_TRUE(picture.create(13, 3));
    const Rgb leaf{40, 160, 20}, flower{230, 30, 60};
    for (int x = 2; x < 11; ++x) picture.setPixel(x, 1, leaf);
    // The last column falls into the second byte of a mask row, so a wrong row padding would show
    // here.
    picture.setPixel(12, 0, flower);
    Mask mask;
    ASSERT_TRUE(mask.create(13, 3));
    buildMask(picture, mask);

    for (bool compatibility : {false, true}) {
        const Rgb desk{90, 100, 200};
        Desktop desktop(20, 8, RGB(desk.red, desk.green, desk.blue));
        HDC screen = GetDC(nullptr);
        HBITMAP pictureBitmap = createPictureBitmap(screen, picture);
        HBITMAP maskBitmap = createMaskBitmap(screen, mask, compatibility);
        // The bitmaps do not depend on the context they were made with, so it can go before they
        // are painted.
        ReleaseDC(nullptr, screen);
        ASSERT_NE(pictureBitmap, nullptr);
        ASSERT_NE(maskBitmap, nullptr);
        ASSERT_TRUE(paintPlantBitmaps(desktop.dc, 4, 2, 13, 3, maskBitmap, pictureBitmap));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 20; ++x) {
                Rgb expected = desk;
                // The picture covers x 4 to 16 and y 2 to 4. Its black pixels must leave the desk
                // colour, and the flower at (12, 0) must appear at (16, 2).
                if (x >= 4 && x < 17 && y >= 2 && y < 5 && !(picture.pixel(x - 4, y - 2) == Rgb{0, 0, 0}))
                    expected = picture.pixel(x - 4, y - 2);
                EXPECT_EQ(desktop.at(x, y), expected) << x << "," << y << (compatibility ? " compatibility" : "");
            }
        DeleteObject(pictureBitmap);
        DeleteObject(maskBitmap);
    }
}

TEST(PlantBitmaps, EmptyPicturesMakeNoBitmap) {
    Picture picture;
    Mask mask;
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(createPictureBitmap(screen, picture), nullptr);
    EXPECT_EQ(createMaskBitmap(screen, mask, false), nullptr);
    ReleaseDC(nullptr, screen);
}

}  // namespace
