/*
 * Turns pointer offsets into plant rectangles and points into sizing handles, with no state
 * between calls. A resize runs through resizedRect, which works on the width alone, derives the
 * height from it, anchors the result to the start rectangle and passes it to keepOnScreen; a move
 * goes through movedRect to the same last step. usableLimits and usableAspect have to prepare the
 * arguments first, because resizedRect divides by the aspect and clamps to the limits as given.
 * Offsets count from the rectangle at the press, not from the previous result, so rounding and
 * screen corrections do not add up during a drag.
 */
#include "plant/desktop_drawing/edit_geometry.h"

#include <algorithm>
#include <cmath>

namespace scenehook {

namespace {

// Far enough outside any screen to be nonsense, small enough that sums of
// coordinates and sizes cannot overflow.
constexpr LONG kCoordinateLimit = 1 << 20;

// A corner answers true to one horizontal and one vertical test, which lets resizedRect treat the
// two axes separately.
bool movesLeft(EditHandle h) {
    return h == EditHandle::Left || h == EditHandle::TopLeft || h == EditHandle::BottomLeft;
}
bool movesRight(EditHandle h) {
    return h == EditHandle::Right || h == EditHandle::TopRight || h == EditHandle::BottomRight;
}
bool movesTop(EditHandle h) {
    return h == EditHandle::Top || h == EditHandle::TopLeft || h == EditHandle::TopRight;
}
bool movesBottom(EditHandle h) {
    return h == EditHandle::Bottom || h == EditHandle::BottomLeft || h == EditHandle::BottomRight;
}

// Halves rounded towards minus infinity, so that negative coordinates centre
// the same way as positive ones.
LONG floorHalf(LONG value) {
    // Plain division truncates towards zero: -3 / 2 is -1, while this gives -((3 + 1) / 2) = -2.
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

}  // namespace

bool plausiblePlantRect(const RECT& rect) {
    if (rect.left < -kCoordinateLimit || rect.top < -kCoordinateLimit || rect.right > kCoordinateLimit ||
        rect.bottom > kCoordinateLimit)
        return false;
    const LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
    // Both bounds are inclusive. A side below kMinPlantSide still passes, since that minimum
    // applies to resizing only.
    return width >= 1 && height >= 1 && width <= kMaxPlantSide && height <= kMaxPlantSide;
}

RECT handleSquare(const RECT& rect, EditHandle handle) {
    // right and bottom are where the far squares begin, so that those squares end exactly on the
    // rectangle's edge.
    const LONG left = rect.left, right = rect.right - kHandleSize;
    const LONG centreX = rect.left + (rectWidth(rect) - kHandleSize) / 2;
    const LONG top = rect.top, bottom = rect.bottom - kHandleSize;
    const LONG centreY = rect.top + (rectHeight(rect) - kHandleSize) / 2;
    LONG x = left, y = top;
    switch (handle) {
        case EditHandle::TopLeft:
            x = left, y = top;
            break;
        case EditHandle::Top:
            x = centreX, y = top;
            break;
        case EditHandle::TopRight:
            x = right, y = top;
            break;
        case EditHandle::Left:
            x = left, y = centreY;
            break;
        case EditHandle::Right:
            x = right, y = centreY;
            break;
        case EditHandle::BottomLeft:
            x = left, y = bottom;
            break;
        case EditHandle::Bottom:
            x = centreX, y = bottom;
            break;
        case EditHandle::BottomRight:
            x = right, y = bottom;
            break;
        case EditHandle::None:
        case EditHandle::Move:
            // An empty rectangle contains no point, so a hit test against it fails.
            return RECT{0, 0, 0, 0};
    }
    return RECT{x, y, x + kHandleSize, y + kHandleSize};
}

EditHandle handleAt(const RECT& rect, POINT point) {
    // PtInRect leaves out the right and bottom edges, which matches the >= tests for the frame
    // below.
    if (!PtInRect(&rect, point)) return EditHandle::None;
    // Corners before sides: on a small rectangle the squares overlap, and a
    // corner is what the user aims at there.
    static constexpr EditHandle kOrder[] = {EditHandle::TopLeft,     EditHandle::TopRight, EditHandle::BottomLeft,
                                            EditHandle::BottomRight, EditHandle::Left,     EditHandle::Right,
                                            EditHandle::Top,         EditHandle::Bottom};
    for (EditHandle handle : kOrder) {
        RECT square = handleSquare(rect, handle);
        if (PtInRect(&square, point)) return handle;
    }
    // For a rectangle from 0 to 100 the frame is x 0 to 2 and 97 to 99, and likewise for y.
    if (point.x < rect.left + kFrameWidth || point.x >= rect.right - kFrameWidth || point.y < rect.top + kFrameWidth ||
        point.y >= rect.bottom - kFrameWidth)
        return EditHandle::Move;
    return EditHandle::None;
}

SizeLimits usableLimits(int minWidth, int maxWidth, int minHeight, int maxHeight) {
    // A plant that gives no maximum (0) has none; one that gives none below
    // the smallest side has the smallest side.
    auto smallest = [](int value) { return std::clamp(value, kMinPlantSide, kMaxPlantSide); };
    // low must be the minimum already made usable: it keeps the clamp's bounds in order, and a
    // minimum of 100 with a maximum of 50 gives 100 for both.
    auto largest = [](int value, int low) {
        return value <= 0 ? kMaxPlantSide : std::clamp(value, low, kMaxPlantSide);
    };
    SizeLimits limits;
    limits.minWidth = smallest(minWidth);
    limits.maxWidth = largest(maxWidth, limits.minWidth);
    limits.minHeight = smallest(minHeight);
    limits.maxHeight = largest(maxHeight, limits.minHeight);
    return limits;
}

double usableAspect(double aspect, const RECT& rect) {
    // The range also refuses zero and negative values, which resizedRect could not divide by.
    if (std::isfinite(aspect) && aspect >= 1.0 / 64 && aspect <= 64) return aspect;
    if (rectWidth(rect) > 0 && rectHeight(rect) > 0) return static_cast<double>(rectHeight(rect)) / rectWidth(rect);
    return 1.0;
}

RECT keepOnScreen(RECT rect, const RECT& screen) {
    // A plant narrower than kKeepVisible can only be asked to show its own width.
    const LONG keepX = std::min<LONG>(kKeepVisible, rectWidth(rect));
    const LONG keepY = std::min<LONG>(kKeepVisible, rectHeight(rect));
    LONG dx = 0, dy = 0;
    // With screen.left 0 and keepX 24, a rectangle whose right edge is at 10 shifts by 14, its
    // size unchanged.
    if (rect.right < screen.left + keepX) dx = screen.left + keepX - rect.right;
    if (rect.left > screen.right - keepX) dx = screen.right - keepX - rect.left;
    if (rect.bottom < screen.top + keepY) dy = screen.top + keepY - rect.bottom;
    if (rect.top > screen.bottom - keepY) dy = screen.bottom - keepY - rect.top;
    OffsetRect(&rect, dx, dy);
    return rect;
}

RECT movedRect(const RECT& start, int dx, int dy, const RECT& screen) {
    RECT rect = start;
    OffsetRect(&rect, dx, dy);
    return keepOnScreen(rect, screen);
}

RECT resizedRect(const RECT& start, EditHandle handle, int dx, int dy, double aspect, const SizeLimits& limits,
                 const RECT& screen) {
    if (handle == EditHandle::Move) return movedRect(start, dx, dy, screen);
    if (handle == EditHandle::None) return start;
    const double w0 = rectWidth(start), h0 = rectHeight(start);
    const double fromX = movesRight(handle) ? w0 + dx : w0 - dx;
    // The height the pointer asks for, expressed as a width so that it compares with fromX.
    // Dragging the bottom right corner of 200 x 100 by (10, 20) at aspect 0.5 gives fromX 210 and
    // fromY 240; 240 is further from 200 and wins.
    const double fromY = (movesBottom(handle) ? h0 + dy : h0 - dy) / aspect;
    const bool horizontal = movesLeft(handle) || movesRight(handle);
    const bool vertical = movesTop(handle) || movesBottom(handle);
    // A corner follows whichever direction the pointer went further in, so
    // that it shrinks as readily as it grows.
    double width = fromY;
    if (horizontal && (!vertical || std::abs(fromX - w0) >= std::abs(fromY - w0))) width = fromX;

    // Height limits become width limits through the aspect, so one clamp of the width serves both.
    const double lowest = std::max<double>(limits.minWidth, limits.minHeight / aspect);
    const double highest = std::min<double>(limits.maxWidth, limits.maxHeight / aspect);
    if (lowest > highest + 1e-9) return keepOnScreen(start, screen);  // no size fits both limits
    width = std::clamp(width, std::ceil(lowest - 1e-9), std::floor(highest + 1e-9));
    const LONG newWidth = std::max<LONG>(1, std::lround(width));
    const LONG newHeight =
        std::clamp<LONG>(std::lround(newWidth * aspect), std::max(1, limits.minHeight), limits.maxHeight);

    RECT rect = start;
    // The edge opposite the handle is taken from start and stays put; the size is already clamped,
    // so dragging past that edge cannot turn the rectangle inside out.
    if (movesLeft(handle))
        rect.left = start.right - newWidth;
    else if (movesRight(handle))
        rect.right = start.left + newWidth;
    else {
        // From 100 to 300 with a new width of 150, left becomes 250 / 2 = 125 and right 275, the
        // same centre as before.
        rect.left = floorHalf(start.left + start.right - newWidth);
        rect.right = rect.left + newWidth;
    }
    if (movesTop(handle))
        rect.top = start.bottom - newHeight;
    else if (movesBottom(handle))
        rect.bottom = start.top + newHeight;
    else {
        rect.top = floorHalf(start.top + start.bottom - newHeight);
        rect.bottom = rect.top + newHeight;
    }
    // This shifts without trimming, so near the screen's border the size holds and the anchored
    // edge may move.
    return keepOnScreen(rect, screen);
}

}  // namespace scenehook
