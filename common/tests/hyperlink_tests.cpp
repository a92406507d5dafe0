/*
 * Exercises HyperlinkControl on a real, shown dialog in which a static text lies between two
 * buttons. attach replaces that static by a link window with the same id; the tests then check its
 * place, size, tab order, drawing, cursor and the URLs it opens. LinkDialog supplies the dialog
 * and plays its message loop, screenPixelsOf reads what is really on the screen, and a
 * RecordingBrowser registered for a private protocol notes each opened URL. The dialog has to be
 * alive while a link is attached to it.
 */
#include "common/hyperlink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/dialog_template.h"
#include "testing/program_runner.h"
#include "testing/recording_browser.h"

using testing_support::DialogTemplate;
using testing_support::pumpFor;
using testing_support::waitUntil;

namespace {

constexpr WORD kFirstButton = 10;
constexpr WORD kLinkStatic = 20;
constexpr WORD kLastButton = 30;
constexpr char kProtocol[] = "lktestlink";
// Begins with kProtocol and a colon, so that opening it goes to the handler registered for that
// protocol and not to the user's browser.
constexpr char kUrl[] = "lktestlink:help/Leafkeeper.htm";

INT_PTR CALLBACK quietDialog(HWND, UINT message, WPARAM, LPARAM) {
    // TRUE for WM_INITDIALOG lets the dialog manager put the focus on the first tab stop.
    return message == WM_INITDIALOG;
}

// A shown dialog: a button, the static text that becomes the link, a button.
struct LinkDialog {
    explicit LinkDialog(const char* linkText) {
        DialogTemplate dialogTemplate("Link test", WS_POPUP | WS_CAPTION | DS_SETFONT | WS_VISIBLE);
        // Controls come into the tab order as they are added, and the tests count on First, link,
        // Last.
        dialogTemplate.add(kFirstButton, 0x0080, BS_PUSHBUTTON | WS_TABSTOP, "First");
        dialogTemplate.add(kLinkStatic, 0x0082, SS_CENTER, linkText);
        dialogTemplate.add(kLastButton, 0x0080, BS_PUSHBUTTON | WS_TABSTOP, "Last");
        dialog = dialogTemplate.create(quietDialog);
        // Topmost, because screenPixelsOf reads the screen itself and would pick up any window
        // lying over the dialog. SWP_NOSIZE makes the two zeros count for nothing.
        SetWindowPos(dialog, HWND_TOPMOST, 40, 40, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        pumpFor(100);
    }
    ~LinkDialog() {
        if (dialog) DestroyWindow(dialog);
    }
    RECT childRect(HWND child) const {
        RECT rect;
        GetWindowRect(child, &rect);
        // A null source window stands for screen coordinates; the 2 maps both corners of the
        // rectangle.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
    // Runs the dialog's keyboard handling on a key press, as the message loop does.
    void press(WPARAM key) {
        // Both messages are posted before either is handled, so after a Tab the release still goes
        // to the window that had the focus. Bits 30 and 31 in 0xC0000001 mark the key as having
        // been down and now going up.
        PostMessageA(GetFocus(), WM_KEYDOWN, key, 1);
        PostMessageA(GetFocus(), WM_KEYUP, key, 0xC0000001);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            // IsDialogMessageA moves the focus on Tab by itself; a message it has handled must not
            // be dispatched again.
            if (IsDialogMessageA(dialog, &message)) continue;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        pumpFor(50);
    }
    HWND dialog = nullptr;
};

// Looks for children by class name rather than asking the control, so a link window left behind by
// an earlier attach is found as well.
std::vector<HWND> linkWindowsOf(HWND dialog) {
    std::vector<HWND> found;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char className[32] = "";
        GetClassNameA(child, className, sizeof className);
        if (std::string(className) == kHyperlinkClassName) found.push_back(child);
    }
    return found;
}

SIZE textSizeInLinkFont(HWND window, const char* text) {
    // An underlined font of 16 pixels cell height, made here independently of the control, so that
    // the expected size does not come from the code under test.
    HFONT font = CreateFontA(16, 0, 0, 0, FW_NORMAL, FALSE, TRUE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Times New Roman");
    HDC dc = GetDC(window);
    HGDIOBJ previous = SelectObject(dc, font);
    RECT rect{0, 0, 0, 0};
    DrawTextA(dc, text, -1, &rect, DT_SINGLELINE | DT_CENTER | DT_NOPREFIX | DT_CALCRECT);
    // The font has to be out of the device context before DeleteObject can free it.
    SelectObject(dc, previous);
    ReleaseDC(window, dc);
    DeleteObject(font);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// The link's client area as the screen shows it.
std::vector<COLORREF> screenPixelsOf(HWND window) {
    RECT rect;
    GetClientRect(window, &rect);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    std::vector<COLORREF> pixels;
    HDC screen = GetDC(nullptr);
    // Row by row from the top, so the first width entries are the top row; topRowChanged relies on
    // this order.
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) pixels.push_back(GetPixel(screen, x, y));
    ReleaseDC(nullptr, screen);
    return pixels;
}

}  // namespace

TEST(Hyperlink, ReplacesTheStaticCentredOnItsAreaAndJustWiderThanItsText) {
    struct Case {
        const char* text;
        // Whether the link must reach beyond the old control on both sides, as the long address
        // does.
        bool widerThanControl;
    } cases[] = {{"Web", false}, {"www.leafkeeper.example/plants/care-and-feeding-guide.htm", true}};
    HyperlinkControl link(GetModuleHandleA(nullptr));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LinkDialog dialog(c.text);
        const HWND placeholder = GetDlgItem(dialog.dialog, kLinkStatic);
        const RECT before = dialog.childRect(placeholder);

        ASSERT_TRUE(link.attach(dialog.dialog, kLinkStatic, kUrl));
        EXPECT_FALSE(IsWindow(placeholder));
        ASSERT_EQ(GetDlgItem(dialog.dialog, kLinkStatic), link.window());
        EXPECT_EQ(linkWindowsOf(dialog.dialog).size(), 1u);
        EXPECT_TRUE(GetWindowLongA(link.window(), GWL_STYLE) & WS_TABSTOP);

        const RECT after = dialog.childRect(link.window());
        const SIZE text = textSizeInLinkFont(link.window(), c.text);
        // A text of 60 by 16 pixels needs a window of 64 by 18. The top edge stays where it was,
        // and the width is spread around the old centre.
        EXPECT_EQ(after.right - after.left, text.cx + 4);
        EXPECT_EQ(after.bottom - after.top, text.cy + 2);
        EXPECT_EQ(after.top, before.top);
        // Centring in whole pixels can move the middle by a fraction: 31 pixels in an area of 50
        // start at 9 and have their centre at 24.5, not 25.
        EXPECT_NEAR((after.left + after.right) / 2.0, (before.left + before.right) / 2.0, 1.5);
        EXPECT_EQ(c.widerThanControl, after.left < before.left && after.right > before.right);
        // It keeps the static control's place between the buttons in the tab order.
        EXPECT_EQ(GetNextDlgTabItem(dialog.dialog, GetDlgItem(dialog.dialog, kFirstButton), FALSE), link.window());
        // The control outlives the dialog of this round, so it must let go before the dialog is
        // destroyed. In the other tests it is declared after the dialog and goes first.
        link.detach();
        EXPECT_EQ(link.window(), nullptr);
    }
}

TEST(Hyperlink, AttachingTwiceLeavesOneLinkWindow) {
    LinkDialog dialog("Visit us");
    HyperlinkControl link(GetModuleHandleA(nullptr));
    ASSERT_TRUE(link.attach(dialog.dialog, kLinkStatic, kUrl));
    const HWND first = link.window();
    // The id now belongs to the first link window, no longer to the static text, so the second
    // attach has to replace a link.
    ASSERT_TRUE(link.attach(dialog.dialog, kLinkStatic, kUrl));
    EXPECT_FALSE(IsWindow(first));
    const std::vector<HWND> windows = linkWindowsOf(dialog.dialog);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0], link.window());
    EXPECT_EQ(GetDlgCtrlID(link.window()), kLinkStatic);
}

TEST(Hyperlink, DrawsBlueTextAndAFocusRectangleOnlyWhileFocused) {
    LinkDialog dialog("Visit us");
    HyperlinkControl link(GetModuleHandleA(nullptr));
    ASSERT_TRUE(link.attach(dialog.dialog, kLinkStatic, kUrl));
    SetFocus(GetDlgItem(dialog.dialog, kFirstButton));
    // RDW_UPDATENOW paints before the call returns, so the pixels read below show the state
    // without focus.
    RedrawWindow(link.window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    pumpFor(100);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // Counts the pixels of the top row that differ from the dialog's face colour. The text does
    // not reach that row, so what shows there is the focus rectangle.
    auto topRowChanged = [&](const std::vector<COLORREF>& pixels) {
        RECT client;
        GetClientRect(link.window(), &client);
        int changed = 0;
        for (int x = 0; x < client.right; ++x) changed += pixels[x] != face;
        return changed;
    };
    std::vector<COLORREF> unfocused = screenPixelsOf(link.window());
    ASSERT_FALSE(unfocused.empty());
    EXPECT_NE(std::count(unfocused.begin(), unfocused.end(), RGB(0, 0, 255)), 0) << "blue link text";
    EXPECT_EQ(topRowChanged(unfocused), 0) << "no focus rectangle";

    dialog.press(VK_TAB);
    ASSERT_EQ(GetFocus(), link.window());
    UpdateWindow(link.window());
    pumpFor(100);
    EXPECT_GT(topRowChanged(screenPixelsOf(link.window())), 2) << "the dotted focus rectangle";

    dialog.press(VK_TAB);
    ASSERT_EQ(GetFocus(), GetDlgItem(dialog.dialog, kLastButton));
    UpdateWindow(link.window());
    pumpFor(100);
    EXPECT_EQ(topRowChanged(screenPixelsOf(link.window())), 0) << "the rectangle goes with the focus";
}

TEST(Hyperlink, OpensItsUrlOnlyWhenItHasTheFocus) {
    testing_support::RecordingBrowser browser(URL_RECORDER_EXE);
    browser.handleProtocol(kProtocol);
    LinkDialog dialog("Visit us");
    HyperlinkControl link(GetModuleHandleA(nullptr));
    ASSERT_TRUE(link.attach(dialog.dialog, kLinkStatic, kUrl));
    // With the focus on a button, neither the bare release nor the space bar sent straight to the
    // link may open anything.
    SetFocus(GetDlgItem(dialog.dialog, kFirstButton));
    // A press on the button released over the link: the link gets only the release.
    SendMessageA(link.window(), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    SendMessageA(link.window(), WM_KEYDOWN, VK_SPACE, 1);

    dialog.press(VK_TAB);
    ASSERT_EQ(GetFocus(), link.window());
    dialog.press(VK_RETURN);  // left to the dialog
    dialog.press(VK_SPACE);
    ASSERT_TRUE(waitUntil([&] { return browser.opened().size() >= 1; }));

    SetFocus(GetDlgItem(dialog.dialog, kLastButton));
    SendMessageA(link.window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    EXPECT_EQ(GetFocus(), link.window()) << "a press takes the focus";
    SendMessageA(link.window(), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    ASSERT_TRUE(waitUntil([&] { return browser.opened().size() >= 2; }));
    // Gives a wrongly started browser time to report. The comparison then allows two openings, one
    // by space and one by click, so the unfocused attempts and the Enter key are covered too.
    pumpFor(1000);
    EXPECT_EQ(browser.opened(), (std::vector<std::string>{kUrl, kUrl}));
}

TEST(Hyperlink, PointsWithAHandWhoseFingertipIsTheHotSpot) {
    LinkDialog dialog("Visit us");
    HyperlinkControl link(GetModuleHandleA(nullptr));
    ASSERT_TRUE(link.attach(dialog.dialog, kLinkStatic, kUrl));
    auto cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrA(link.window(), GCLP_HCURSOR));
    ASSERT_NE(cursor, nullptr);
    ICONINFO info{};
    // GetIconInfo hands out copies of the bitmaps that the caller must delete; without a colour
    // bitmap that is the mask alone.
    ASSERT_TRUE(GetIconInfo(cursor, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 5u);
    EXPECT_EQ(info.yHotspot, 1u);
    ASSERT_EQ(info.hbmColor, nullptr) << "monochrome: the AND plane above the XOR plane in one bitmap";
    // Read both planes, top row first, as 32 x 64 one-bit rows.
    struct {
        BITMAPINFOHEADER header;
        // A one-bit image has a colour table of two entries, while BITMAPINFO has room for one, so
        // GetDIBits would write past it.
        RGBQUAD colours[2];
    } bitmapInfo{};
    bitmapInfo.header.biSize = sizeof bitmapInfo.header;
    bitmapInfo.header.biWidth = 32;
    // A negative height asks for the top row first.
    bitmapInfo.header.biHeight = -64;
    bitmapInfo.header.biPlanes = 1;
    bitmapInfo.header.biBitCount = 1;
    std::vector<BYTE> rows(4 * 64);
    HDC screen = GetDC(nullptr);
    const int read =
        GetDIBits(screen, info.hbmMask, 0, 64, rows.data(), reinterpret_cast<BITMAPINFO*>(&bitmapInfo), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(info.hbmMask);
    ASSERT_EQ(read, 64);
    // Each row is 32 bits, so 4 bytes, with the leftmost pixel in the highest bit. For plane 1, x
    // 10, y 15 that is row 47, byte 189, shifted right by 5.
    auto bit = [&](int plane, int x, int y) { return (rows[(plane * 32 + y) * 4 + x / 8] >> (7 - x % 8)) & 1; };
    enum Pixel { Transparent, Black, White };
    auto pixel = [&](int x, int y) {
        // An AND bit of 1 keeps the screen; with 0 the XOR bit gives the colour.
        if (bit(0, x, y)) return Transparent;
        return bit(1, x, y) ? White : Black;
    };
    struct Case {
        int x, y;
        Pixel expected;
    } cases[] = {{0, 0, Transparent}, {5, 0, Black},         {4, 1, Black},  {5, 1, White},  {6, 3, White},
                 {7, 3, Black},       {31, 31, Transparent}, {5, 20, Black}, {10, 15, White}};
    for (const Case& c : cases) EXPECT_EQ(pixel(c.x, c.y), c.expected) << c.x << ", " << c.y;
}
