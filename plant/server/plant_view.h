#pragma once
// What the desktop shows of the plant: the colour picture and the mask,
// where they stand, the screen mode and scale they belong to, and the GDI
// bitmaps painted from them. The main thread paints, hit-tests, moves,
// stretches and shows the banner; the worker hands over finished drawings.
// One small lock makes each of these a single step for the other thread, so
// no paint reads pictures that are being replaced. The bitmaps are made and
// deleted on the main thread only, when it paints.

#include <windows.h>

#include <cstdint>
#include <mutex>

#include "common/win32_handles.h"
#include "plant/engine/plant_file.h"
#include "plant/engine/plant_render.h"
#include "plant/server/drawing_library/scenehook.h"
#include "plant/server/server_geometry.h"

class PlantView {
public:
    PlantView() = default;
    PlantView(const PlantView&) = delete;
    PlantView& operator=(const PlantView&) = delete;

    // Start-up, before the worker runs. block (may be null) receives the edit
    // rectangle while the plant's dialog is open; plantWindow is the plant's
    // window the block names then.
    void configure(const DisplayMode& startMode, bool followScreen, bool compatibilityMode, double unitHeight,
                   SharedDrawBlock* block, HWND plantWindow);
    void setPlacement(const PlantPlacement& placement);
    // The stored picture of the last run (or nothing) at rect, with the banner
    // over it. False without memory.
    bool showStartPictures(const ScreenRect& rect, const Plant& plant);

    // Main thread. Paints mask (AND) and picture (XOR) at the plant's
    // rectangle into dc, whose (0, 0) lies at targetOrigin on the screen.
    // Nothing while drawing is not allowed in the current screen mode.
    void paint(HDC dc, POINT targetOrigin);
    // A plant pixel at this screen point.
    bool hitTest(POINT screen) const;
    ScreenRect rect() const;
    PlantPlacement placement() const;
    DisplayMode mode() const;
    bool drawingAllowed() const;
    // Adopts a new rectangle (a move or a resize): the placement follows, the
    // pictures are stretched when the size changed. Returns the old rectangle.
    ScreenRect adoptRect(const ScreenRect& rect);
    // Shows the "Drawing Plant..." banner; returns the area to repaint.
    ScreenRect showBanner();
    // Records the screen mode (a display change).
    void setMode(const DisplayMode& mode);
    // The plant follows the current mode: its unit is taken from the new
    // screen height; the rectangle stays until the next drawing.
    void followMode();
    // The plant's dialog opens: the block names the plant and holds its
    // rectangle and aspect, and later drawings keep them up to date.
    void beginEdit();
    // The dialog closed. True when the block named this plant (it names none
    // now, and the edit rectangle is empty).
    bool endEdit();
    bool editing() const;
    int savePicture(const Plant& plant) const;
    // At the end: nothing is painted any more.
    void release();

    // Worker.
    ViewSnapshot snapshot() const;
    // Shows a finished drawing made from the snapshot with this serial, with
    // the scale it was limited to. Refused when the plant was moved or
    // rescaled since or drawing is not allowed now. When shown, `drawing`
    // holds the old pictures (to be released outside the lock) and repaint the
    // union of the old and new rectangles.
    bool showDrawing(PlantPictures& drawing, double scale, std::uint64_t serial, ScreenRect* repaint);

private:
    bool allowed() const { return ::drawingAllowed(followScreen_, startMode_, mode_); }
    void writeEditFields();

    mutable std::mutex lock_;
    PlantPictures shown_;
    PlantPlacement placement_{1.0, 0.5, 0.5};
    DisplayMode startMode_;
    DisplayMode mode_;
    bool followScreen_ = false;
    bool compatibilityMode_ = false;
    double unitHeight_ = 0.0;
    double unitPixels_ = 0.0;
    std::uint64_t serial_ = 0;
    bool editing_ = false;
    SharedDrawBlock* block_ = nullptr;
    HWND plantWindow_ = nullptr;
    bool released_ = false;
    // Main thread only.
    bool bitmapsStale_ = true;
    ScopedGdiObject<HBITMAP> pictureBitmap_;
    ScopedGdiObject<HBITMAP> maskBitmap_;
};

inline RECT toRECT(const ScreenRect& r) {
    return RECT{r.left, r.top, r.right, r.bottom};
}
