#include "plant/server/server_window.h"

#include <cstring>

#include "plant/server/plant_dialog.h"
#include "plant/server/server_lifetime.h"
#include "plant/server/server_state.h"

namespace {

bool isOwnWindow(HWND window) {
    DWORD process = 0;
    return window && GetWindowThreadProcessId(window, &process) && process == GetCurrentProcessId();
}

void update(const ScreenRect& area) {
    const RECT rect = toRECT(area);
    Scenehook_Update(&rect);
}

// SH_PAINT: the mask and the picture into the target the library names,
// clipped to the paint region it wrote.
void paintInto(HWND target) {
    SharedDrawBlock* block = Scenehook_SharedMem;
    // Only our own target: lParam may come from anybody.
    if (!block || !IsWindow(target) || !isOwnWindow(target)) return;
    ScopedGdiObject<HRGN> region(createPaintRegion(*block));
    if (!region) return;
    ScopedWindowDC dc(target);
    if (!dc) return;
    SelectClipRgn(dc.get(), region.get());
    POINT origin{0, 0};
    ClientToScreen(target, &origin);
    server.view.paint(dc.get(), origin);
}

LRESULT hitTest(LPARAM lParam) {
    // Target coordinates start at the virtual screen's top-left corner.
    const POINT at = unpackTargetPoint(lParam);
    const POINT screen{at.x + GetSystemMetrics(SM_XVIRTUALSCREEN), at.y + GetSystemMetrics(SM_YVIRTUALSCREEN)};
    return server.view.hitTest(screen) ? 1 : 0;
}

// The plant takes a new rectangle: the old and new areas are repainted, and
// unless it only moved while the worker rests, it is drawn anew.
void adoptRect(const ScreenRect& edit) {
    update(server.view.rect());
    const ScreenRect old = server.view.adoptRect(edit);
    update(edit);
    if (edit.height() == old.height() && server.worker.waiting()) return;
    server.worker.wake(0, CMD_REDRAW);
}

}  // namespace

void adoptPlantRect(const ScreenRect& edit) {
    if (usableEditRect(edit)) adoptRect(edit);
}

namespace {

void onRectChanged() {
    SharedDrawBlock* block = Scenehook_SharedMem;
    if (!block) return;
    RECT edit;
    std::memcpy(&edit, &block->editRect, sizeof edit);
    adoptPlantRect(ScreenRect{edit.left, edit.top, edit.right, edit.bottom});
}

LRESULT matchFile() {
    SharedDrawBlock* block = Scenehook_SharedMem;
    if (!block) return 1;
    char lookup[kScenehookLookupPathSize + 1] = "";
    std::memcpy(lookup, block->lookupPath, kScenehookLookupPathSize);
    return _strnicmp(server.plant.fileName.c_str(), lookup, kScenehookLookupPathSize) == 0 ? 0 : 1;
}

LRESULT onLibraryMessage(WPARAM subCommand, LPARAM lParam) {
    // After the final saves (Windows ending) the plant answers nothing more.
    if (server.shutDown) return 0;
    switch (subCommand) {
        case SH_PAINT:
            paintInto(reinterpret_cast<HWND>(lParam));
            return 0;
        case SH_HITTEST:
            return hitTest(lParam);
        case SH_RECT_CHANGED:
            onRectChanged();
            return 0;
        case SH_REPAINT:
            // Before returning: the library learns the rectangle from this call.
            update(server.view.rect());
            return 0;
        case SH_SIZE_LIMIT: {
            const DisplayMode mode = server.view.mode();
            return sizeLimit(server.worker.snapshot().sizeLimits, static_cast<std::int64_t>(lParam), mode.width,
                             mode.height);
        }
        case SH_SUSPEND:
            server.worker.suspend();
            return 0;
        case SH_RESUME:
            server.worker.resume();
            return 0;
        case SH_MATCH_FILE:
            return matchFile();
        case SH_OPEN_DIALOG:
            openPlantDialog();
            return 0;
        case SH_DIALOG_CLOSED:
            plantDialogClosed();
            return 0;
        case SH_CLOSE_DIALOG:
            closePlantDialog();
            return 0;
        default:
            return 0;
    }
}

void onPlantUpdate(WPARAM change) {
    if (server.shutDown) return;
    if (change == 1) {
        // Default size and position: scale 1, in the middle of the screen.
        const DisplayMode mode = server.view.mode();
        const ScreenRect edit =
            defaultPlacementRect(server.view.rect(), server.view.placement().scale, mode.width, mode.height);
        if (usableEditRect(edit)) adoptRect(edit);
        return;
    }
    // Colours or brightness changed: the banner until the new drawing is done.
    update(server.view.showBanner());
    server.worker.wake(0, CMD_REDRAW);
}

void onTimer() {
    if (SharedDrawBlock* block = Scenehook_SharedMem) {
        std::uint32_t target = 0;
        std::memcpy(&target, &block->target, sizeof target);
        if (!IsWindow(windowFromStoredHandle(target))) {
            const RECT rect = toRECT(server.view.rect());
            Scenehook_Rehook(&rect);
        }
    }
    ++server.ticks;
    if (server.ticks - server.lastStepTick >= server.stepSeconds) {
        server.lastStepTick = server.ticks;
        server.worker.wake(1, CMD_STEP);
    }
}

void onDisplayChange(WPARAM bitsPerPixel, LPARAM size) {
    if (server.shutDown) return;
    const DisplayMode mode{static_cast<std::int32_t>(bitsPerPixel), LOWORD(size), HIWORD(size)};
    // No screen has no size; the placement divides by it.
    if (mode.width <= 0 || mode.height <= 0) return;
    const bool wasAllowed = server.view.drawingAllowed();
    server.view.setMode(mode);
    if (!server.options.followScreen && !(mode == server.startMode && server.worker.renderPending())) {
        // The plant shows only in the start-up mode: it goes, or comes back as it was.
        if (server.view.drawingAllowed() != wasAllowed) update(server.view.rect());
        return;
    }
    server.view.followMode();
    update(server.view.rect());
    server.worker.wake(0, CMD_REDRAW);
}

}  // namespace

LRESULT CALLBACK serverWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == server.libraryMessage && message != 0) return onLibraryMessage(wParam, lParam);
    switch (message) {
        case MSG_PLANT_UPDATE:
            onPlantUpdate(wParam);
            return 0;
        case WM_TIMER:
            if (wParam != kStepTimer) break;
            onTimer();
            return 0;
        case WM_DISPLAYCHANGE:
            onDisplayChange(wParam, lParam);
            return 0;
        case WM_CLOSE:
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_QUERYENDSESSION:
            shutdownServer(true);
            return TRUE;
        case WM_ENDSESSION:
            // The session goes on after all: a plant already saved for good
            // does not linger without its worker.
            if (!wParam && server.shutDown) PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
