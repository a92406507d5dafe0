#pragma once
// Drives a modal dialog from inside its own message loop, as a user's
// actions would: the test opens the dialog as the program does, and a
// thread timer hands the dialog, once it shows, to the test's driver.

#include <windows.h>

#include <colordlg.h>
#include <commctrl.h>

#include <cstdlib>
#include <functional>
#include <utility>

namespace testing_support {

// The visible dialog (class #32770) of this thread other than `except`.
inline HWND findThreadDialog(HWND except = nullptr) {
    struct Search {
        HWND except;
        HWND found;
    } search{except, nullptr};
    struct Visit {
        static BOOL CALLBACK window(HWND window, LPARAM parameter) {
            auto* s = reinterpret_cast<Search*>(parameter);
            char name[16] = "";
            GetClassNameA(window, name, sizeof name);
            if (window == s->except || !IsWindowVisible(window) || lstrcmpA(name, "#32770") != 0) return TRUE;
            s->found = window;
            return FALSE;
        }
    };
    EnumThreadWindows(GetCurrentThreadId(), Visit::window, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Handles the thread's messages for about `milliseconds`, dialog timers included.
inline void pumpFor(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    do {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(5);
    } while (GetTickCount() - start < milliseconds);
}

// Runs `open` and calls `drive` with the dialog it shows. The driver ends the
// dialog (OK or Cancel); `open`'s result is returned. With the environment
// variable DIALOG_SCREENSHOT_HOLD_MS set, the dialog first stays up that long
// so that a screenshot of the display can be taken.
inline INT_PTR runDriven(const std::function<INT_PTR()>& open, std::function<void(HWND)> drive) {
    static std::function<void(HWND)> pending;
    pending = std::move(drive);
    struct Tick {
        static void CALLBACK timer(HWND, UINT, UINT_PTR id, DWORD) {
            HWND dialog = findThreadDialog();
            if (!dialog || !pending) return;
            KillTimer(nullptr, id);
            auto driver = std::move(pending);
            pending = nullptr;
            if (const char* hold = std::getenv("DIALOG_SCREENSHOT_HOLD_MS"))
                pumpFor(static_cast<DWORD>(std::atoi(hold)));
            driver(dialog);
            // The modal loop sees an ended dialog only with its next message.
            PostMessageA(dialog, WM_NULL, 0, 0);
        }
    };
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, Tick::timer);
    const INT_PTR result = open();
    KillTimer(nullptr, timer);
    pending = nullptr;
    return result;
}

// What a user's actions send.
inline void click(HWND dialog, int id) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}
inline void typeInto(HWND dialog, int id, const char* text) {
    HWND edit = GetDlgItem(dialog, id);
    SetFocus(edit);
    SetWindowTextA(edit, text);
    pumpFor(20);
}
inline void notifyList(HWND dialog, int id, WORD code) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}
// Selects the entry with exactly this text, as a click on it would.
inline bool selectListText(HWND dialog, int id, const char* text) {
    const LRESULT index =
        SendDlgItemMessageA(dialog, id, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    if (index == LB_ERR) return false;
    SendDlgItemMessageA(dialog, id, LB_SETCURSEL, index, 0);
    notifyList(dialog, id, LBN_SELCHANGE);
    return true;
}
inline void dragSlider(HWND dialog, int id, int position) {
    HWND slider = GetDlgItem(dialog, id);
    SendMessageA(slider, TBM_SETPOS, TRUE, position);
    SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, position), reinterpret_cast<LPARAM>(slider));
}

// Double-clicks a colour swatch and picks `colour` in the colour chooser by
// typing its red, green and blue values, then confirms.
inline void chooseSwatchColour(HWND dialog, int swatchId, COLORREF colour) {
    static COLORREF wanted;
    static HWND owner;
    wanted = colour;
    owner = dialog;
    struct Tick {
        static void CALLBACK timer(HWND, UINT, UINT_PTR id, DWORD) {
            HWND chooser = findThreadDialog(owner);
            if (!chooser) return;
            KillTimer(nullptr, id);
            const int parts[] = {GetRValue(wanted), GetGValue(wanted), GetBValue(wanted)};
            const int edits[] = {COLOR_RED, COLOR_GREEN, COLOR_BLUE};
            for (int i = 0; i < 3; ++i) {
                char text[8];
                wsprintfA(text, "%d", parts[i]);
                SetDlgItemTextA(chooser, edits[i], text);
            }
            click(chooser, IDOK);
        }
    };
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, Tick::timer);
    HWND swatch = GetDlgItem(dialog, swatchId);
    SendMessageA(swatch, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(2, 2));
    KillTimer(nullptr, timer);
}

}  // namespace testing_support
