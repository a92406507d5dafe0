// The target window through the real Scenehook.dll: where it lies, what it
// paints, what the screen shows, and what the mouse does to plants on it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "plant/desktop_drawing/tests/fake_plant.h"
#include "plant/server/drawing_library/scenehook.h"

using fake::FakePlant;
using fake::pumpUntil;
using fake::screenPixel;

// Windows exports it for the shell; the tests make a stand-in desktop with it.
extern "C" __declspec(dllimport) BOOL WINAPI SetShellWindow(HWND);

// Lets gtest print a RECT as its four coordinates when a comparison fails. It stands outside the
// unnamed namespace, beside the global RECT, so that gtest's own templates find it by
// argument-dependent lookup.
inline std::ostream& operator<<(std::ostream& out, const RECT& r) {
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
// EXPECT_EQ needs this, because Windows declares RECT as a plain struct without comparison. It
// must stay in the global namespace for the same lookup reason as the printer above.
inline bool operator==(const RECT& a, const RECT& b) {
    return EqualRect(&a, &b) != 0;
}

namespace {

// 120 x 240: plant pixels from (230, 280) to (290, 440).
const RECT kRect{200, 200, 320, 440};
// These colours differ from one another and from black, the target's colour key, so the exact
// colour of a screen pixel tells which window is showing there.
constexpr COLORREF kLeaf = RGB(40, 160, 60);
constexpr COLORREF kBlossom = RGB(220, 90, 160);
constexpr COLORREF kWallpaper = RGB(60, 90, 150);
constexpr COLORREF kWindowColour = RGB(230, 200, 40);
constexpr COLORREF kHandleFill = RGB(255, 255, 255);

// Left and top are negative when a monitor lies left of or above the primary one, so no test may
// assume that the desktop starts at (0, 0). Right and bottom are exclusive, as usual for a RECT.
RECT virtualScreen() {
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return RECT{left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN), top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// The target covers the virtual screen, so its client origin is the virtual screen's corner. With
// a second monitor starting at x = -1920, the screen position 260 becomes 2180 in the target.
POINT toTarget(POINT screen) {
    return POINT{screen.x - GetSystemMetrics(SM_XVIRTUALSCREEN), screen.y - GetSystemMetrics(SM_YVIRTUALSCREEN)};
}

// Reads the handle from the shared block at each call, so a caller sees a change made by
// registering, rehooking or unregistering. A handle kept in a local variable stays the old one.
HWND blockTarget() {
    return windowFromStoredHandle(Scenehook_SharedMem->target);
}

// True when upper lies above lower in the z-order.
bool isAbove(HWND upper, HWND lower) {
    // GW_HWNDNEXT steps downwards in the z-order, and the walk starts one below upper, so a window
    // does not count as above itself. Running out of windows means that lower is higher up or not
    // a sibling.
    for (HWND w = GetWindow(upper, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT))
        if (w == lower) return true;
    return false;
}

LRESULT CALLBACK colouredProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrA(window, GWLP_USERDATA)));
        // The colour travels in the window's user data, so one class serves windows of different
        // colours. Only the invalid part is filled.
        FillRect(dc, &paint.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A plain window filled with one colour: an ordinary program's window, or the
// desktop.
HWND colouredWindow(const RECT& rect, COLORREF colour, DWORD exStyle = 0) {
    // The class belongs to the process and registering it twice fails, so this happens on the
    // first call only. If it fails, the flag stays false and the next call tries again.
    static bool registered = false;
    if (!registered) {
        WNDCLASSA windowClass;
        std::memset(&windowClass, 0, sizeof windowClass);
        windowClass.lpfnWndProc = colouredProcedure;
        windowClass.lpszClassName = "ColouredTestWindow";
        registered = RegisterClassA(&windowClass) != 0;
    }
    // A WS_POPUP window without border or caption is all client area, so the colour fills exactly
    // the given rectangle. It is created hidden because the procedure cannot know its colour yet.
    HWND window = CreateWindowExA(exStyle, "ColouredTestWindow", "", WS_POPUP, rect.left, rect.top,
                                  rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, nullptr, nullptr);
    // Must come before the window is shown: a WM_PAINT handled earlier would read 0 from the user
    // data and paint black.
    SetWindowLongPtrA(window, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
    // Shown without activation, so that creating a test window does not move the focus.
    ShowWindow(window, SW_SHOWNOACTIVATE);
    // Sends the WM_PAINT straight to the procedure, so the window is painted without the caller
    // having to pump messages.
    UpdateWindow(window);
    return window;
}

// Posts rather than sends, so nothing happens until the test pumps messages. Presses carry
// MK_LBUTTON; moves and releases carry no button flag, even in the middle of a drag. MAKELPARAM
// keeps 16 bits of each coordinate, so positions must fit into -32768 .. 32767, as those of the
// 5000 pixel drags do on ordinary screens; negative ones have to be read back as signed.
void post(HWND target, UINT message, POINT screen) {
    const POINT at = toTarget(screen);
    PostMessageA(target, message, message == WM_MOUSEMOVE || message == WM_LBUTTONUP ? 0 : MK_LBUTTON,
                 MAKELPARAM(at.x, at.y));
}

// A drag is one press, a single jump to the end point and the release there. All three are only
// queued on return, so the caller has to wait with pumpUntil before it looks at the result.
void drag(HWND target, POINT from, POINT to) {
    post(target, WM_LBUTTONDOWN, from);
    post(target, WM_MOUSEMOVE, to);
    post(target, WM_LBUTTONUP, to);
}

// Follows the order in which Windows reports a double-click: the second press arrives as
// WM_LBUTTONDBLCLK instead of a second WM_LBUTTONDOWN. The target therefore sees two presses and
// two releases.
void doubleClick(HWND target, POINT at) {
    post(target, WM_LBUTTONDOWN, at);
    post(target, WM_LBUTTONUP, at);
    post(target, WM_LBUTTONDBLCLK, at);
    post(target, WM_LBUTTONUP, at);
}

// Painting comes later than the call that caused it, so the pixel is read repeatedly while
// messages are pumped. A wrong colour at first is no failure; the result is false only if the
// colour does not turn up before pumpUntil gives up.
bool showsColour(POINT screen, COLORREF colour) {
    return pumpUntil([&] { return screenPixel(screen) == colour; });
}

// The tests share a desktop, a stand-in for the shell's desktop window
// painted in one colour, so that what shows through the target's colour key
// can be told from black. (Wine takes seconds to let a shell window go.)
class TargetWindow : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The result of SetShellWindow is kept so that
    // SetUp can stop each test at once if the window was not accepted as the desktop.
    static void SetUpTestSuite() {
        desktop = colouredWindow(virtualScreen(), kWallpaper, WS_EX_TOOLWINDOW);
        shellWindowSet = SetShellWindow(desktop) != FALSE;
    }
    static void TearDownTestSuite() { DestroyWindow(desktop); }

    // Checks what the tests build on: the library's block exists, no plant is registered in it,
    // and the desktop window is in place. A failed assertion here keeps the test body from
    // running.
    void SetUp() override {
        ASSERT_NE(Scenehook_SharedMem, nullptr);
        ASSERT_EQ(Scenehook_SharedMem->plantCount, 0u) << "no plant is left over from another test";
        ASSERT_TRUE(shellWindowSet);
        // The real pointer rests where no test looks.
        SetCursorPos(virtualScreen().right - 1, virtualScreen().bottom - 1);
        // Waits until the desktop has painted itself, including anything the previous test
        // uncovered. The tests place no plant or window over (5, 5).
        ASSERT_TRUE(pumpUntil([&] { return screenPixel(POINT{5, 5}) == kWallpaper; }));
    }
    // The block outlives the single test, so the edit fields are cleared here; otherwise an edit
    // that one test left behind would look like an open dialog to the next. The plants are locals
    // of the test body and are already destroyed at this point.
    void TearDown() override {
        for (HWND window : windows) DestroyWindow(window);
        std::memset(&Scenehook_SharedMem->editRect, 0, sizeof(RECT));
        Scenehook_SharedMem->editedPlant = 0;
    }
    // The handle is recorded for TearDown, so the window also goes away when a failed assertion
    // leaves the test early.
    HWND ordinaryWindow(const RECT& rect, COLORREF colour) {
        windows.push_back(colouredWindow(rect, colour));
        return windows.back();
    }
    // Registers the plant and waits until it has painted.
    HWND show(FakePlant& plant) {
        // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a
        // function returning void.
        EXPECT_TRUE(plant.registerPlant());
        Scenehook_Update(&plant.rect);
        EXPECT_TRUE(pumpUntil([&] { return plant.paints > 0; }));
        // Read after the registration, since the first plant of a process is what brings the
        // target into being. Later plants get the same handle, because they share the target.
        return blockTarget();
    }

    static inline HWND desktop = nullptr;
    static inline bool shellWindowSet = false;
    // Each test runs on a fixture object of its own, so this list starts empty, while the static
    // desktop above is shared by the suite.
    std::vector<HWND> windows;
};

TEST_F(TargetWindow, IsALayeredColourKeyedWindowOverTheVirtualScreen) {
    FakePlant plant(kRect, kLeaf);
    HWND target = show(plant);
    ASSERT_TRUE(IsWindow(target));
    DWORD process = 0;
    GetWindowThreadProcessId(target, &process);
    EXPECT_EQ(process, GetCurrentProcessId()) << "each process paints into a target of its own";
    EXPECT_TRUE(IsWindowVisible(target));
    const LONG_PTR exStyle = GetWindowLongPtrA(target, GWL_EXSTYLE);
    EXPECT_TRUE(exStyle & WS_EX_LAYERED);
    EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW) << "not in the taskbar";
    EXPECT_TRUE(exStyle & WS_EX_NOACTIVATE);
    // Starts as a colour other than black, so that a key that was not filled in cannot pass for
    // the expected one.
    COLORREF key = 0x123456;
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(target, &key, &alpha, &flags));
    EXPECT_TRUE(flags & LWA_COLORKEY);
    EXPECT_EQ(key, RGB(0, 0, 0));
    RECT rect;
    GetWindowRect(target, &rect);
    EXPECT_EQ(rect, virtualScreen());

    // Others cannot move, resize or hide it.
    MoveWindow(target, 10, 10, 100, 100, TRUE);
    ShowWindow(target, SW_HIDE);
    // Read again to see the effect of the MoveWindow call: the target must still have its old
    // place and size although the call asked for 100 x 100.
    GetWindowRect(target, &rect);
    EXPECT_EQ(rect, virtualScreen());
    EXPECT_TRUE(IsWindowVisible(target));
}

TEST_F(TargetWindow, LiesJustAboveTheDesktopAndBelowOrdinaryWindows) {
    // One window is older than the target and one newer, because the target has to end up below
    // both whatever the order of creation. Both lie clear of the plant at x = 700.
    HWND earlier = ordinaryWindow(RECT{700, 100, 800, 200}, kWindowColour);
    FakePlant plant(kRect, kLeaf);
    HWND target = show(plant);
    HWND later = ordinaryWindow(RECT{700, 300, 800, 400}, kWindowColour);
    EXPECT_TRUE(isAbove(target, desktop));
    EXPECT_TRUE(isAbove(later, target));
    // Wine stacks a newly shown window on top without telling it; the target
    // finds its place again.
    EXPECT_TRUE(pumpUntil([&] { return isAbove(earlier, target); }));

    // Nothing is pumped between these calls and the checks, so the target has to hold its place
    // during the calls themselves and not by a later correction.
    SetWindowPos(target, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    BringWindowToTop(target);
    EXPECT_TRUE(isAbove(earlier, target));
    EXPECT_TRUE(isAbove(later, target));
    EXPECT_TRUE(isAbove(target, desktop));
}

TEST_F(TargetWindow, UpdatePaintsThePlantsThereBackToFrontWithTheRegion) {
    // Plant pixels from (230, 280) to (290, 440) and from (270, 380) to (330, 540).
    FakePlant back(kRect, kLeaf), front(RECT{240, 300, 360, 540}, kBlossom);
    // The order of registration is the stacking order: the plant registered first is painted first
    // and ends up at the back.
    ASSERT_TRUE(back.registerPlant());
    ASSERT_TRUE(front.registerPlant());
    HWND target = blockTarget();
    pumpUntil([&] { return back.paints > 0 && front.paints > 0; });
    // The paints caused by registering must be over before the log is emptied, or they would be
    // mistaken for those of the update below.
    FakePlant::paintLog.clear();

    // The area cuts into the pixels of both plants; within it they share x 270 to 290 and y 380 to
    // 420. That makes both paint and leaves a spot where their order shows.
    const RECT area{250, 370, 300, 420};
    Scenehook_Update(&area);
    ASSERT_TRUE(pumpUntil([&] { return FakePlant::paintLog.size() >= 2; }));
    EXPECT_EQ(FakePlant::paintLog, (std::vector<HWND>{back.window(), front.window()}));
    for (FakePlant* plant : {&back, &front}) {
        EXPECT_EQ(plant->lastPaintTarget, target);
        ASSERT_TRUE(plant->lastRegionUsable);
        // The paint box is in the target's coordinates and the area in screen coordinates, so the
        // area is shifted by the virtual screen's corner before the two are compared.
        RECT inArea = area;
        OffsetRect(&inArea, -virtualScreen().left, -virtualScreen().top);
        RECT inside;
        // An empty box lies within any area, so without this check the comparison below would
        // prove nothing.
        EXPECT_FALSE(IsRectEmpty(&plant->lastPaintBox));
        IntersectRect(&inside, &plant->lastPaintBox, &inArea);
        EXPECT_EQ(inside, plant->lastPaintBox) << "the region lies within the area";
    }
    // Where both have pixels the front one shows.
    EXPECT_TRUE(showsColour(POINT{280, 400}, kBlossom));
    // The back plant's centre, (260, 360), is left of the front one's pixels, which begin at x =
    // 270, so it must still show the back plant's colour.
    EXPECT_TRUE(showsColour(back.shapeCentre(), kLeaf));
}

TEST_F(TargetWindow, ARegionThatDoesNotFitTheBlockBecomesItsBoundingRectangle) {
    FakePlant plant(RECT{100, 100, 700, 700}, kLeaf);
    show(plant);
    // Reads the rectangle count from the region data as it lies in the block. The header is copied
    // out because the bytes there need not be aligned for the struct.
    auto paintedRectangles = [] {
        RGNDATAHEADER header;
        std::memcpy(&header, Scenehook_SharedMem->paintRegion, sizeof header);
        return header.nCount;
    };
    // Squares on a diagonal never merge: n of them are n rectangles,
    // 32 + 16 n bytes of region data. 250 fit into 4096 bytes, 300 do not.
    struct Case {
        // The number of one-pixel squares to update, followed by the number of rectangles expected
        // in the block. 250 squares need 32 + 16 * 250 = 4032 bytes and are kept singly; 300 would
        // need 4832 and become one rectangle.
        int squares;
        DWORD rectangles;
    } cases[] = {{100, 100}, {250, 250}, {300, 1}};
    for (const Case& c : cases) {
        // The updates are all made before any message is pumped, so that they gather into one
        // paint. The last of 300 squares lies at 698, still inside the plant's rectangle, which
        // ends at 700.
        const int paints = plant.paints;
        for (int i = 0; i < c.squares; ++i) {
            const RECT square{100 + 2 * i, 100 + 2 * i, 101 + 2 * i, 101 + 2 * i};
            Scenehook_Update(&square);
        }
        const POINT last = toTarget(POINT{100 + 2 * (c.squares - 1), 100 + 2 * (c.squares - 1)});
        const POINT first = toTarget(POINT{100, 100});
        // The squares are one pixel wide and right and bottom are exclusive, hence the + 1. For
        // 100 squares the last corner is at 298, so on a screen starting at (0, 0) the box is
        // (100, 100, 299, 299).
        const RECT box{first.x, first.y, last.x + 1, last.y + 1};
        // On a loaded machine Wine may first repaint what an earlier case
        // painted; the paint of these squares is the one with their box.
        EXPECT_TRUE(pumpUntil([&] { return plant.paints > paints && EqualRect(&plant.lastPaintBox, &box); }))
            << c.squares << " squares were not painted in one paint of their bounding box";
        EXPECT_EQ(paintedRectangles(), c.rectangles) << c.squares;
    }
}

TEST_F(TargetWindow, OtherThreadsUpdateAndUnregister) {
    // The server's worker thread asks for repaints; the painting comes on the
    // target's thread.
    FakePlant plant(kRect, kLeaf);
    HWND target = show(plant);
    const int paints = plant.paints;
    // While this thread waits in join it handles no messages, so Scenehook_Update must return
    // without an answer from the target's thread. Sending to the target and waiting for it would
    // hang here.
    std::thread([&] { Scenehook_Update(&plant.rect); }).join();
    EXPECT_TRUE(pumpUntil([&] { return plant.paints > paints; }));

    // Only the target's own thread can destroy it: another thread's
    // unregistering leaves that to it.
    bool removed = false;
    // The flag is written by the worker and read only after join, so it needs no lock. The target
    // may still exist at that moment; it goes when this thread pumps messages again.
    std::thread([&] { removed = Scenehook_Unregister(plant.window()) != FALSE; }).join();
    EXPECT_TRUE(removed);
    EXPECT_TRUE(pumpUntil([&] { return !IsWindow(target); }));
}

TEST_F(TargetWindow, ADisplayChangeRepaintsEverything) {
    FakePlant plant(kRect, kLeaf);
    HWND target = show(plant);
    const int paints = plant.paints;
    // Carries what Windows sends with this message: the colour depth in wParam and the primary
    // screen's size in lParam. The real display stays as it is, so the target must keep its
    // rectangle and only repaint.
    SendMessageA(target, WM_DISPLAYCHANGE, 32,
                 MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
    ASSERT_TRUE(pumpUntil([&] { return plant.paints > paints; }));
    RECT whole;
    GetClientRect(target, &whole);
    // Client rectangle and paint box both count from the target's corner, so they can be compared
    // without conversion.
    EXPECT_EQ(plant.lastPaintBox, whole);
    RECT rect;
    GetWindowRect(target, &rect);
    EXPECT_EQ(rect, virtualScreen());
}

TEST_F(TargetWindow, TheScreenShowsThePlantOverTheDesktopAndUnderWindows) {
    FakePlant plant(kRect, kLeaf);
    show(plant);
    EXPECT_TRUE(showsColour(plant.shapeCentre(), kLeaf));
    // Bottom is exclusive, so (230, 439) is the last pixel of the plant's left column. The loop
    // below checks the neighbours just outside, at x = 229 and y = 279, to pin the edge to the
    // pixel.
    EXPECT_TRUE(showsColour(POINT{plant.shape().left, plant.shape().bottom - 1}, kLeaf));
    // The rest of its rectangle and everything around it is desktop.
    for (POINT p : {plant.margin(), POINT{plant.shape().left - 1, plant.shapeCentre().y},
                    POINT{plant.shapeCentre().x, plant.shape().top - 1}, POINT{plant.rect.right + 5, 300}, POINT{5, 5}})
        EXPECT_TRUE(showsColour(p, kWallpaper)) << p.x << "," << p.y << ": " << std::hex << screenPixel(p);

    // An ordinary window over half of the plant hides that half.
    const POINT centre = plant.shapeCentre();
    // Covers x from 260 to 460, which starts at the middle of the plant's pixels. Five pixels to
    // the right the window must show, five to the left the plant.
    ordinaryWindow(RECT{centre.x, centre.y - 30, centre.x + 200, centre.y + 30}, kWindowColour);
    EXPECT_TRUE(showsColour(POINT{centre.x + 5, centre.y}, kWindowColour));
    EXPECT_TRUE(showsColour(POINT{centre.x - 5, centre.y}, kLeaf));
}

// Wine's desktop paints over the windows above it when it repaints (a new
// wallpaper, an area a window uncovered) and tells none of them. Painting
// over the screen the same way stands in for it.
void paintOverScreen(const RECT& area, COLORREF colour) {
    // A device context for the whole screen draws over the windows without invalidating them, so
    // none of them gets a WM_PAINT for the damage.
    HDC screen = GetDC(nullptr);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(screen, &area, brush);
    DeleteObject(brush);
    ReleaseDC(nullptr, screen);
}

TEST_F(TargetWindow, ThePlantComesBackAfterTheDesktopPaintedOverIt) {
    FakePlant plant(kRect, kLeaf);
    HWND target = show(plant);
    ASSERT_TRUE(showsColour(plant.shapeCentre(), kLeaf));
    struct Case {
        const char* cause;
        UINT message;  // 0: the desktop repaints later on its own, after a plant's update
        WPARAM wParam;
    } cases[] = {
        {"a new wallpaper", WM_SETTINGCHANGE, SPI_SETDESKWALLPAPER},
        {"a new desktop pattern", WM_SETTINGCHANGE, SPI_SETDESKPATTERN},
        {"a new desktop colour", WM_SYSCOLORCHANGE, 0},
        {"the area a new window shape uncovered", 0, 0},
    };
    for (const Case& c : cases) {
        if (!c.message) {
            // In the case without a message the plant is updated and painted first. The
            // overpainting then follows unannounced, and the target has to restore the screen on
            // its own.
            const int paints = plant.paints;
            Scenehook_Update(&plant.rect);
            ASSERT_TRUE(pumpUntil([&] { return plant.paints > paints; })) << c.cause;
        }
        // Counted anew after that update, because the last check of the loop allows no further
        // painting by the plant: the pixels must come back from the target itself.
        const int paints = plant.paints;
        paintOverScreen(plant.rect, kWindowColour);
        // Read once without pumping, before the target has a chance to repair the screen. This
        // shows that the damage was real and the recovery below means something.
        ASSERT_EQ(screenPixel(plant.shapeCentre()), kWindowColour) << c.cause << ": the screen lost the plant";
        if (c.message) SendMessageA(target, c.message, c.wParam, 0);
        EXPECT_TRUE(showsColour(plant.shapeCentre(), kLeaf)) << c.cause;
        EXPECT_EQ(plant.paints, paints) << c.cause << ": the target has the plant's pixels and shows them again";
    }
    // The stand-in desktop was painted over too; it is no Wine desktop and
    // covers nobody when it repaints.
    RedrawWindow(desktop, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_TRUE(showsColour(plant.margin(), kWallpaper));
    EXPECT_TRUE(showsColour(plant.shapeCentre(), kLeaf));
}

TEST_F(TargetWindow, DraggingAPlantPixelMovesThePlant) {
    FakePlant plant(kRect, kLeaf);
    HWND target = show(plant);
    // Taken before the drag, since shape() follows the rectangle. (231, 281) is a plant pixel at
    // first; after the move by (40, 25) the shape starts at (270, 305) and leaves it bare.
    const POINT from = plant.shapeCentre(), oldShapeCorner{plant.shape().left + 1, plant.shape().top + 1};
    drag(target, from, POINT{from.x + 40, from.y + 25});
    ASSERT_TRUE(pumpUntil([&] { return plant.rectChanges > 0; }));
    EXPECT_EQ(plant.rect, (RECT{240, 225, 360, 465}));
    // Without an open dialog the block holds no rectangle for the plant, so the library has to ask
    // for it. Once is enough for a whole drag.
    EXPECT_EQ(plant.repaints, 1) << "the library asked for the rectangle";
    EXPECT_EQ(Scenehook_SharedMem->editRect, (RECT{0, 0, 0, 0})) << "the edit fields are left as they were";
    EXPECT_TRUE(showsColour(plant.shapeCentre(), kLeaf));
    EXPECT_TRUE(showsColour(oldShapeCorner, kWallpaper)) << "the old place is repainted";
}

TEST_F(TargetWindow, APressBesideThePlantsPixelsMovesNothing) {
    FakePlant plant(kRect, kLeaf);
    HWND target = show(plant);
    // The margin is inside the plant's rectangle but has no plant pixels, so only the plant's own
    // hit test can tell the two apart.
    const POINT from = plant.margin();
    drag(target, from, POINT{from.x + 40, from.y + 25});
    ASSERT_TRUE(pumpUntil([&] { return plant.hitTests > 0; }));
    doubleClick(target, from);
    // The drag made one press and the double-click two, so a third hit test shows that the last
    // press was handled. Without this wait the checks below could pass merely because nothing had
    // happened yet.
    ASSERT_TRUE(pumpUntil([&] { return plant.hitTests > 2; }));
    EXPECT_EQ(plant.rectChanges, 0);
    EXPECT_EQ(plant.dialogOpens, 0);
    EXPECT_EQ(plant.rect, kRect);
}

TEST_F(TargetWindow, APlantNeverLeavesTheVirtualScreen) {
    FakePlant plant(kRect, kLeaf);
    HWND target = show(plant);
    const RECT screen = virtualScreen();
    struct Case {
        int dx, dy;
    } cases[] = {{-5000, 0}, {5000, 0}, {0, -5000}, {0, 5000}};
    for (const Case& c : cases) {
        const int changes = plant.rectChanges;
        const POINT from = plant.shapeCentre();
        drag(target, from, POINT{from.x + c.dx, from.y + c.dy});
        ASSERT_TRUE(pumpUntil([&] { return plant.rectChanges > changes; })) << c.dx << "," << c.dy;
        RECT visible;
        ASSERT_TRUE(IntersectRect(&visible, &plant.rect, &screen)) << plant.rect;
        EXPECT_GE(visible.right - visible.left, 24) << plant.rect;
        EXPECT_GE(visible.bottom - visible.top, 24) << plant.rect;
        // Stopping at the edge must shift the rectangle, not cut it: the plant keeps its 120 x 240
        // pixels.
        EXPECT_EQ(plant.rect.right - plant.rect.left, 120);
        EXPECT_EQ(plant.rect.bottom - plant.rect.top, 240);
        // The pixel it was held by is still there to take hold of.
        const RECT shape = plant.shape();
        RECT shown;
        // Checked apart from the rectangle, because the margin beside the plant's pixels is 30
        // wide. The 24 visible pixels required above could otherwise be nothing but margin, with
        // no pixel left to press on.
        ASSERT_TRUE(IntersectRect(&shown, &shape, &screen)) << plant.rect;
        // Back to the middle for the next case, by the same means.
        const POINT grip{(shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2};
        const int before = plant.rectChanges;
        // The grip is the middle of the visible part, since the shape's own centre may be off the
        // screen. Dragging it by the distance to kRect gives the next case the same starting
        // place.
        drag(target, grip, POINT{grip.x + (kRect.left - plant.rect.left), grip.y + (kRect.top - plant.rect.top)});
        ASSERT_TRUE(pumpUntil([&] { return plant.rectChanges > before; }));
    }
}

TEST_F(TargetWindow, DoubleClickOpensTheDialogAndShowsHandlesUntilTheEditEnds) {
    FakePlant plant(kRect, kLeaf);
    HWND target = show(plant);
    // (203, 203) lies in the corner where a handle will appear and in the plant's empty margin, so
    // it shows the wallpaper before and after the edit.
    const POINT handle{plant.rect.left + 3, plant.rect.top + 3};
    EXPECT_TRUE(showsColour(handle, kWallpaper));
    doubleClick(target, plant.shapeCentre());
    ASSERT_TRUE(pumpUntil([&] { return plant.dialogOpens > 0; }));
    EXPECT_EQ(plant.dialogOpens, 1);
    EXPECT_EQ(plant.rectChanges, 0) << "a double-click moves nothing";
    EXPECT_EQ(Scenehook_SharedMem->editedPlant, storedWindowHandle(plant.window()));
    EXPECT_EQ(blockTarget(), target) << "the plant's SH_EDIT_ENDED will come here";
    EXPECT_TRUE(showsColour(handle, kHandleFill));
    EXPECT_TRUE(showsColour(POINT{plant.rect.right - 4, plant.rect.bottom - 4}, kHandleFill));

    plant.closeDialog();
    EXPECT_TRUE(showsColour(handle, kWallpaper)) << "SH_EDIT_ENDED removes the handles";
}

TEST_F(TargetWindow, AHandleResizesAtTheEditAspectWithinTheSizeLimits) {
    FakePlant plant(kRect, kLeaf);
    HWND target = show(plant);
    doubleClick(target, plant.shapeCentre());
    ASSERT_TRUE(pumpUntil([&] { return plant.dialogOpen; }));
    // Kept to show at the end that no drag during the edit asked the plant for its rectangle.
    const int asked = plant.repaints;
    // Limits: width 30 .. 600, height 30 .. 1200; the aspect is 2.
    struct Case {
        int dx;
        RECT expected;
    } cases[] = {
        {60, {200, 200, 380, 560}},
        {-400, {200, 200, 230, 260}},   // the smallest width
        {2000, {200, 200, 800, 1400}},  // the largest width
    };
    for (const Case& c : cases) {
        // Each case starts from the result of the one before. The first gives 120 + 60 = 180 wide
        // and 360 high; the second falls to the limit of 30 by 60; the third would reach 30 + 2000
        // and stops at 600 by 1200.
        const int changes = plant.rectChanges;
        const POINT corner{plant.rect.right - 3, plant.rect.bottom - 3};
        // The pointer moves only sideways, so the new height can come only from the width times
        // the aspect, with the top left corner staying where it is.
        drag(target, corner, POINT{corner.x + c.dx, corner.y});
        ASSERT_TRUE(pumpUntil([&] { return plant.rectChanges > changes; })) << c.dx;
        EXPECT_EQ(plant.rect, c.expected) << c.dx;
        EXPECT_EQ(Scenehook_SharedMem->editRect, c.expected) << "the edit rectangle is the plant's";
    }
    // The frame between the handles moves the plant.
    const int changes = plant.rectChanges;
    // (201, 300) is in the margin, where a press does nothing without an open dialog. During an
    // edit the frame there takes hold of the plant, and the rectangle shifts by (-20, 10) at its
    // full size.
    const POINT frame{plant.rect.left + 1, plant.rect.top + 100};
    drag(target, frame, POINT{frame.x - 20, frame.y + 10});
    ASSERT_TRUE(pumpUntil([&] { return plant.rectChanges > changes; }));
    EXPECT_EQ(plant.rect, (RECT{180, 210, 780, 1410}));
    EXPECT_EQ(plant.repaints, asked) << "an edited plant's rectangle is the edit rectangle";
    plant.closeDialog();
}

TEST_F(TargetWindow, OpeningASecondDialogClosesTheFirst) {
    FakePlant first(kRect, kLeaf), second(RECT{600, 200, 720, 440}, kBlossom);
    show(first);
    HWND target = show(second);
    doubleClick(target, first.shapeCentre());
    ASSERT_TRUE(pumpUntil([&] { return first.dialogOpen; }));
    doubleClick(target, second.shapeCentre());
    ASSERT_TRUE(pumpUntil([&] { return second.dialogOpen; }));
    // Checked as soon as the second dialog is open, so the first must have been closed by then.
    // The two plants do not overlap, which lets each corner show its own handle or the wallpaper.
    EXPECT_FALSE(first.dialogOpen);
    EXPECT_EQ(first.dialogCloses, 1);
    EXPECT_EQ(Scenehook_SharedMem->editedPlant, storedWindowHandle(second.window()));
    EXPECT_TRUE(showsColour(POINT{second.rect.left + 3, second.rect.top + 3}, kHandleFill));
    EXPECT_TRUE(showsColour(POINT{first.rect.left + 3, first.rect.top + 3}, kWallpaper));
    second.closeDialog();
}

TEST_F(TargetWindow, NonsenseInTheEditFieldsIsNotUsed) {
    FakePlant plant(kRect, kLeaf);
    HWND target = show(plant);
    // An empty rectangle, one with its edges swapped, and one six million pixels wide: three ways
    // in which the shared fields can be unusable.
    const RECT nonsense[] = {{0, 0, 0, 0}, {300, 300, 100, 100}, {-3000000, 0, 3000000, 50}};
    for (const RECT& edit : nonsense) {
        // As if the plant's dialog were open with a damaged rectangle.
        Scenehook_SharedMem->editedPlant = storedWindowHandle(plant.window());
        Scenehook_SharedMem->editRect = edit;
        // Comparisons of order with NaN are false, so a range check has to be written to reject it
        // rather than to look for values that are too small or too large.
        Scenehook_SharedMem->editAspect = std::nan("");
        const int changes = plant.rectChanges;
        const RECT before = plant.rect;
        const POINT from = plant.shapeCentre();
        drag(target, from, POINT{from.x + 30, from.y});
        ASSERT_TRUE(pumpUntil([&] { return plant.rectChanges > changes; })) << edit;
        // The expected place comes from the plant's own rectangle, not from the edit fields. The
        // moves add up over the loop: the left edge goes from 200 to 230, 260 and 290.
        RECT expected = before;
        OffsetRect(&expected, 30, 0);
        EXPECT_EQ(plant.rect, expected) << "moved by its own rectangle, asked for";
    }
}

TEST_F(TargetWindow, RehookRecreatesADestroyedTarget) {
    FakePlant plant(kRect, kLeaf);
    HWND target = show(plant);
    EXPECT_TRUE(Scenehook_Rehook(&plant.rect)) << "a living target is kept";
    EXPECT_EQ(blockTarget(), target);

    // Windows lets only the thread that created a window destroy it. The test can do so here
    // because the target belongs to its own thread.
    DestroyWindow(target);
    EXPECT_EQ(blockTarget(), target) << "the vanished target stays named";
    EXPECT_FALSE(IsWindow(blockTarget())) << "which is what the servers test every second";
    ASSERT_TRUE(Scenehook_Rehook(&plant.rect));
    HWND again = blockTarget();
    ASSERT_TRUE(IsWindow(again));
    // A new handle, so whoever kept the old one must read the block again after a rehook.
    EXPECT_NE(again, target);
    EXPECT_TRUE(GetWindowLongPtrA(again, GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_TRUE(pumpUntil([&] { return plant.lastPaintTarget == again; })) << "the plant paints into the new one";
    EXPECT_TRUE(showsColour(plant.shapeCentre(), kLeaf));
}

TEST_F(TargetWindow, TheLastPlantTakesItsTargetAlong) {
    FakePlant first(kRect, kLeaf), second(RECT{600, 200, 720, 440}, kBlossom);
    show(first);
    HWND target = show(second);
    EXPECT_TRUE(first.unregisterPlant());
    // The target is shared, so it has to outlast the first plant for as long as the second is
    // registered.
    EXPECT_TRUE(IsWindow(target));
    EXPECT_TRUE(pumpUntil([&] { return screenPixel(first.shapeCentre()) == kWallpaper; })) << "its area is repainted";
    EXPECT_TRUE(showsColour(second.shapeCentre(), kBlossom));
    EXPECT_TRUE(second.unregisterPlant());
    // Checked without pumping: unregistering the last plant on the target's own thread destroys
    // the target before the call returns, unlike unregistering from another thread.
    EXPECT_FALSE(IsWindow(target));
    EXPECT_EQ(Scenehook_SharedMem->target, 0u) << "no target is left to name";
    EXPECT_FALSE(Scenehook_Rehook(&second.rect)) << "nothing to show";
}

}  // namespace
