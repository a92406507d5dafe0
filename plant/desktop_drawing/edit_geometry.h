#pragma once
// The geometry of moving and resizing a plant: the sizing handles around the
// edited plant, a resize that keeps the edit aspect and the plant's size
// limits, and the rule that a plant never leaves the virtual screen entirely.
// Plain rectangle arithmetic, so that it can be checked case by case.

#include <windows.h>

namespace scenehook {

enum class EditHandle {
    None,
    Move,  // the frame between the handles: drags the whole rectangle
    Left,
    Top,
    Right,
    Bottom,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

// Side of a handle's square; the squares and the frame lie inside the edit
// rectangle, so repainting the plant's rectangle also repaints them.
inline constexpr int kHandleSize = 7;
// Width of the frame that moves the edited plant.
inline constexpr int kFrameWidth = 3;
// Pixels of a plant that stay on the virtual screen in each direction.
inline constexpr int kKeepVisible = 24;
// Bounds on a plant's side whatever its size limits say: the handles need room,
// and the plant's pictures are at most this large.
inline constexpr int kMinPlantSide = 3 * kHandleSize;
inline constexpr int kMaxPlantSide = 16384;

struct SizeLimits {
    int minWidth;
    int maxWidth;
    int minHeight;
    int maxHeight;
};

inline int rectWidth(const RECT& r) {
    return r.right - r.left;
}
inline int rectHeight(const RECT& r) {
    return r.bottom - r.top;
}

// A rectangle a plant can have: not empty, not larger than a picture, not
// far outside the coordinates GDI handles.
bool plausiblePlantRect(const RECT& rect);

// The square of one handle (not None or Move) of rect.
RECT handleSquare(const RECT& rect, EditHandle handle);
// What lies under point: a handle's square, else the frame (Move), else None.
EditHandle handleAt(const RECT& rect, POINT point);

// The answers a plant gave to SH_SIZE_LIMIT, made usable: at least
// kMinPlantSide, at most kMaxPlantSide, largest not below smallest.
SizeLimits usableLimits(int minWidth, int maxWidth, int minHeight, int maxHeight);
// The edit aspect (height / width) if it is a sensible number, else rect's own.
double usableAspect(double aspect, const RECT& rect);

// Shifts rect so that at least kKeepVisible pixels of it (or all of it, when
// smaller) stay inside screen in each direction.
RECT keepOnScreen(RECT rect, const RECT& screen);
// start moved by (dx, dy), kept on screen.
RECT movedRect(const RECT& start, int dx, int dy, const RECT& screen);
// start resized by dragging handle by (dx, dy): the opposite corner or side
// stays, a side handle keeps the rectangle centred along that side, a corner
// follows the direction the pointer went further in, the height is width x
// aspect, the size stays within limits; then kept on screen. Move moves.
RECT resizedRect(const RECT& start, EditHandle handle, int dx, int dy, double aspect, const SizeLimits& limits,
                 const RECT& screen);

}  // namespace scenehook
