#pragma once
// Drives a modal dialog of this thread the way a user's actions would: a
// thread timer fires inside the dialog's own message loop, finds the dialog
// by its caption and runs a script of messages against it. Message boxes
// and the save dialog that the script's actions open are answered from the
// same timer, which keeps firing inside their loops.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace views_testing {

struct ModalDriver {
    std::string caption;
    std::function<void(HWND)> script;
    // Answers to the program's message boxes (caption "Orbiscape"); their texts are recorded.
    int messageBoxAnswer = IDOK;
    std::vector<std::string> messages;
    // Typed into a save dialog, which is then confirmed; empty: cancelled.
    std::string savePath;
    int saveDialogs = 0;

    bool started = false;
    static ModalDriver* active;

    INT_PTR run(const std::function<INT_PTR()>& open) {
        active = this;
        started = false;
        const UINT_PTR timer = SetTimer(nullptr, 0, 30, onTimer);
        const INT_PTR result = open();
        KillTimer(nullptr, timer);
        active = nullptr;
        return result;
    }

    static HWND findOwnWindow(const char* caption) {
        for (HWND window = FindWindowA("#32770", caption); window;
             window = FindWindowExA(nullptr, window, "#32770", caption)) {
            if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId() && IsWindowVisible(window))
                return window;
        }
        return nullptr;
    }

    static void CALLBACK onTimer(HWND, UINT, UINT_PTR, DWORD) {
        ModalDriver* driver = active;
        if (!driver) return;
        if (HWND box = findOwnWindow("Orbiscape")) {
            char text[512] = "";
            GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
            driver->messages.push_back(text);
            PostMessageA(box, WM_COMMAND, driver->messageBoxAnswer, 0);
            return;
        }
        if (HWND save = findOwnWindow("Save As")) {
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
        if (HWND dialog = findOwnWindow(driver->caption.c_str())) {
            driver->started = true;
            driver->script(dialog);
        }
    }
};
inline ModalDriver* ModalDriver::active = nullptr;

// What a click on an entry of a list box tells its dialog.
inline void selectListEntry(HWND dialog, int listId, const char* text, WORD notification = LBN_SELCHANGE) {
    HWND list = GetDlgItem(dialog, listId);
    const LRESULT index =
        SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    SendMessageA(list, LB_SETCURSEL, index, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(listId, notification), reinterpret_cast<LPARAM>(list));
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

inline void pressButton(HWND dialog, int id) {
    SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

// Saves what the screen shows of a window as a BMP, for looking at; only
// when the environment names a folder in VIEWS_SCREENSHOT_DIR.
inline void saveWindowPicture(HWND window, const char* name) {
    const char* folder = std::getenv("VIEWS_SCREENSHOT_DIR");
    if (!folder || !folder[0]) return;
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // Wine hands what it drew to the X server while it handles messages.
    for (int round = 0; round < 10; ++round) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(30);
    }
    RECT rect{};
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    SelectObject(memory, previous);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    const int stride = (width * 3 + 3) & ~3;
    std::string pixels(static_cast<std::size_t>(stride) * height, '\0');
    GetDIBits(memory, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    std::string path = std::string(folder) + "\\" + name + ".bmp";
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(&file, sizeof file, 1, out);
        std::fwrite(&header, sizeof header, 1, out);
        std::fwrite(pixels.data(), 1, pixels.size(), out);
        std::fclose(out);
    }
}

}  // namespace views_testing
