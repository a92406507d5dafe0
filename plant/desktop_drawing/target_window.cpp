#include "plant/desktop_drawing/target_window.h"

#include <atomic>
#include <cstring>
#include <iterator>
#include <mutex>

#include "plant/desktop_drawing/plant_gestures.h"
#include "plant/desktop_drawing/shared_block.h"

namespace scenehook {

namespace {

HMODULE libraryModule = nullptr;
std::atomic<HWND> processTarget{nullptr};
// Set while the library itself destroys its target: any other destruction is
// a vanished target that the block must go on naming.
std::atomic<bool> retiring{false};
// Set while the library moves its target itself; every other attempt to raise,
// move, resize or hide it is refused.
std::atomic<bool> placing{false};

constexpr UINT_PTR kLayerTimer = 1;
// Wine restacks a newly shown window above others without telling it, so the
// place above the desktop is checked now and then rather than only kept.
constexpr UINT kLayerCheckMilliseconds = 1000;

// Wine's desktop, when it repaints (a new wallpaper, or the area a window
// shape uncovered, such as another process's new target, at its own pace and
// in its own process), paints over the windows above it and tells none of
// them. The screen then keeps wallpaper where plants were painted. So on a
// desktop change the target puts what it holds onto the screen again, and
// under Wine also at these times after every paint and desktop change, by
// which the desktop has painted, and where plants are every second, since
// the causes come unannounced. Windows never paints over it; there the
// copies show nothing new.
constexpr UINT_PTR kRefreshTimer = 2;
constexpr UINT kRefreshMilliseconds[] = {250, 1000, 3000};
unsigned refreshesDone = 0;  // of the current series; on the target's thread
// The areas plants asked to have repainted since the target was made (target
// coordinates), which hold all their pixels: only there is anything to put
// onto the screen again. Plants ask from their worker threads too.
std::mutex plantAreasLock;
RECT plantAreas{0, 0, 0, 0};
// A painter waits this long for another process's painting to finish.
constexpr DWORD kPaintLockMilliseconds = 2000;

UINT targetNotice() {
    static std::atomic<UINT> message{0};
    UINT value = message.load();
    if (!value) {
        value = RegisterWindowMessageA(kTargetNoticeName);
        message.store(value);
    }
    return value;
}

class PlacingTarget {
public:
    PlacingTarget() { placing.store(true); }
    ~PlacingTarget() { placing.store(false); }
    PlacingTarget(const PlacingTarget&) = delete;
    PlacingTarget& operator=(const PlacingTarget&) = delete;
};

HWND shellWindow(HWND target) {
    HWND shell = GetShellWindow();
    return shell && shell != target && IsWindow(shell) ? shell : nullptr;
}

// Just above the desktop: right below the lowest visible ordinary window that
// lies above the shell's desktop window (or above the bottom when there is
// none), so over the desktop and under everything else. Other processes'
// targets count as desktop: a new target goes above the older ones, so later
// plants lie on top as they do within one target.
void placeInDesktopLayer(HWND target) {
    HWND shell = shellWindow(target);
    HWND lowestOrdinary = nullptr;
    for (HWND w = shell ? GetWindow(shell, GW_HWNDPREV) : GetWindow(target, GW_HWNDLAST); w;
         w = GetWindow(w, GW_HWNDPREV)) {
        if (w == target || !IsWindowVisible(w) || isTargetWindow(w)) continue;
        // Only topmost windows are left: the top of the ordinary ones is ours.
        if (!(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST)) lowestOrdinary = w;
        break;
    }
    PlacingTarget guard;
    SetWindowPos(target, lowestOrdinary ? lowestOrdinary : HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

bool inDesktopLayer(HWND target) {
    HWND shell = shellWindow(target);
    for (HWND w = GetWindow(target, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w == shell) return true;
        if (IsWindowVisible(w) && !isTargetWindow(w)) return false;
    }
    return true;
}

void fitToVirtualScreen(HWND target) {
    const RECT screen = virtualScreen();
    PlacingTarget guard;
    SetWindowPos(target, nullptr, screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Whoever else moves the target leaves its place and its size alone.
void keepInPlace(WINDOWPOS* position) {
    if (placing.load()) return;
    const RECT screen = virtualScreen();
    position->flags |= SWP_NOZORDER;
    position->flags &= ~SWP_HIDEWINDOW;
    position->x = screen.left;
    position->y = screen.top;
    position->cx = screen.right - screen.left;
    position->cy = screen.bottom - screen.top;
}

// Some live plant's process has no target: a target vanished and its process
// has not re-created it yet.
bool somePlantLacksTarget(const SharedDrawBlock& block) {
    DWORD targetProcesses[64];
    int targets = 0;
    for (HWND w = FindWindowExA(nullptr, nullptr, kTargetClassName, nullptr); w && targets < 64;
         w = FindWindowExA(nullptr, w, kTargetClassName, nullptr)) {
        DWORD process = 0;
        if (GetWindowThreadProcessId(w, &process)) targetProcesses[targets++] = process;
    }
    const PlantList plants = livePlants(block);
    for (std::uint32_t i = 0; i < plants.count; ++i) {
        DWORD process = 0;
        if (!GetWindowThreadProcessId(plants.plants[i], &process)) continue;
        bool hasTarget = false;
        for (int t = 0; t < targets; ++t) hasTarget = hasTarget || targetProcesses[t] == process;
        if (!hasTarget) return true;
    }
    return false;
}

HWND anyOtherTarget(HWND gone) {
    for (HWND w = FindWindowExA(nullptr, nullptr, kTargetClassName, nullptr); w;
         w = FindWindowExA(nullptr, w, kTargetClassName, nullptr))
        if (w != gone) return w;
    return nullptr;
}

void paintTarget(HWND target, HRGN region) {
    fitPaintRegion(region);
    if (HDC dc = GetDC(target)) {
        // Black is the colour key: the area shows the desktop until a plant paints.
        FillRgn(dc, region, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(target, dc);
    }
    if (SharedDrawBlock* block = sharedBlock()) {
        // The paint region is one for all processes: it must not change while
        // a plant reads it. A holder that hangs is not waited for forever.
        BlockLock lock(kPaintLockMilliseconds);
        storePaintRegion(*block, region);
        publishTarget(target);
        const PlantList plants = ownPlants(*block);
        for (std::uint32_t i = 0; i < plants.count; ++i)
            sendToPlant(plants.plants[i], SH_PAINT, reinterpret_cast<LPARAM>(target));
    }
    if (HDC dc = GetDC(target)) {
        SelectClipRgn(dc, region);
        paintEditHandles(target, dc);
        ReleaseDC(target, dc);
    }
}

bool runningUnderWine() {
    static const bool wine = [] {
        HMODULE ntdll = GetModuleHandleA("ntdll.dll");
        return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return wine;
}

// Copies what the target holds onto itself: the screen gets the same pixels
// again, without blackening (no flicker) and without asking the plants.
// Where the desktop changed, all of it: the colour key's holes are made anew
// from what is copied. Every second, only where plants paint.
enum class RefreshArea { Whole, Plants };

void refreshScreen(HWND target, RefreshArea which) {
    RECT area;
    if (which == RefreshArea::Whole) {
        if (!GetClientRect(target, &area)) return;
    } else {
        std::lock_guard<std::mutex> hold(plantAreasLock);
        area = plantAreas;
    }
    if (IsRectEmpty(&area)) return;
    if (HDC dc = GetDC(target)) {
        BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, dc, area.left, area.top,
               SRCCOPY);
        ReleaseDC(target, dc);
    }
}

void scheduleRefreshes(HWND target) {
    if (!runningUnderWine()) return;
    refreshesDone = 0;
    SetTimer(target, kRefreshTimer, kRefreshMilliseconds[0], nullptr);
}

void onRefreshTimer(HWND target) {
    refreshScreen(target, RefreshArea::Whole);
    const unsigned done = ++refreshesDone;
    if (done >= std::size(kRefreshMilliseconds)) {
        KillTimer(target, kRefreshTimer);
        return;
    }
    SetTimer(target, kRefreshTimer, kRefreshMilliseconds[done] - kRefreshMilliseconds[done - 1], nullptr);
}

// The messages by which the desktop's picture changes under the target.
bool desktopChanged(UINT message, WPARAM wParam) {
    if (message == WM_SYSCOLORCHANGE) return true;  // the desktop colour
    return message == WM_SETTINGCHANGE &&
           (wParam == SPI_SETDESKWALLPAPER || wParam == SPI_SETDESKPATTERN || wParam == SPI_SETWORKAREA);
}

void onPaint(HWND target) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    const int kind = region ? GetUpdateRgn(target, region, FALSE) : ERROR;
    // Validated before painting: what is marked meanwhile is painted next time.
    PAINTSTRUCT paint;
    BeginPaint(target, &paint);
    EndPaint(target, &paint);
    if (kind == SIMPLEREGION || kind == COMPLEXREGION) paintTarget(target, region);
    if (region) DeleteObject(region);
    scheduleRefreshes(target);
}

void onDestroy(HWND target) {
    KillTimer(target, kLayerTimer);
    KillTimer(target, kRefreshTimer);
    {
        std::lock_guard<std::mutex> hold(plantAreasLock);
        SetRectEmpty(&plantAreas);
    }
    HWND expected = target;
    processTarget.compare_exchange_strong(expected, nullptr);
    resetGestures();
    if (retiring.load()) return;
    // Destroyed by someone else: the block names the vanished window so that
    // the servers' once-a-second test sees it and this process rehooks.
    if (SharedDrawBlock* block = sharedBlock()) writeWindowField(block->target, target);
}

LRESULT CALLBACK targetProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == libraryMessage()) {
        // From a plant whose dialog closed. It sends to the block's target,
        // which may be another process's, so every target looks.
        if (wParam == SH_EDIT_ENDED) {
            recheckEditHandles(window);
            noticeOtherTargets(window, kNoticeEditState);
        }
        return 0;
    }
    if (message == targetNotice()) {
        if (wParam == kNoticeEditState) recheckEditHandles(window);
        if (wParam == kNoticeRetire) retireTargetIfUnused();
        return 0;
    }
    if (handleTargetMouse(window, message, lParam)) return 0;
    switch (message) {
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
        case WM_SETCURSOR:
            if (setTargetCursor(window)) return TRUE;
            break;
        case WM_ERASEBKGND:
            return 1;  // the painting blackens what it paints
        case WM_PAINT:
            onPaint(window);
            return 0;
        case WM_WINDOWPOSCHANGING:
            keepInPlace(reinterpret_cast<WINDOWPOS*>(lParam));
            return 0;
        case WM_WINDOWPOSCHANGED:
            // Activating a window raises it whatever WM_WINDOWPOSCHANGING said.
            if (!placing.load() && !inDesktopLayer(window)) placeInDesktopLayer(window);
            break;
        case WM_DISPLAYCHANGE:
            fitToVirtualScreen(window);
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case WM_TIMER:
            if (wParam == kRefreshTimer) {
                onRefreshTimer(window);
                return 0;
            }
            if (wParam != kLayerTimer) break;
            if (!inDesktopLayer(window)) placeInDesktopLayer(window);
            if (runningUnderWine()) refreshScreen(window, RefreshArea::Plants);
            return 0;
        case WM_SETTINGCHANGE:
        case WM_SYSCOLORCHANGE:
            // The picture the target holds is still right; only the screen lost it.
            if (desktopChanged(message, wParam)) {
                refreshScreen(window, RefreshArea::Whole);
                scheduleRefreshes(window);
            }
            break;
        case WM_DESTROY:
            onDestroy(window);
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool registerTargetClass() {
    static std::atomic<bool> registered{false};
    if (registered.load()) return true;
    WNDCLASSEXA windowClass;
    std::memset(&windowClass, 0, sizeof windowClass);
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = targetProcedure;
    windowClass.hInstance = libraryModule;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kTargetClassName;
    if (!RegisterClassExA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    registered.store(true);
    return true;
}

// Windows live on after a FreeLibrary that would take their procedure with it.
void pinLibrary() {
    HMODULE pinned = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCSTR>(&targetProcedure), &pinned);
}

}  // namespace

void setLibraryModule(HMODULE module) {
    libraryModule = module;
}

HWND ownTarget() {
    HWND target = processTarget.load();
    return target && IsWindow(target) && isOwnWindow(target) ? target : nullptr;
}

HWND createTarget() {
    if (!registerTargetClass()) return nullptr;
    const RECT screen = virtualScreen();
    HWND target = CreateWindowExA(WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kTargetClassName, "", WS_POPUP,
                                  screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top,
                                  nullptr, nullptr, libraryModule, nullptr);
    if (!target) return nullptr;
    if (!SetLayeredWindowAttributes(target, RGB(0, 0, 0), 0, LWA_COLORKEY)) {
        retiring.store(true);
        DestroyWindow(target);
        retiring.store(false);
        return nullptr;
    }
    pinLibrary();
    processTarget.store(target);
    {
        PlacingTarget guard;
        ShowWindow(target, SW_SHOWNOACTIVATE);
    }
    placeInDesktopLayer(target);
    SetTimer(target, kLayerTimer, kLayerCheckMilliseconds, nullptr);
    return target;
}

bool restoreTarget(HWND target) {
    const bool hidden = !IsWindowVisible(target);
    if (hidden) {
        PlacingTarget guard;
        ShowWindow(target, SW_SHOWNOACTIVATE);
    }
    const bool misplaced = !inDesktopLayer(target);
    if (misplaced) placeInDesktopLayer(target);
    return hidden || misplaced;
}

void retireTargetIfUnused() {
    HWND target = ownTarget();
    SharedDrawBlock* block = sharedBlock();
    if (!target || !block || ownPlants(*block).count > 0) return;
    if (GetWindowThreadProcessId(target, nullptr) != GetCurrentThreadId()) {
        // Only its own thread may destroy a window.
        PostMessageA(target, targetNotice(), kNoticeRetire, 0);
        return;
    }
    retiring.store(true);
    DestroyWindow(target);
    retiring.store(false);
    // A target gone for good must not look vanished, or every server would
    // rehook; unless another target really vanished, name a living one.
    BlockLock lock(kPaintLockMilliseconds);
    if (readWindowField(block->target) == target && !somePlantLacksTarget(*block))
        writeWindowField(block->target, anyOtherTarget(target));
}

bool isTargetWindow(HWND window) {
    char name[sizeof kTargetClassName + 1] = "";
    return GetClassNameA(window, name, sizeof name) > 0 && std::strcmp(name, kTargetClassName) == 0;
}

RECT virtualScreen() {
    RECT screen;
    screen.left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    screen.top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (width <= 0 || height <= 0) {
        screen.left = screen.top = 0;
        width = GetSystemMetrics(SM_CXSCREEN);
        height = GetSystemMetrics(SM_CYSCREEN);
    }
    screen.right = screen.left + width;
    screen.bottom = screen.top + height;
    return screen;
}

void invalidateTargetArea(HWND target, const RECT* screenArea) {
    if (!screenArea) {
        InvalidateRect(target, nullptr, FALSE);
        return;
    }
    RECT area = *screenArea;
    // Far outside every screen is nothing to repaint, and must not overflow below.
    const RECT screen = virtualScreen();
    if (!IntersectRect(&area, &area, &screen)) return;
    POINT origin{0, 0};
    ClientToScreen(target, &origin);
    OffsetRect(&area, -origin.x, -origin.y);
    {
        std::lock_guard<std::mutex> hold(plantAreasLock);
        UnionRect(&plantAreas, &plantAreas, &area);
    }
    InvalidateRect(target, &area, FALSE);
}

void publishTarget(HWND target) {
    SharedDrawBlock* block = sharedBlock();
    if (!block || !target) return;
    HWND named = readWindowField(block->target);
    if (named == target) return;
    if (named && IsWindow(named) && isTargetWindow(named)) {
        writeWindowField(block->target, target);
        return;
    }
    BlockLock lock(kPaintLockMilliseconds);
    if (!somePlantLacksTarget(*block)) writeWindowField(block->target, target);
}

void noticeOtherTargets(HWND target, WPARAM notice) {
    for (HWND w = FindWindowExA(nullptr, nullptr, kTargetClassName, nullptr); w;
         w = FindWindowExA(nullptr, w, kTargetClassName, nullptr))
        if (w != target) PostMessageA(w, targetNotice(), notice, 0);
}

}  // namespace scenehook
