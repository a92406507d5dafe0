/*
 * Implements a hidden window that stands in for a plant of the server, together with the
 * message-pumping waits the tests need. Library requests reach the window procedure as one
 * registered message, whose sub-command selects the answer; painting uses a mask and a picture
 * prepared beforehand from the plant's rectangle and colour. Plant and library share the block
 * behind Scenehook_SharedMem, through which the edit fields pass. Since requests arrive as
 * messages, a test must pump or make a call that dispatches them before it looks at the counters.
 */
#include "plant/desktop_drawing/tests/fake_plant.h"

#include <cstring>

namespace fake {

// Shared by all fake plants and not cleared by any of them, so entries of earlier plants remain in
// it.
std::vector<HWND> FakePlant::paintLog;

namespace {

constexpr char kClassName[] = "FakePlantWindow";

void dispatchWaiting() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace

// The condition is tested after the waiting messages and before the time limit, so even a timeout
// of 0 tests it once. The unsigned difference of tick counts stays right when the counter wraps.
bool pumpUntil(const std::function<bool()>& condition, DWORD timeout) {
    const DWORD start = GetTickCount();
    for (;;) {
        dispatchWaiting();
        if (condition()) return true;
        if (GetTickCount() - start >= timeout) return false;
        // Wakes for new input, but after 10 ms at the latest, so that a condition changed without
        // any message, such as an event set by another process, is noticed too.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

void pumpFor(DWORD milliseconds) {
    pumpUntil([] { return false; }, milliseconds);
}

// A plain wait on the handle would deadlock with a process that is itself waiting for one of our
// windows to answer. Input ends the wait with a different result, and the loop then dispatches it
// and waits for the time that is left.
bool waitForProcess(HANDLE process, DWORD timeout) {
    const DWORD start = GetTickCount();
    for (;;) {
        dispatchWaiting();
        const DWORD waited = GetTickCount() - start;
        if (waited >= timeout) return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
        if (MsgWaitForMultipleObjects(1, &process, FALSE, timeout - waited, QS_ALLINPUT) == WAIT_OBJECT_0) return true;
    }
}

COLORREF screenPixel(POINT point) {
    HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, point.x, point.y);
    ReleaseDC(nullptr, screen);
    return colour;
}

FakePlant::FakePlant(const RECT& rect_, COLORREF colour_, const std::string& file)
    : rect(rect_), colour(colour_), file_(file) {
    // A window class can be registered only once per process, while many plants are made. After a
    // failure the flag stays false and the next plant tries again.
    static bool classRegistered = false;
    if (!classRegistered) {
        WNDCLASSA windowClass;
        std::memset(&windowClass, 0, sizeof windowClass);
        windowClass.lpfnWndProc = procedure;
        windowClass.lpszClassName = kClassName;
        classRegistered = RegisterClassA(&windowClass) != 0;
    }
    // As the server's main window: style 0, no size, never shown.
    window_ = CreateWindowExA(0, kClassName, "Leafkeeper", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    // Messages sent during creation arrive before this line and find no plant, so the procedure
    // passes them to the default handler.
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    makePictures();
}

FakePlant::~FakePlant() {
    if (registered_) unregisterPlant();
    if (window_) {
        // Cut the link first: DestroyWindow still sends messages, and they must not reach an
        // object that is being torn down.
        SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    freePictures();
}

bool FakePlant::unregisterPlant() {
    // Cleared whatever the library answers, so that the destructor does not unregister a second
    // time.
    registered_ = false;
    const bool removed = Scenehook_Unregister(window_) != FALSE;
    // After the removal, so that the area is repainted without this plant.
    Scenehook_Update(&rect);
    return removed;
}

RECT FakePlant::shape() const {
    const LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
    // A plant at (200, 200, 320, 440) is 120 by 240, so its shape is (230, 280, 290, 440).
    return RECT{rect.left + width / 4, rect.top + height / 3, rect.right - width / 4, rect.bottom};
}

POINT FakePlant::shapeCentre() const {
    const RECT s = shape();
    return POINT{(s.left + s.right) / 2, (s.top + s.bottom) / 2};
}

void FakePlant::closeDialog() {
    if (!dialogOpen) return;
    // Cleared before the message goes out, so a close request arriving meanwhile returns at once
    // and the close is counted once.
    dialogOpen = false;
    ++dialogCloses;
    SharedDrawBlock* block = Scenehook_SharedMem;
    block->editedPlant = 0;
    // Sent rather than posted: the target handles it with the edited plant already cleared and the
    // edit rectangle still in place, which is emptied only afterwards.
    SendMessageA(windowFromStoredHandle(block->target), RegisterWindowMessageA(kScenehookMessageName), SH_EDIT_ENDED,
                 0);
    SetRectEmpty(&block->editRect);
}

LRESULT CALLBACK FakePlant::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* plant = reinterpret_cast<FakePlant*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (plant && message == RegisterWindowMessageA(kScenehookMessageName))
        return plant->onLibraryMessage(wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT FakePlant::onLibraryMessage(WPARAM subCommand, LPARAM lParam) {
    SharedDrawBlock* block = Scenehook_SharedMem;
    switch (subCommand) {
        case SH_PAINT:
            paint(reinterpret_cast<HWND>(lParam));
            return 0;
        case SH_HITTEST: {
            ++hitTests;
            // Target coordinates start at the virtual screen's top-left corner.
            const POINT target = unpackTargetPoint(lParam);
            // If the virtual screen starts at x = -1280, target x 1300 is screen x 20.
            const POINT screen{target.x + GetSystemMetrics(SM_XVIRTUALSCREEN),
                               target.y + GetSystemMetrics(SM_YVIRTUALSCREEN)};
            const RECT pixels = shape();
            return PtInRect(&pixels, screen) ? 1 : 0;
        }
        case SH_RECT_CHANGED: {
            ++rectChanges;
            RECT edit;
            // Check and use work on one private copy, because other processes can write to the
            // block.
            std::memcpy(&edit, &block->editRect, sizeof edit);
            if (edit.right <= edit.left || edit.bottom <= edit.top) return 0;
            // The old place is reported before the rectangle changes and the new one after it;
            // otherwise the plant would leave its image behind. The pictures depend on the size
            // only, so a mere move keeps them.
            Scenehook_Update(&rect);
            const bool resized =
                edit.right - edit.left != rect.right - rect.left || edit.bottom - edit.top != rect.bottom - rect.top;
            rect = edit;
            if (resized) makePictures();
            Scenehook_Update(&rect);
            return 0;
        }
        case SH_REPAINT:
            ++repaints;
            Scenehook_Update(&rect);
            return 0;
        case SH_SIZE_LIMIT:
            return lParam >= 1 && lParam <= 4 ? sizeLimits[lParam] : 0;
        case SH_MATCH_FILE:
            // The answer is 0 for a match and 1 for a different file. The bound keeps the
            // comparison within the lookup buffer.
            return _strnicmp(block->lookupPath, file_.c_str(), kScenehookLookupPathSize) == 0 ? 0 : 1;
        case SH_OPEN_DIALOG:
            ++dialogOpens;
            if (dialogOpen) return 0;
            dialogOpen = true;
            block->editedPlant = storedWindowHandle(window_);
            block->editRect = rect;
            // Height over width: 240 / 120 gives 2.
            block->editAspect = static_cast<double>(rect.bottom - rect.top) / (rect.right - rect.left);
            return 0;
        case SH_CLOSE_DIALOG:
            closeDialog();
            return 0;
        default:
            return 0;
    }
}

void FakePlant::paint(HWND target) {
    ++paints;
    paintLog.push_back(window_);
    lastPaintTarget = target;
    HRGN region = createPaintRegion(*Scenehook_SharedMem);
    lastRegionUsable = region != nullptr;
    SetRectEmpty(&lastPaintBox);
    if (region) GetRgnBox(region, &lastPaintBox);
    HDC dc = GetDC(target);
    if (!dc) {
        if (region) DeleteObject(region);
        return;
    }
    // The DC takes a copy, so the region is still ours to delete. A null region removes the
    // clipping and the whole plant is painted.
    SelectClipRgn(dc, region);
    POINT at{rect.left, rect.top};
    MapWindowPoints(nullptr, target, &at, 1);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, mask_);
    // AND with white keeps the background and with black clears it; the XOR that follows then puts
    // the colour onto the cleared pixels and changes nothing where the picture is black.
    BitBlt(dc, at.x, at.y, rect.right - rect.left, rect.bottom - rect.top, source, 0, 0, SRCAND);
    SelectObject(source, picture_);
    BitBlt(dc, at.x, at.y, rect.right - rect.left, rect.bottom - rect.top, source, 0, 0, SRCINVERT);
    SelectObject(source, old);
    DeleteDC(source);
    ReleaseDC(target, dc);
    if (region) DeleteObject(region);
}

void FakePlant::makePictures() {
    freePictures();
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    RECT pixels = shape();
    // From screen to bitmap coordinates: (230, 280, 290, 440) in a plant at (200, 200) becomes
    // (30, 80, 90, 240).
    OffsetRect(&pixels, -rect.left, -rect.top);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Mask: black on the plant, white around it; picture: the plant's colour
    // on black, so that AND then XOR leaves the background around it.
    mask_ = CreateBitmap(width, height, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(dc, mask_);
    PatBlt(dc, 0, 0, width, height, WHITENESS);
    FillRect(dc, &pixels, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Made for the screen and not for dc, which holds the monochrome mask at this point and would
    // yield a monochrome picture.
    picture_ = CreateCompatibleBitmap(screen, width, height);
    SelectObject(dc, picture_);
    PatBlt(dc, 0, 0, width, height, BLACKNESS);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &pixels, brush);
    DeleteObject(brush);
    // A bitmap still selected into a DC cannot be deleted, so the original one goes back in first.
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

void FakePlant::freePictures() {
    if (mask_) DeleteObject(mask_);
    if (picture_) DeleteObject(picture_);
    // Nulled so that a later call, from a resize or the destructor, does not delete the same
    // handles twice.
    mask_ = picture_ = nullptr;
}

}  // namespace fake
