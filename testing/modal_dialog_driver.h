#pragma once
// Drives a modal dialog of this thread from inside its own message loop, as
// a user's actions would: the test opens the dialog as the program does, and
// a thread timer hands the dialog, once it shows, to the test's script. The
// program's message boxes and the save dialog that the script's actions open
// are answered from the same timer, which keeps firing inside their loops.

#include <windows.h>

#include <colordlg.h>
#include <commctrl.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "testing/program_runner.h"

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

// A visible dialog of this thread with this caption.
inline HWND findThreadDialogTitled(const char* caption) {
    for (HWND window = FindWindowA("#32770", caption); window;
         window = FindWindowExA(nullptr, window, "#32770", caption)) {
        if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId() && IsWindowVisible(window)) return window;
    }
    return nullptr;
}

struct ModalDriver {
    // Empty: the first dialog of this thread that shows.
    std::string caption;
    // Ends the dialog (OK or Cancel). With the environment variable
    // DIALOG_SCREENSHOT_HOLD_MS set, the dialog first stays up that long so
    // that a screenshot of the display can be taken.
    std::function<void(HWND)> script;
    // Answers to the program's message boxes (caption "Orbiscape"); their texts are recorded.
    int messageBoxAnswer = IDOK;
    std::vector<std::string> messages;
    // Typed into a save dialog, which is then confirmed; empty: cancelled.
    std::string savePath;
    int saveDialogs = 0;

    // Runs `open` and returns its result.
    INT_PTR run(const std::function<INT_PTR()>& open) {
        active() = this;
        started = false;
        const UINT_PTR timer = SetTimer(nullptr, 0, 20, onTimer);
        const INT_PTR result = open();
        KillTimer(nullptr, timer);
        active() = nullptr;
        return result;
    }

private:
    bool started = false;

    static ModalDriver*& active() {
        static ModalDriver* driver = nullptr;
        return driver;
    }

    static void CALLBACK onTimer(HWND, UINT, UINT_PTR, DWORD) {
        ModalDriver* driver = active();
        if (!driver) return;
        if (HWND box = findThreadDialogTitled("Orbiscape")) {
            char text[512] = "";
            GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
            driver->messages.push_back(text);
            PostMessageA(box, WM_COMMAND, driver->messageBoxAnswer, 0);
            return;
        }
        if (HWND save = findThreadDialogTitled("Save As")) {
            ++driver->saveDialogs;
            if (driver->savePath.empty()) {
                PostMessageA(save, WM_COMMAND, IDCANCEL, 0);
            } else {
                // The file name box of the explorer-style dialog.
                SetDlgItemTextA(save, 0x47C, driver->savePath.c_str());
                SetDlgItemTextA(save, 0x480, driver->savePath.c_str());
                PostMessageA(save, WM_COMMAND, IDOK, 0);
            }
            return;
        }
        if (driver->started) return;
        HWND dialog = driver->caption.empty() ? findThreadDialog() : findThreadDialogTitled(driver->caption.c_str());
        if (!dialog) return;
        driver->started = true;
        if (const char* hold = std::getenv("DIALOG_SCREENSHOT_HOLD_MS")) pumpFor(static_cast<DWORD>(std::atoi(hold)));
        driver->script(dialog);
        // The modal loop sees an ended dialog only with its next message.
        PostMessageA(dialog, WM_NULL, 0, 0);
    }
};

// Runs `open` and calls `drive` with the first dialog it shows.
inline INT_PTR runDriven(const std::function<INT_PTR()>& open, std::function<void(HWND)> drive) {
    ModalDriver driver;
    driver.script = std::move(drive);
    return driver.run(open);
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
// Selects the entry with exactly this text, as a click (or a double click,
// LBN_DBLCLK) on it would.
inline bool selectListText(HWND dialog, int id, const char* text, WORD notification = LBN_SELCHANGE) {
    const LRESULT index =
        SendDlgItemMessageA(dialog, id, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    if (index == LB_ERR) return false;
    SendDlgItemMessageA(dialog, id, LB_SETCURSEL, index, 0);
    notifyList(dialog, id, notification);
    return true;
}
inline std::vector<std::string> listEntries(HWND dialog, int listId) {
    HWND list = GetDlgItem(dialog, listId);
    std::vector<std::string> entries;
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        char text[300] = "";
        if (SendMessageA(list, LB_GETTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof text))
            SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        entries.push_back(text);
    }
    return entries;
}
// The button's own click: nothing happens while it is disabled.
inline void pressButton(HWND dialog, int id) {
    SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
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
