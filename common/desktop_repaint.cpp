/*
 * Runs two independent repaint series, one for a single window and one for all visible top-level
 * windows, at 250, 1000 and 3000 ms after their cause. The progress of a single window is kept as
 * a property on that window; the progress of the other series is in the globals below. A timer is
 * set again after each repaint with the gap to the next one. Both series start only where ntdll
 * exports wine_get_version.
 */
#include "common/desktop_repaint.h"

#include <atomic>
#include <iterator>

namespace {

// After the cause, by when even a slow desktop has painted.
constexpr DWORD kRepaintMilliseconds[] = {250, 1000, 3000};
constexpr char kStepProperty[] = "DesktopRepaintStep";
constexpr UINT_PTR kWindowTimer = 0x5D31;
constexpr UINT kRepaintFlags = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN;

// Only the thread that scheduled the all-windows repaints runs them.
UINT_PTR allWindowsTimer = 0;
unsigned allWindowsStep = 0;
// Tick count at the start of the series; finishRepaintsAfterDesktop measures its waits from here.
DWORD allWindowsStart = 0;

void CALLBACK repaintWindowStep(HWND window, UINT, UINT_PTR id, DWORD) {
    RedrawWindow(window, nullptr, nullptr, kRepaintFlags);
    // A missing property reads as null, which counts as step 0. The first call thus gets step 1
    // and sets the timer to 1000 - 250 = 750 ms, the second gets step 2 and sets 2000 ms, and the
    // third gets step 3 and ends the series.
    const auto step = reinterpret_cast<UINT_PTR>(GetPropA(window, kStepProperty)) + 1;
    if (step >= std::size(kRepaintMilliseconds)) {
        KillTimer(window, id);
        RemovePropA(window, kStepProperty);
        return;
    }
    SetPropA(window, kStepProperty, reinterpret_cast<HANDLE>(step));
    SetTimer(window, id, kRepaintMilliseconds[step] - kRepaintMilliseconds[step - 1], repaintWindowStep);
}

BOOL CALLBACK repaintTopLevelWindow(HWND window, LPARAM) {
    // The shell's own desktop window is left out, since its painting is what covers the others.
    if (IsWindowVisible(window) && window != GetShellWindow()) RedrawWindow(window, nullptr, nullptr, kRepaintFlags);
    return TRUE;
}

void CALLBACK repaintAllStep(HWND, UINT, UINT_PTR id, DWORD) {
    EnumWindows(repaintTopLevelWindow, 0);
    const unsigned step = ++allWindowsStep;
    if (step >= std::size(kRepaintMilliseconds)) {
        KillTimer(nullptr, id);
        allWindowsTimer = 0;
        return;
    }
    // A timer without a window is identified by the id SetTimer returns, so the result is stored
    // for the later KillTimer.
    allWindowsTimer =
        SetTimer(nullptr, id, kRepaintMilliseconds[step] - kRepaintMilliseconds[step - 1], repaintAllStep);
}

}  // namespace

bool desktopRepaintCoversWindows() {
    static const bool covers = [] {
        HMODULE ntdll = GetModuleHandleA("ntdll.dll");
        return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return covers;
}

bool isDesktopChange(UINT message, WPARAM wParam) {
    if (message == WM_SYSCOLORCHANGE || message == WM_DISPLAYCHANGE) return true;
    return message == WM_SETTINGCHANGE &&
           (wParam == SPI_SETDESKWALLPAPER || wParam == SPI_SETDESKPATTERN || wParam == SPI_SETWORKAREA);
}

void repaintAfterDesktop(HWND window) {
    if (!desktopRepaintCoversWindows() || !IsWindow(window)) return;
    // A later cause starts the series again.
    SetPropA(window, kStepProperty, nullptr);
    // The fixed id makes SetTimer replace a timer still pending for this window instead of adding
    // a second one.
    SetTimer(window, kWindowTimer, kRepaintMilliseconds[0], repaintWindowStep);
}

void repaintAllWindowsAfterDesktop() {
    if (!desktopRepaintCoversWindows()) return;
    allWindowsStep = 0;
    allWindowsStart = GetTickCount();
    allWindowsTimer = SetTimer(nullptr, allWindowsTimer, kRepaintMilliseconds[0], repaintAllStep);
}

void finishRepaintsAfterDesktop(DWORD milliseconds) {
    if (!allWindowsTimer) return;
    KillTimer(nullptr, allWindowsTimer);
    allWindowsTimer = 0;
    // Other programs paint in their own threads: nothing here has to run
    // this thread's message loop, only to wait.
    for (unsigned step = allWindowsStep; step < std::size(kRepaintMilliseconds); ++step) {
        // With a limit of 1000 and the first repaint done, a call at 400 ms sleeps 600 ms,
        // repaints, and stops at 3000 because that exceeds the limit.
        const DWORD due = kRepaintMilliseconds[step];
        if (due > milliseconds) break;
        // Unsigned subtraction stays right when the tick count wraps to zero.
        const DWORD elapsed = GetTickCount() - allWindowsStart;
        if (elapsed < due) Sleep(due - elapsed);
        EnumWindows(repaintTopLevelWindow, 0);
    }
}
