#pragma once
// The desktop-drawing library Scenehook.dll as its users see it: the plant
// server links against it; the plant manager opens only the shared block.
//
// Target windows. Every process that registers plant windows gets one target
// window of its own, made on the thread that registers (so Scenehook_Register
// and Scenehook_Rehook belong on the thread that runs the plant window's
// message loop). A target covers the whole virtual screen, stays just above
// the desktop and below every ordinary window, and is layered with black as
// its colour key: its black pixels show the desktop and let the mouse through.
// Plant colours never reach pure black. One target per process rather than one
// for everybody because a window shows only what its own process paints into
// it: under Wine, pixels another process draws through GetWindowDC never
// appear, while a colour-keyed window painted by its own process shows them.
//
// Target coordinates have (0, 0) at the target's top-left corner, which is the
// virtual screen's top-left corner: screen point (x, y) is target point
// (x - left, y - top) of the target's window rectangle; MapWindowPoints(nullptr,
// target, ...) converts. On a single monitor both are the same.
//
// Painting. Scenehook_Update only marks an area of the calling process's
// target; the target's thread then, when it handles its messages, blackens the
// area, writes it as the paint region into the shared block and sends SH_PAINT
// to each plant window of the process in registration order (later plants lie
// on top). The plant paints during SH_PAINT:
//     HWND target = reinterpret_cast<HWND>(lParam);
//     HRGN region = createPaintRegion(*Scenehook_SharedMem);
//     HDC dc = GetDC(target);               // GetWindowDC is the same here
//     SelectClipRgn(dc, region);
//     BitBlt(mask, SRCAND), then BitBlt(picture, SRCINVERT), at the plant
//     rectangle's top-left converted to target coordinates;
//     ReleaseDC(target, dc); DeleteObject(region); return 0.
// The region holds while SH_PAINT runs (the library keeps other processes
// from writing it meanwhile). Use lParam, not the block's target field: the
// field is shared by all processes and names another one's target whenever
// that one was the last to publish. Everything else the plant sends to "the
// target" (SH_EDIT_ENDED) goes to the field.
//
// The block's target field: the target most recently created, painted on or
// used to open a plant's dialog. A target destroyed by anything but the
// library stays named there (a handle of a window that no longer exists) until
// its own process re-creates it, so each server's once-a-second
// IsWindow(windowFromStoredHandle(block->target)) test sees it and calls
// Scenehook_Rehook; in a process whose target still lives, Rehook leaves it
// as it is.
//
// The mouse. A press on a plant pixel (SH_HITTEST, front to back) and a drag
// moves that plant: the library writes the new rectangle into the edit
// rectangle and sends SH_RECT_CHANGED. A plant never leaves the virtual screen
// entirely: the pixel it is held by and part of its rectangle stay on it. To
// learn the rectangle of a plant whose dialog is closed, the library sends
// SH_REPAINT when the press comes, and takes the rectangle the plant passes to
// Scenehook_Update while it handles it. A double-click sends SH_OPEN_DIALOG.
// While the edited-plant field names a plant, its edit rectangle shows sizing
// handles; dragging one resizes the plant at the edit aspect within its
// SH_SIZE_LIMIT bounds, dragging the frame between them moves it.
// SH_EDIT_ENDED removes the handles.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/stored_handle.h"

#if defined(SCENEHOOK_BUILDING_DLL)
#define SCENEHOOK_API __declspec(dllexport)
#else
#define SCENEHOOK_API __declspec(dllimport)
#endif

inline constexpr char kScenehookSharedMemoryName[] = "ScenehookDllSharedMEM";
// RegisterWindowMessage name of the library's message; wParam is a sub-command.
inline constexpr char kScenehookMessageName[] = "ScenehookDllMessage";

inline constexpr std::uint32_t kScenehookMaxPlants = 17;
inline constexpr std::uint32_t kScenehookLookupPathSize = 256;
inline constexpr std::uint32_t kScenehookRegionSize = 4096;

// Sub-commands (wParam of the library's message). To plant windows:
inline constexpr WPARAM SH_PAINT = 1;           // lParam: the target to paint on; returns 0
inline constexpr WPARAM SH_HITTEST = 4;         // lParam: x | y << 16, target coordinates; 1 on a plant pixel
inline constexpr WPARAM SH_RECT_CHANGED = 8;    // adopt the edit rectangle (screen coordinates)
inline constexpr WPARAM SH_REPAINT = 9;         // call Scenehook_Update with the plant rectangle, before returning
inline constexpr WPARAM SH_SIZE_LIMIT = 11;     // lParam 1..4: smallest, largest width; smallest, largest height
inline constexpr WPARAM SH_SUSPEND = 12;        // suspend the worker (this library never sends it: a
inline constexpr WPARAM SH_RESUME = 13;         // thread stopped while it holds a lock stalls its process)
inline constexpr WPARAM SH_MATCH_FILE = 14;     // from the manager: 0 when the plant's file is the lookup path
inline constexpr WPARAM SH_OPEN_DIALOG = 33;    // fill the edit fields, then open the plant dialog
inline constexpr WPARAM SH_DIALOG_CLOSED = 34;  // from the plant's own dialog
inline constexpr WPARAM SH_CLOSE_DIALOG = 35;   // close the dialog as with OK (before another plant's opens)
// From a plant to the target, after it cleared the edited-plant field:
inline constexpr WPARAM SH_EDIT_ENDED = 22;

// The shared memory "ScenehookDllSharedMEM", a file mapping on the paging
// file. Window handles are stored in 32 bits (common/stored_handle.h) so that
// 32- and 64-bit processes share one layout. Whoever reads it must treat it as
// untrusted: another process may write anything at any time.
struct SharedDrawBlock {
    std::uint32_t target;       // library: see the target field above
    std::uint32_t editedPlant;  // plant: the plant window whose dialog is open, or 0
    RECT editRect;              // both: that plant's rectangle, screen coordinates
    double editAspect;          // plant: the edit rectangle's height / width
    std::uint8_t reserved32[4];
    std::uint32_t message;                      // library: RegisterWindowMessage(kScenehookMessageName)
    char lookupPath[kScenehookLookupPathSize];  // manager: file asked about by SH_MATCH_FILE
    // library: RGNDATA in target coordinates clipping the SH_PAINT being sent
    std::uint8_t paintRegion[kScenehookRegionSize];
    std::uint32_t plantCount;                   // library: registered plant windows
    std::uint32_t plants[kScenehookMaxPlants];  // library: in registration order
};
static_assert(sizeof(RECT) == 16);
static_assert(sizeof(SharedDrawBlock) == 4464);
static_assert(offsetof(SharedDrawBlock, target) == 0);
static_assert(offsetof(SharedDrawBlock, editedPlant) == 4);
static_assert(offsetof(SharedDrawBlock, editRect) == 8);
static_assert(offsetof(SharedDrawBlock, editAspect) == 24);
static_assert(offsetof(SharedDrawBlock, reserved32) == 32);
static_assert(offsetof(SharedDrawBlock, message) == 36);
static_assert(offsetof(SharedDrawBlock, lookupPath) == 40);
static_assert(offsetof(SharedDrawBlock, paintRegion) == 296);
static_assert(offsetof(SharedDrawBlock, plantCount) == 4392);
static_assert(offsetof(SharedDrawBlock, plants) == 4396);

extern "C" {
// Adds a window of the calling process to the plant list and, with the first
// plant of the process, makes its target. plantFile is the plant's file
// (1 to 255 characters). False when the list holds 17 live plants, the window
// is not one of this process, the path is unusable or no target can be made.
SCENEHOOK_API BOOL Scenehook_Register(HWND plant, const char* plantFile);
// Removes the plant; later plants move down. The last plant of a process takes
// its target with it. False when the window was not registered.
SCENEHOOK_API BOOL Scenehook_Unregister(HWND plant);
// Repaints a screen area of this process's target (nullptr: all of it). Any
// thread; returns at once, SH_PAINT follows on the target's thread.
SCENEHOOK_API void Scenehook_Update(const RECT* screenArea);
// Re-creates this process's target if it has vanished and repaints plantRect
// (screen coordinates; nullptr: everything). True when a target exists after.
SCENEHOOK_API BOOL Scenehook_Rehook(const RECT* plantRect);
// The shared block, mapped while the library is loaded; nullptr if the
// mapping could not be made.
SCENEHOOK_API extern SharedDrawBlock* Scenehook_SharedMem;
}

// The paint region of the block as a region in target coordinates, or nullptr
// when it is not a well-formed list of rectangles. The bytes are copied first,
// since the block may change while they are checked.
inline HRGN createPaintRegion(const SharedDrawBlock& block) {
    alignas(RGNDATAHEADER) std::uint8_t copy[kScenehookRegionSize];
    std::memcpy(copy, block.paintRegion, sizeof copy);
    RGNDATAHEADER header;
    std::memcpy(&header, copy, sizeof header);
    const DWORD maxRects = (kScenehookRegionSize - sizeof(RGNDATAHEADER)) / sizeof(RECT);
    if (header.dwSize != sizeof(RGNDATAHEADER) || header.iType != RDH_RECTANGLES || header.nCount > maxRects)
        return nullptr;
    const DWORD size = sizeof(RGNDATAHEADER) + header.nCount * sizeof(RECT);
    return ExtCreateRegion(nullptr, size, reinterpret_cast<const RGNDATA*>(copy));
}

// SH_HITTEST's lParam: x and y as unsigned 16-bit values.
inline LPARAM packTargetPoint(int x, int y) {
    return static_cast<LPARAM>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) | static_cast<std::uint32_t>(x & 0xFFFF));
}
inline POINT unpackTargetPoint(LPARAM lParam) {
    const auto bits = static_cast<std::uint32_t>(lParam);
    return POINT{static_cast<LONG>(bits & 0xFFFF), static_cast<LONG>(bits >> 16)};
}
