#include "globe/screensaver/saver_window.h"

#include <windowsx.h>

#include <cstring>
#include <memory>

#include "globe/screensaver/picture_fit.h"
#include "globe/screensaver/picture_watch.h"
#include "globe/screensaver/saver_system.h"
#include "resources/screensaver_resource.h"

namespace {

constexpr UINT_PTR kPollTimer = 1;
// The program rewrites the picture every minute while we show; half a second
// puts a new one on the screen well within two seconds.
constexpr UINT kPollPeriodMs = 500;
// Moves up to this many pixels are a shaky desk, not a user.
constexpr int kMouseTolerance = 4;
constexpr COLORREF kNoticeColour = RGB(160, 160, 160);

struct SaverState {
    SaverState(const SaverWindowSetup& s, HINSTANCE i)
        : setup(s), instance(i), watch(s.picturePath, pictureFileStamp) {}
    ~SaverState() {
        if (bitmap) DeleteObject(bitmap);
    }
    SaverWindowSetup setup;
    HINSTANCE instance;
    PictureWatch watch;
    HBITMAP bitmap = nullptr;
    int bitmapWidth = 0, bitmapHeight = 0;
    bool mouseSeen = false;
    POINT firstMouse{};
};

SaverState* stateOf(HWND window) {
    return reinterpret_cast<SaverState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// A top-down 24-bit section holding the picture: GDI wants rows padded to
// four bytes, the reader gives them packed.
HBITMAP makeBitmap(const platform::Image& picture) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        if (bitmap) DeleteObject(bitmap);
        return nullptr;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 3;
    const std::size_t stride = (rowBytes + 3) & ~std::size_t{3};
    for (std::int32_t y = 0; y < picture.height; ++y)
        std::memcpy(static_cast<std::uint8_t*>(bits) + stride * static_cast<std::size_t>(y), picture.row(y), rowBytes);
    GdiFlush();
    return bitmap;
}

void takePicture(SaverState* state) {
    if (state->bitmap) DeleteObject(state->bitmap);
    state->bitmap = nullptr;
    if (const platform::Image* picture = state->watch.picture()) {
        state->bitmap = makeBitmap(*picture);
        state->bitmapWidth = picture->width;
        state->bitmapHeight = picture->height;
    }
}

UINT noticeText(const SaverState* state) {
    if (state->setup.picturePath.empty()) return IDS_NOT_INSTALLED;
    return state->watch.result() == platform::kImageUnreadable ? IDS_NO_PICTURE : IDS_BAD_PICTURE;
}

void paintNotice(HDC dc, const RECT& client, const SaverState* state) {
    char text[160] = "";
    LoadStringA(state->instance, noticeText(state), text, sizeof text);
    LOGFONTA face{};
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof face, &face);
    // About a twentieth of the height full screen; readable in a small preview.
    LONG height = (client.bottom - client.top) / (state->setup.mode == SaverMode::Preview ? 8 : 20);
    face.lfHeight = -(height < 10 ? 10 : height);
    face.lfWidth = 0;
    face.lfQuality = ANTIALIASED_QUALITY;
    HFONT font = CreateFontIndirectA(&face);
    HGDIOBJ oldFont = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    SetTextColor(dc, kNoticeColour);
    SetBkMode(dc, TRANSPARENT);
    RECT box = client;
    DrawTextA(dc, text, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    if (font) DeleteObject(font);
}

void paint(HWND window, SaverState* state) {
    PAINTSTRUCT paintInfo;
    HDC dc = BeginPaint(window, &paintInfo);
    RECT client;
    GetClientRect(window, &client);
    auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    if (!state->bitmap) {
        FillRect(dc, &client, black);
        paintNotice(dc, client, state);
        EndPaint(window, &paintInfo);
        return;
    }
    PictureRect place = state->setup.mode == SaverMode::Preview
                            ? fittedPicture(client.right, client.bottom, state->bitmapWidth, state->bitmapHeight)
                            : centredPicture(client.right, client.bottom, state->bitmapWidth, state->bitmapHeight);
    // Black only around the picture, so that a new picture does not flicker.
    int saved = SaveDC(dc);
    ExcludeClipRect(dc, place.x, place.y, place.x + place.width, place.y + place.height);
    FillRect(dc, &client, black);
    RestoreDC(dc, saved);

    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, state->bitmap);
    if (place.width == state->bitmapWidth && place.height == state->bitmapHeight) {
        BitBlt(dc, place.x, place.y, place.width, place.height, source, 0, 0, SRCCOPY);
    } else {
        SetStretchBltMode(dc, HALFTONE);
        SetBrushOrgEx(dc, 0, 0, nullptr);
        StretchBlt(dc, place.x, place.y, place.width, place.height, source, 0, 0, state->bitmapWidth,
                   state->bitmapHeight, SRCCOPY);
    }
    SelectObject(source, old);
    DeleteDC(source);
    EndPaint(window, &paintInfo);
}

void poll(HWND window, SaverState* state) {
    if (state->setup.mode == SaverMode::Preview && !IsWindow(state->setup.previewParent)) {
        DestroyWindow(window);
        return;
    }
    if (state->setup.picturePath.empty() || !state->watch.poll()) return;
    takePicture(state);
    InvalidateRect(window, nullptr, FALSE);
}

// The first move is the one Windows sends when a window appears under the
// cursor; it only marks where the mouse rests.
bool mouseMovedAway(SaverState* state, LPARAM position) {
    POINT now{GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    if (!state->mouseSeen) {
        state->mouseSeen = true;
        state->firstMouse = now;
        return false;
    }
    return abs(now.x - state->firstMouse.x) > kMouseTolerance || abs(now.y - state->firstMouse.y) > kMouseTolerance;
}

bool endsTheShow(SaverState* state, UINT message, LPARAM lParam) {
    if (state->setup.mode != SaverMode::Show) return false;
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_XBUTTONDOWN:
        case WM_MOUSEWHEEL:
            return true;
        case WM_MOUSEMOVE:
            return mouseMovedAway(state, lParam);
    }
    return false;
}

LRESULT CALLBACK saverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcA(window, message, wParam, lParam);
    }
    SaverState* state = stateOf(window);
    if (!state) return DefWindowProcA(window, message, wParam, lParam);
    if (endsTheShow(state, message, lParam)) {
        DestroyWindow(window);
        return 0;
    }
    switch (message) {
        case WM_CREATE:
            SetTimer(window, kPollTimer, kPollPeriodMs, nullptr);
            poll(window, state);
            return 0;
        case WM_TIMER:
            if (wParam == kPollTimer) poll(window, state);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            paint(window, state);
            return 0;
        case WM_SETCURSOR:
            if (state->setup.mode != SaverMode::Show) break;
            SetCursor(nullptr);
            return TRUE;
        case WM_SYSCOMMAND:
            // Windows asks a running screen saver to start again; one is enough.
            if ((wParam & 0xFFF0) == SC_SCREENSAVE) return 0;
            break;
        case WM_DESTROY:
            KillTimer(window, kPollTimer);
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND createSaverWindow(HINSTANCE instance, SaverState* state) {
    if (state->setup.mode == SaverMode::Preview) {
        RECT area{};
        GetClientRect(state->setup.previewParent, &area);
        return CreateWindowExA(0, kSaverWindowClass, "", WS_CHILD | WS_VISIBLE, 0, 0, area.right, area.bottom,
                               state->setup.previewParent, nullptr, instance, state);
    }
    HWND window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kSaverWindowClass, "Orbiscape", WS_POPUP,
                                  GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                                  GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN), nullptr,
                                  nullptr, instance, state);
    if (!window) return nullptr;
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    SetFocus(window);
    return window;
}

}  // namespace

bool runSaverWindow(HINSTANCE instance, const SaverWindowSetup& setup) {
    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = saverWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_SAVER));
    windowClass.lpszClassName = kSaverWindowClass;
    if (!RegisterClassA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;

    auto state = std::make_unique<SaverState>(setup, instance);
    if (!createSaverWindow(instance, state.get())) return false;
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return true;
}
