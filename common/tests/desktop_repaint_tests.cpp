// The repaints after a desktop repaint, as they run under Wine, where the
// desktop paints over the windows above it.

#include "common/desktop_repaint.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "testing/program_runner.h"

namespace {

// Atomic because one test paints from a second thread. The count runs on through all tests and is
// not reset, so each check compares it with a value read earlier.
std::atomic<int> paintCount{0};

LRESULT CALLBACK countingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        // BeginPaint validates the update region; without it Windows would send WM_PAINT again and
        // again and the count would run away.
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        ++paintCount;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A shown window that counts its paints, as any program's window.
HWND countingWindow() {
    // The static initialiser registers the class once for all callers, also when they are in
    // different threads; registering the same name again would fail.
    static const bool registered = [] {
        WNDCLASSA windowClass;
        std::memset(&windowClass, 0, sizeof windowClass);
        windowClass.lpfnWndProc = countingProcedure;
        windowClass.lpszClassName = "DesktopRepaintCounter";
        return RegisterClassA(&windowClass) != 0;
    }();
    if (!registered) return nullptr;
    HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, "DesktopRepaintCounter", "", WS_POPUP | WS_VISIBLE, 50, 50, 100,
                                  100, nullptr, nullptr, nullptr, nullptr);
    // Paints at once, so the first paint is already counted and is not taken for one of the
    // repaints under test.
    UpdateWindow(window);
    return window;
}

// Pumps until the window has painted `more` times more, or for at most 10 s.
bool paintsMore(int more) {
    // Reaching more than the target satisfies the wait too, so a test that needs an exact number
    // must compare the count afterwards.
    const int target = paintCount.load() + more;
    return testing_support::waitUntil([&] { return paintCount.load() >= target; }, 10000);
}

}  // namespace

TEST(DesktopRepaint, TheDesktopChanges) {
    // For WM_SETTINGCHANGE the wParam decides: wallpaper, pattern and work area count as a desktop
    // change, the screen saver's timeout and 0 do not. The 32 of WM_DISPLAYCHANGE is the colour
    // depth.
    struct Case {
        UINT message;
        WPARAM wParam;
        bool change;
    } cases[] = {
        {WM_SETTINGCHANGE, SPI_SETDESKWALLPAPER, true},
        {WM_SETTINGCHANGE, SPI_SETDESKPATTERN, true},
        {WM_SETTINGCHANGE, SPI_SETWORKAREA, true},
        {WM_SYSCOLORCHANGE, 0, true},
        {WM_DISPLAYCHANGE, 32, true},
        {WM_SETTINGCHANGE, SPI_SETSCREENSAVETIMEOUT, false},
        {WM_SETTINGCHANGE, 0, false},
        {WM_PAINT, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isDesktopChange(c.message, c.wParam), c.change) << std::hex << c.message << " " << c.wParam;
}

TEST(DesktopRepaint, UnderWineTheDesktopCoversWindows) {
    EXPECT_TRUE(desktopRepaintCoversWindows()) << "these tests run under Wine";
}

TEST(DesktopRepaint, AWindowIsRepaintedThriceOverTheNextSeconds) {
    HWND window = countingWindow();
    ASSERT_NE(window, nullptr);
    repaintAfterDesktop(window);
    EXPECT_TRUE(paintsMore(3));
    const int after = paintCount.load();
    // Keeps the messages flowing, so that a surplus repaint would have time to arrive and be
    // counted.
    testing_support::pumpFor(3500);
    EXPECT_EQ(paintCount.load(), after) << "and then no more";
    DestroyWindow(window);
}

TEST(DesktopRepaint, EveryTopLevelWindowIsRepaintedAfterAWallpaperChange) {
    HWND window = countingWindow();
    ASSERT_NE(window, nullptr);
    repaintAllWindowsAfterDesktop();
    EXPECT_TRUE(paintsMore(3));
    DestroyWindow(window);
}

TEST(DesktopRepaint, AProgramThatEndsRunsTheRepaintsDueSoonBeforeItGoes) {
    // Another program's window, painting in its own thread while this one waits.
    std::atomic<HWND> other{nullptr};
    std::atomic<bool> done{false};
    // The window is created, pumped and destroyed in one thread, because its messages go to the
    // thread that made it and no other thread may destroy it.
    std::thread program([&] {
        other = countingWindow();
        while (!done) testing_support::pumpFor(20);
        DestroyWindow(other);
    });
    ASSERT_TRUE(testing_support::waitUntil([&] { return other.load() != nullptr; }));
    // `other` is set after countingWindow has returned, so the window's first paint is already in
    // this number.
    const int before = paintCount.load();
    repaintAllWindowsAfterDesktop();
    const DWORD start = GetTickCount();
    finishRepaintsAfterDesktop(1000);
    const DWORD took = GetTickCount() - start;
    EXPECT_GE(took, 900u) << "it waited for the desktop";
    EXPECT_LT(took, 2900u) << "but not for the later repaints";
    EXPECT_TRUE(testing_support::waitUntil([&] { return paintCount.load() >= before + 2; }));
    // The timer is gone: nothing more comes from this thread.
    testing_support::pumpFor(2500);
    EXPECT_EQ(paintCount.load(), before + 2);
    // Must come before the join: the thread pumps until it sees the flag.
    done = true;
    program.join();
}
