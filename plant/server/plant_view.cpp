/*
 * Keeps the plant's pictures, rectangle, placement and screen mode behind one mutex; allowed and
 * writeEditFields expect it to be held already. The worker takes a snapshot, renders without the
 * lock and offers the result to showDrawing, which compares serials: setPlacement, adoptRect,
 * followMode and a banner that changes the rectangle raise serial_, so an outdated drawing is
 * refused. New pictures only mark the bitmaps stale, and paint rebuilds them. While the dialog is
 * open, changes of the rectangle also go to the shared block.
 */
#include "plant/server/plant_view.h"

#include <cstring>

#include "common/stored_handle.h"
#include "plant/engine/plant_image.h"
#include "plant/engine/win32/plant_bitmaps.h"

void PlantView::configure(const DisplayMode& startMode, bool followScreen, bool compatibilityMode, double unitHeight,
                          SharedDrawBlock* block, HWND plantWindow) {
    std::lock_guard<std::mutex> hold(lock_);
    startMode_ = mode_ = startMode;
    followScreen_ = followScreen;
    compatibilityMode_ = compatibilityMode;
    unitHeight_ = unitHeight;
    // Screen height times the plant's unit: 1080 lines at 0.01 give 10.8 pixels. followMode works
    // it out again for a new mode.
    unitPixels_ = startMode.height * unitHeight;
    block_ = block;
    plantWindow_ = plantWindow;
}

void PlantView::setPlacement(const PlantPlacement& placement) {
    std::lock_guard<std::mutex> hold(lock_);
    placement_ = placement;
    ++serial_;
}

bool PlantView::showStartPictures(const ScreenRect& rect, const Plant& plant) {
    std::lock_guard<std::mutex> hold(lock_);
    released_ = false;
    bitmapsStale_ = true;
    return initPictures(shown_, rect, plant) && showDrawingBanner(shown_);
}

void PlantView::paint(HDC dc, POINT targetOrigin) {
    std::lock_guard<std::mutex> hold(lock_);
    if (released_ || !allowed() || shown_.picture.width() <= 0 || shown_.picture.height() <= 0) return;
    if (bitmapsStale_) {
        pictureBitmap_.reset(createPictureBitmap(dc, shown_.picture));
        maskBitmap_.reset(createMaskBitmap(dc, shown_.mask, compatibilityMode_));
        // Out of GDI memory: nothing is painted, and the next paint tries again.
        bitmapsStale_ = !pictureBitmap_ || !maskBitmap_;
        if (bitmapsStale_) return;
    }
    // Screen coordinates become dc coordinates: a plant at x 500 painted into a target that starts
    // at 480 lands at 20.
    paintPlantBitmaps(dc, shown_.rect.left - targetOrigin.x, shown_.rect.top - targetOrigin.y, shown_.picture.width(),
                      shown_.picture.height(), maskBitmap_.get(), pictureBitmap_.get());
}

bool PlantView::hitTest(POINT screen) const {
    std::lock_guard<std::mutex> hold(lock_);
    if (released_ || !allowed()) return false;
    // Widened to 64 bits, so that the subtraction cannot overflow for far-off coordinates.
    const std::int64_t x = std::int64_t{screen.x} - shown_.rect.left, y = std::int64_t{screen.y} - shown_.rect.top;
    if (x < 0 || y < 0 || x >= shown_.mask.width() || y >= shown_.mask.height()) return false;
    // White mask pixels are background and do not count as a hit.
    return !shown_.mask.white(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
}

ScreenRect PlantView::rect() const {
    std::lock_guard<std::mutex> hold(lock_);
    return shown_.rect;
}

PlantPlacement PlantView::placement() const {
    std::lock_guard<std::mutex> hold(lock_);
    return placement_;
}

DisplayMode PlantView::mode() const {
    std::lock_guard<std::mutex> hold(lock_);
    return mode_;
}

bool PlantView::drawingAllowed() const {
    std::lock_guard<std::mutex> hold(lock_);
    return allowed();
}

ScreenRect PlantView::adoptRect(const ScreenRect& rect) {
    std::lock_guard<std::mutex> hold(lock_);
    const ScreenRect old = shown_.rect;
    // Needs the old rectangle, so it runs before shown_.rect is replaced.
    placement_ = placementAfterRectChange(placement_, old, rect, mode_.width, mode_.height);
    // The pictures always have the rectangle's size, so that painting and the
    // areas repainted around them agree. Without memory they stay as they are.
    if ((rect.width() != shown_.picture.width() || rect.height() != shown_.picture.height()) &&
        rescalePictures(shown_, rect))
        bitmapsStale_ = true;
    shown_.rect = rect;
    ++serial_;
    if (editing_) writeEditFields();
    return old;
}

ScreenRect PlantView::showBanner() {
    std::lock_guard<std::mutex> hold(lock_);
    const ScreenRect old = shown_.rect;
    showDrawingBanner(shown_);
    bitmapsStale_ = true;
    // If the banner left the rectangle alone, the serial stays too, and a drawing under way can
    // still be shown.
    if (!(shown_.rect == old)) {
        ++serial_;
        if (editing_) writeEditFields();
    }
    return unionRect(old, shown_.rect);
}

void PlantView::setMode(const DisplayMode& mode) {
    std::lock_guard<std::mutex> hold(lock_);
    // allowed() sees the new mode at once, but the unit and the serial stay until followMode is
    // called.
    mode_ = mode;
}

void PlantView::followMode() {
    std::lock_guard<std::mutex> hold(lock_);
    unitPixels_ = mode_.height * unitHeight_;
    ++serial_;
    if (editing_) writeEditFields();
}

// The caller holds lock_; taking it here again would lock the same thread out.
void PlantView::writeEditFields() {
    // Another plant's dialog may own the fields by now; they are its.
    if (!block_ || windowFromStoredHandle(block_->editedPlant) != plantWindow_) return;
    const RECT edit = toRECT(shown_.rect);
    std::memcpy(&block_->editRect, &edit, sizeof edit);
    block_->editAspect = editAspect(shown_.rect);
}

// Takes over the block whichever plant it named before, so there is no owner test here as in
// writeEditFields.
void PlantView::beginEdit() {
    std::lock_guard<std::mutex> hold(lock_);
    editing_ = true;
    if (!block_) return;
    const RECT edit = toRECT(shown_.rect);
    std::memcpy(&block_->editRect, &edit, sizeof edit);
    block_->editAspect = editAspect(shown_.rect);
    block_->editedPlant = storedWindowHandle(plantWindow_);
}

bool PlantView::endEdit() {
    std::lock_guard<std::mutex> hold(lock_);
    editing_ = false;
    // Another plant's dialog may own the fields by now; they are its.
    if (!block_ || windowFromStoredHandle(block_->editedPlant) != plantWindow_) return false;
    block_->editedPlant = 0;
    std::memset(&block_->editRect, 0, sizeof block_->editRect);
    return true;
}

bool PlantView::editing() const {
    std::lock_guard<std::mutex> hold(lock_);
    return editing_;
}

int PlantView::savePicture(const Plant& plant) const {
    std::lock_guard<std::mutex> hold(lock_);
    // Runs under the lock, so the picture cannot be replaced during the save; paints and finished
    // drawings wait meanwhile.
    return savePlantImage(plant, shown_.picture);
}

void PlantView::release() {
    std::lock_guard<std::mutex> hold(lock_);
    // From here on paint, hitTest and showDrawing refuse, until showStartPictures clears the flag.
    released_ = true;
    shown_.picture.release();
    shown_.mask.release();
    pictureBitmap_.reset();
    maskBitmap_.reset();
}

ViewSnapshot PlantView::snapshot() const {
    std::lock_guard<std::mutex> hold(lock_);
    // Where drawing is not allowed, the rectangle still belongs to the start mode: started at
    // 1920x1080 and switched to a refused 1024x768, it is reported with 1920x1080.
    const DisplayMode& rectMode = allowed() ? mode_ : startMode_;
    return ViewSnapshot{RenderScreen{mode_.width, mode_.height, unitPixels_},
                        placement_,
                        shown_.rect,
                        rectMode.width,
                        rectMode.height,
                        serial_};
}

bool PlantView::showDrawing(PlantPictures& drawing, double scale, std::uint64_t serial, ScreenRect* repaint) {
    std::lock_guard<std::mutex> hold(lock_);
    // A drawing made from serial 7 is refused once a move has raised it to 8.
    if (released_ || serial != serial_ || !allowed()) return false;
    *repaint = replacePictures(shown_, drawing);
    // The renderer may have limited the scale; taking it over makes the next snapshot start from
    // it.
    placement_.scale = scale;
    bitmapsStale_ = true;
    if (editing_) writeEditFields();
    return true;
}
