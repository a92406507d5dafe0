/*
 * Builds a hand cursor from a character picture, registers a window class with it, and runs link
 * windows of that class. Attaching reads the text and place of a static control, destroys it, and
 * puts a window fitted to the text there. The window stores a pointer to its HyperlinkControl,
 * through which the window procedure passes painting, clicks and the space bar to the object. The
 * object therefore has to stay at the same address while its window exists.
 */
#include "common/hyperlink.h"

#include <shellapi.h>

#include <cstdint>
#include <cstring>

namespace {

// The pointing hand: 'X' black outline, 'o' white fill, '.' transparent. The
// tip of the raised index finger is the hot spot.
constexpr int kCursorSize = 32;
constexpr int kHotSpotX = 5;
constexpr int kHotSpotY = 1;
constexpr const char* kHandRows[] = {
    ".....XX.........",  //
    "....XooX........",  //
    "....XooX........",  //
    "....XooX........",  //
    "....XooX........",  //
    "....XooXXX......",  //
    "....XooXooXXX...",  //
    "....XooXooXooXX.",  //
    ".XX.XooXooXooXoX",  //
    "XooXXooooooooXoX",  //
    "XoooXooooooooooX",  //
    ".XooXooooooooooX",  //
    "..XoXooooooooooX",  //
    "..XooooooooooooX",  //
    "...XoooooooooooX",  //
    "...XooooooooooX.",  //
    "....XoooooooooX.",  //
    "....XoooooooooX.",  //
    ".....XooooooooX.",  //
    ".....XooooooooX.",  //
    ".....XXXXXXXXXX.",  //
};

// The two one-bit masks CreateCursor takes. For a pixel, AND 1 with XOR 0 leaves the screen as it
// is, AND 0 with XOR 0 gives black, and AND 0 with XOR 1 gives white.
struct CursorPlanes {
    std::uint8_t andPlane[kCursorSize * kCursorSize / 8];
    std::uint8_t xorPlane[kCursorSize * kCursorSize / 8];
};

CursorPlanes handPlanes() {
    CursorPlanes planes;
    // The picture is smaller than the cursor, so whatever it does not cover keeps this transparent
    // setting.
    std::memset(planes.andPlane, 0xFF, sizeof planes.andPlane);  // transparent
    std::memset(planes.xorPlane, 0x00, sizeof planes.xorPlane);
    int y = 0;
    for (const char* row : kHandRows) {
        for (int x = 0; row[x]; ++x) {
            // A row takes 32 / 8 = 4 bytes, with the leftmost pixel in the highest bit: x = 9, y =
            // 1 is byte 4 + 1 = 5, bit 0x80 >> 1 = 0x40.
            const int byte = y * kCursorSize / 8 + x / 8;
            const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
            if (row[x] == '.') continue;
            planes.andPlane[byte] &= static_cast<std::uint8_t>(~bit);
            if (row[x] == 'o') planes.xorPlane[byte] |= bit;
        }
        ++y;
    }
    return planes;
}

// The class and its cursor live as long as the process.
class LinkWindowClass {
public:
    explicit LinkWindowClass(HINSTANCE instance, WNDPROC procedure) {
        const CursorPlanes planes = handPlanes();
        cursor_ =
            CreateCursor(instance, kHotSpotX, kHotSpotY, kCursorSize, kCursorSize, planes.andPlane, planes.xorPlane);
        WNDCLASSA windowClass{};
        windowClass.style = 0;
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = instance;
        windowClass.hCursor = cursor_;
        // A system colour stands in for a brush handle here when it is passed as its index plus
        // one.
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        windowClass.lpszClassName = kHyperlinkClassName;
        RegisterClassA(&windowClass);
    }
    ~LinkWindowClass() {
        if (cursor_) DestroyCursor(cursor_);
    }
    LinkWindowClass(const LinkWindowClass&) = delete;
    LinkWindowClass& operator=(const LinkWindowClass&) = delete;

private:
    HCURSOR cursor_ = nullptr;
};

// Keeps at most 259 characters and turns a null source into an empty text. strncpy writes no
// terminating zero when the source fills the count, hence the explicit one.
void copyText(char (&destination)[260], const char* source) {
    std::strncpy(destination, source ? source : "", sizeof destination - 1);
    destination[sizeof destination - 1] = '\0';
}

}  // namespace

HyperlinkControl::HyperlinkControl(HINSTANCE instance) : instance_(instance) {
    // A static local is constructed once, by the first HyperlinkControl; the instance of later
    // objects does not reach the class registration.
    static LinkWindowClass linkClass(instance, windowProcedure);
}

void HyperlinkControl::detach() {
    // The window goes before the font it paints with.
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
    font_.reset();
}

bool HyperlinkControl::attach(HWND dialog, int controlId, const char* url) {
    detach();
    controlId_ = controlId;
    HWND placeholder = GetDlgItem(dialog, controlId);
    text_[0] = '\0';
    // Text, area and tab position all have to be taken from the placeholder before it is destroyed
    // below.
    if (placeholder) GetWindowTextA(placeholder, text_, sizeof text_);
    copyText(url_, url);
    parent_ = dialog;

    RECT area{};
    HWND before = nullptr;
    if (placeholder) {
        GetClientRect(placeholder, &area);
        // Converts the rectangle's two corners from the placeholder's client coordinates to the
        // dialog's.
        MapWindowPoints(placeholder, dialog, reinterpret_cast<POINT*>(&area), 2);
        // The link takes the control's place in the tab order.
        before = GetWindow(placeholder, GW_HWNDPREV);
        DestroyWindow(placeholder);
    }
    const int x = area.left, y = area.top;
    const int width = area.right - area.left, height = area.bottom - area.top;

    // Created over the whole area first, because measuring the text needs the window's device
    // context; the final size follows below.
    window_ = CreateWindowExA(0, kHyperlinkClassName, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, x, y, width, height,
                              dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)), instance_, nullptr);
    if (!window_) return false;
    // Messages sent during creation find no object yet and go to DefWindowProcA.
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

    font_.reset(CreateFontA(16, 0, 0, 0, FW_NORMAL, FALSE, TRUE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Times New Roman"));
    RECT textRect{0, 0, 0, 0};
    if (HDC dc = GetDC(window_)) {
        HGDIOBJ previous = SelectObject(dc, font_.get());
        // DT_CALCRECT measures the text into textRect and draws nothing.
        DrawTextA(dc, text_, -1, &textRect, DT_SINGLELINE | DT_CENTER | DT_NOPREFIX | DT_CALCRECT);
        SelectObject(dc, previous);
        ReleaseDC(window_, dc);
    }
    const int textWidth = textRect.right - textRect.left, textHeight = textRect.bottom - textRect.top;
    const UINT flags = SWP_NOREDRAW | SWP_NOACTIVATE | (before ? 0 : SWP_NOZORDER);
    // Centres the text and leaves 2 pixels on either side: an area at x = 10 of width 100 with a
    // text 60 wide gives x = 10 + 20 - 2 = 28 and width 64.
    SetWindowPos(window_, before ? before : nullptr, x + (width - textWidth) / 2 - 2, y, textWidth + 4, textHeight + 2,
                 flags);
    // Taken after the resize; painting uses it for both the text and the focus rectangle.
    GetClientRect(window_, &drawRect_);
    return true;
}

void HyperlinkControl::paint() {
    PAINTSTRUCT paintStruct;
    HDC dc = BeginPaint(window_, &paintStruct);
    if (!dc) return;
    HGDIOBJ previous = SelectObject(dc, font_.get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 255));
    RECT rect = drawRect_;
    DrawTextA(dc, text_, -1, &rect, DT_SINGLELINE | DT_CENTER | DT_NOPREFIX | DT_NOCLIP);
    if (GetFocus() == window_) {
        SetTextColor(dc, RGB(0, 0, 0));
        DrawFocusRect(dc, &drawRect_);
    }
    // The font must not stay selected in the device context, since detach deletes it later.
    SelectObject(dc, previous);
    EndPaint(window_, &paintStruct);
}

void HyperlinkControl::open() {
    // Only a link the user has put the focus on opens: a press elsewhere
    // released over it is no click on it.
    if (GetFocus() != window_) return;
    InvalidateRect(window_, nullptr, TRUE);
    ShellExecuteA(nullptr, nullptr, url_, nullptr, nullptr, SW_SHOWNORMAL);
}

LRESULT CALLBACK HyperlinkControl::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* link = reinterpret_cast<HyperlinkControl*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // Skips the object when it does not hold this window as its current one, so such messages get
    // the default handling.
    if (link && link->window_ == window) {
        switch (message) {
            case WM_SETFOCUS:
            case WM_KILLFOCUS:
                // The focus rectangle appears or disappears with the focus, so the whole window is
                // painted again.
                InvalidateRect(window, nullptr, TRUE);
                return 0;
            case WM_PAINT:
                link->paint();
                return 0;
            case WM_LBUTTONDOWN:
                // open() refuses without the focus, so the press has to take it before the release
                // arrives.
                SetFocus(window);
                break;
            case WM_LBUTTONUP:
                link->open();
                break;
            case WM_KEYDOWN:
                if (wParam == VK_SPACE) link->open();
                break;
            default:
                break;
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
