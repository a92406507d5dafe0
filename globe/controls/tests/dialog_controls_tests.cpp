// The shared dialog controls on real windows: an image view loading and
// drawing a small asymmetric picture, the area selectors' mouse handling, the
// in-place edit's keys and focus, and the edit helpers.

#include "globe/controls/dialog_controls.h"

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "testing/bmp_writer.h"
#include "testing/temp_folder.h"

using namespace testing_support;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Drains this thread's queue and returns as soon as it is empty. The tests run no message loop of
// their own, so a message that a control posts rather than sends takes effect only once this is
// called.
void pumpWaiting() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// What the parent of the controls hears from them (the standard controls'
// own notifications carry their window and are left out).
std::vector<std::pair<int, LPARAM>> notifications;
LRESULT CALLBACK parentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The selectors put 0 or 1 in lParam, which is no window handle, while a standard control puts
    // its own handle there; that difference is what sorts the two apart.
    if (message == WM_COMMAND && !IsWindow(reinterpret_cast<HWND>(lParam))) {
        notifications.emplace_back(LOWORD(wParam), lParam);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Gives each test a fresh visible parent window. Control objects local to a test body go out of
// scope before TearDown destroys the parent, and that call also takes any remaining child windows
// with it.
class DialogControls : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = parentProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "DialogControlsTestParent";
        // The class stays registered for the whole process, so from the second test on this call
        // fails and the window is created from the first registration. The result is therefore not
        // checked.
        RegisterClassA(&windowClass);
        parent = CreateWindowExA(0, "DialogControlsTestParent", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(parent, nullptr);
        // The list is global and outlives the fixture, so entries of an earlier test would
        // otherwise be counted here.
        notifications.clear();
    }
    void TearDown() override { DestroyWindow(parent); }

    HWND parent = nullptr;
    TempFolder folder;
};

// 6 x 5, each pixel its own colour: a flipped row order or swapped channels show.
Bgr fixtureColour(int x, int y) {
    // The order is blue, green, red. The largest values, at pixel (5, 4), are blue 210 and green
    // 220, so a larger fixture would soon overflow a byte.
    return {static_cast<std::uint8_t>(10 + x * 40), static_cast<std::uint8_t>(20 + y * 50), 200};
}

}  // namespace

TEST_F(DialogControls, AnImageViewLoadsFitsAndDrawsThePictureTheRightWayUp) {
    folder.write("six.bmp", makeBmp(6, 5, fixtureColour));
    ImageView view;
    // The rectangle's right and bottom edges are inclusive: 209 - 10 + 1 = 200 wide and 169 - 20 +
    // 1 = 150 high.
    ASSERT_EQ(view.createImageView(parent, RECT{10, 20, 209, 169}, 77), 0);
    EXPECT_EQ(view.displayedWidth(), 200);
    EXPECT_EQ(view.displayedHeight(), 150);
    ASSERT_EQ(view.loadImageFile(folder.file("six.bmp").c_str()), 0);
    pumpWaiting();  // the posted size: a plain view keeps its placement
    EXPECT_EQ(view.displayedWidth(), 200);

    // A selector fits itself to the picture, centred in its placement.
    AreaSelector selector;
    ASSERT_EQ(selector.createAreaSelector(parent, RECT{10, 20, 209, 169}, 79, SELECTOR_POINT), 0);
    ASSERT_EQ(selector.loadImageFile(folder.file("six.bmp").c_str()), 0);
    pumpWaiting();
    EXPECT_EQ(selector.displayedWidth(), 6);
    EXPECT_EQ(selector.displayedHeight(), 5);
    RECT placed{};
    GetWindowRect(selector.window(), &placed);
    // GetWindowRect answers in screen coordinates; the rectangle is converted as two points so
    // that it can be compared with the placement given relative to the parent.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_EQ(placed.left, 10 + (200 - 6) / 2);
    // Integer division drops the half pixel: 145 / 2 = 72, so the top is expected at 92. The left
    // edge is 10 + 97 = 107.
    EXPECT_EQ(placed.top, 20 + (150 - 5) / 2);

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    // The negative height makes the bitmap top-down, so row 0 in memory is the top row. At 32 bits
    // a row takes 24 bytes without padding, which the index (y * 6 + x) * 4 below relies on.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 6, -5, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, target);
    EXPECT_FALSE(view.paintImageView(memory));
    // GDI may batch drawing calls, so the bitmap's memory must not be read directly before the
    // batch is flushed.
    GdiFlush();
    // The comparison expects the picture unscaled at the origin, although the view itself is 200 x
    // 150.
    const auto* pixels = static_cast<const std::uint8_t*>(bits);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            const std::uint8_t* p = pixels + (y * 6 + x) * 4;
            Bgr expected = fixtureColour(x, y);
            EXPECT_EQ(p[0], expected.blue);
            EXPECT_EQ(p[1], expected.green);
            EXPECT_EQ(p[2], expected.red);
        }
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(memory, old);
    DeleteObject(target);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    // The view still holds six.bmp at this point, so this also checks that a failure drops the
    // earlier picture instead of keeping it.
    EXPECT_NE(view.loadImageFile(folder.file("missing.bmp").c_str()), 0);
    EXPECT_FALSE(view.hasImage()) << "a failed load leaves the view empty";
    EXPECT_NE(view.loadImageFile(""), 0);
    view.destroy();
    EXPECT_EQ(view.window(), nullptr);
}

TEST_F(DialogControls, BlitImageDrawsABottomUpBufferTheRightWayUp) {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // Made from the screen's context, because a new memory context holds a monochrome bitmap and a
    // bitmap compatible with it would lose the colours.
    HBITMAP target = CreateCompatibleBitmap(screen, 6, 5);
    HGDIOBJ old = SelectObject(memory, target);
    DibImage image;
    // Six pixels take 18 bytes, padded to the next multiple of four, 20. Five such rows give the
    // 100 bytes named in the header and assigned below.
    image.stride = 20;
    image.header = {sizeof(BITMAPINFOHEADER), 6, 5, 1, 24, BI_RGB, 100, 0, 0, 0, 0};
    image.pixels.assign(100, 0);
    for (int row = 0; row < 5; ++row)
        for (int x = 0; x < 6; ++x) {
            // Buffer row 0 holds picture row 4, with green 220, and buffer row 4 holds the top
            // row, with green 20.
            Bgr c = fixtureColour(x, 4 - row);  // bottom-up
            image.pixels[row * 20 + x * 3] = c.blue;
            image.pixels[row * 20 + x * 3 + 1] = c.green;
            image.pixels[row * 20 + x * 3 + 2] = c.red;
        }
    EXPECT_TRUE(blitImage(memory, image));
    COLORREF topLeft = GetPixel(memory, 0, 0);
    COLORREF bottomRight = GetPixel(memory, 5, 4);
    // A vertically flipped copy would show green 220 here, and swapped channels would exchange the
    // 200 and the 10.
    EXPECT_EQ(topLeft, RGB(200, 20, 10));
    EXPECT_EQ(bottomRight, RGB(200, 20 + 4 * 50, 10 + 5 * 40));
    EXPECT_FALSE(blitImage(memory, DibImage{})) << "no image, nothing drawn";
    SelectObject(memory, old);
    DeleteObject(target);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

TEST_F(DialogControls, SelectorsFollowTheMouseAndOnlyTheRectangleResetsOnADoubleClick) {
    folder.write("six.bmp", makeBmp(200, 100, [](int, int) { return Bgr{50, 60, 70}; }));
    AreaSelector rectangle;
    ASSERT_EQ(rectangle.createAreaSelector(parent, RECT{0, 0, 199, 99}, 81, SELECTOR_RECTANGLE), 0);
    HWND view = rectangle.window();
    SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 50));  // the left edge
    EXPECT_EQ(rectangle.dragState(), DRAG_LEFT);
    // The mouse goes beyond the 200 pixel wide control, yet the left edge is expected to stop at
    // 0.9 of the width, so the rectangle cannot be dragged shut.
    SendMessageA(view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(250, 50));
    EXPECT_TRUE(notifications.empty()) << "a rectangle tells its parent only on release";
    SendMessageA(view, WM_LBUTTONUP, 0, MAKELPARAM(250, 50));
    EXPECT_NEAR(rectangle.area.x1, 0.9, 1e-12);
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications[0], std::make_pair(81, LPARAM{0}));
    SendMessageA(view, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(100, 50));
    EXPECT_EQ(rectangle.area.x1, 0.0);
    EXPECT_EQ(rectangle.area.x2, 1.0);

    AreaSelector point;
    ASSERT_EQ(point.createAreaSelector(parent, RECT{0, 120, 199, 219}, 82, SELECTOR_POINT), 0);
    EXPECT_EQ(point.area.x1, 0.5);
    notifications.clear();
    HWND pointView = point.window();
    SendMessageA(pointView, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
    EXPECT_EQ(point.area.x1, 0.5) << "without the button the point stays";
    SendMessageA(pointView, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 25));
    // Both coordinates lie outside the control and must be clamped, x to 0 and y to 1. The -30
    // travels as a 16-bit word and has to be read back as signed; read as unsigned it would be
    // 65506 and clamp to the wrong side.
    SendMessageA(pointView, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-30, 400));
    EXPECT_EQ(point.area.x1, 0.0);
    EXPECT_EQ(point.area.y1, 1.0);
    SendMessageA(pointView, WM_LBUTTONUP, 0, MAKELPARAM(-30, 400));
    // A point reports while it moves: the press and the move each send 1, and the release sends 0.
    ASSERT_EQ(notifications.size(), 3u);
    EXPECT_EQ(notifications[0].second, 1);
    EXPECT_EQ(notifications[1].second, 1);
    EXPECT_EQ(notifications[2].second, 0);
    SendMessageA(pointView, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(100, 50));
    EXPECT_EQ(point.area.x1, 0.0) << "a double-click does not reset the point";
}

TEST_F(DialogControls, AnInPlaceEditCopiesOnEnterAndFocusLossButNotOnEscape) {
    // Each case opens a new edit, changes its text and closes it in one way; copied tells whether
    // the new text must reach edit.text and the parent must be notified.
    struct Case {
        const char* name;
        int key;  // 0: the focus moves away
        bool copied;
    };
    for (const Case& c : {Case{"Enter", VK_RETURN, true}, Case{"Escape", VK_ESCAPE, false}, Case{"focus", 0, true}}) {
        SCOPED_TRACE(c.name);
        notifications.clear();
        InPlaceEdit edit;
        std::snprintf(edit.text, sizeof edit.text, "%s", "before");
        ASSERT_EQ(edit.openInPlaceEdit(parent, parent, RECT{5, 5, 100, 25}, 90), 0);
        HWND window = edit.window();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(GetFocus(), window);
        EXPECT_EQ(edit.openInPlaceEdit(parent, parent, RECT{5, 5, 100, 25}, 91), 0);
        EXPECT_EQ(edit.window(), window) << "one edit at a time";
        // Without this answer a dialog would take Enter and Escape for its default and cancel
        // buttons before the edit saw them.
        EXPECT_EQ(SendMessageA(window, WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS);
        // This changes the window's text alone; edit.text still holds "before" until the edit
        // copies it on closing.
        SetWindowTextA(window, "after");
        if (c.key)
            SendMessageA(window, WM_CHAR, c.key, 0);
        else
            SetFocus(parent);
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(edit.window(), nullptr);
        EXPECT_STREQ(edit.text, c.copied ? "after" : "before");
        // Destroying a window that has the focus also takes the focus from it. The count shows
        // that Enter is not reported a second time that way, and that Escape does not end in a
        // copy after all.
        EXPECT_EQ(notifications.size(), c.copied ? 1u : 0u);
    }
}

TEST_F(DialogControls, EditHelpersReadWriteAndClamp) {
    HWND edit = CreateWindowExA(0, "edit", "", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, parent,
                                reinterpret_cast<HMENU>(101), GetModuleHandleA(nullptr), nullptr);
    HWND list = CreateWindowExA(0, "combobox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 90, 0, 80, 80, parent,
                                reinterpret_cast<HMENU>(102), GetModuleHandleA(nullptr), nullptr);
    // The order matters: index 0 stands for positive angles and index 1 for negative ones, as the
    // checks below expect.
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("North"));
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("South"));

    setIntText(parent, 101, -42);
    char text[32] = "";
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "-42");
    SetWindowTextA(edit, "5000");
    EXPECT_EQ(readIntClamped(parent, 101, 1, 1000), 1000);
    EXPECT_EQ(lastReadError, 0);
    SetWindowTextA(edit, "12a");
    // Unreadable text gives 0 even though the minimum is 1, so a caller has to look at
    // lastReadError to tell it from a value: 2 for malformed text, 1 for empty text.
    EXPECT_EQ(readIntClamped(parent, 101, 1, 1000), 0);
    EXPECT_EQ(lastReadError, 2);
    SetWindowTextA(edit, "");
    EXPECT_EQ(readIntClamped(parent, 101, 1, 1000), 0);
    EXPECT_EQ(lastReadError, 1);

    // The sign moves into the list: -30 degrees becomes the text "30" with the second entry
    // selected.
    setAngleText(parent, -30 * kPi / 180, 101, 102);
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "30");
    EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 1);
    EXPECT_FALSE(programSetsText);
    // A decimal comma is accepted. The list still stands on the second entry, so the result is
    // negative.
    SetWindowTextA(edit, "12,5");
    EXPECT_NEAR(readAngle(parent, 101, 102, -kPi / 2, kPi / 2), -12.5 * kPi / 180, 1e-12);
    SendMessageA(list, CB_SETCURSEL, 0, 0);
    // 100 degrees exceeds the upper limit of 90 and is clamped to it.
    SetWindowTextA(edit, "100");
    EXPECT_NEAR(readAngle(parent, 101, 102, -kPi / 2, kPi / 2), kPi / 2, 1e-12);

    const int ids[] = {101, 102, 0};
    enableControls(parent, false, ids);
    EXPECT_FALSE(IsWindowEnabled(edit));
    EXPECT_FALSE(IsWindowEnabled(list));
    enableControls(parent, true, ids);
    EXPECT_TRUE(IsWindowEnabled(edit));

    const std::int64_t now = static_cast<std::int64_t>(time(nullptr));
    // Ten minutes are 600 seconds; the two spare seconds below allow for the clock ticking between
    // the two readings.
    const std::int64_t later = nowPlusMinutes(10);
    EXPECT_GE(later, now + 600);
    EXPECT_LE(later, now + 602);
}

TEST_F(DialogControls, AnEditMovesItsSliderOnlyWhileItHasTheFocus) {
    HWND edit = CreateWindowExA(0, "edit", "", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, parent,
                                reinterpret_cast<HMENU>(111), GetModuleHandleA(nullptr), nullptr);
    HWND slider = CreateWindowExA(0, TRACKBAR_CLASSA, "", WS_CHILD | WS_VISIBLE, 0, 30, 150, 20, parent,
                                  reinterpret_cast<HMENU>(112), GetModuleHandleA(nullptr), nullptr);
    // A slider position is the value minus the minimum, so -100..100 maps to 0..200. The text 150
    // is first clamped to 100, which lands on position 200.
    SendMessageA(slider, TBM_SETRANGE, TRUE, MAKELPARAM(0, 200));
    std::uint8_t setting = 7;
    SetWindowTextA(edit, "150");
    SetFocus(parent);
    editToSlider(parent, 111, 112, -100, 100, &setting);
    EXPECT_EQ(setting, 7) << "without the focus nothing happens";
    SetFocus(edit);
    editToSlider(parent, 111, 112, -100, 100, &setting);
    EXPECT_EQ(static_cast<std::int8_t>(setting), 100);
    EXPECT_EQ(SendMessageA(slider, TBM_GETPOS, 0, 0), 200);
    MSG message;
    // The message is posted, not sent, so it still waits in the queue; the equal filter bounds
    // pick out just this one.
    EXPECT_TRUE(PeekMessageA(&message, parent, 0x8002, 0x8002, PM_REMOVE)) << "the dialog stores its controls";
}

namespace {
// Confirms the colour chooser as soon as it shows, from inside its own loop.
void CALLBACK confirmColourChooser(HWND, UINT, UINT_PTR timer, DWORD) {
    // Other programs may have dialogs of this system class open too, so the search walks through
    // them until it meets a visible one of this process. If there is none yet, the timer keeps
    // running and tries again.
    for (HWND window = FindWindowA("#32770", nullptr); window;
         window = FindWindowExA(nullptr, window, "#32770", nullptr)) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process != GetCurrentProcessId() || !IsWindowVisible(window)) continue;
        KillTimer(nullptr, timer);
        // Posted rather than sent, so that the chooser handles it in its own loop after this
        // callback has returned.
        PostMessageA(window, WM_COMMAND, IDOK, 0);
        return;
    }
}
}  // namespace

TEST_F(DialogControls, AColourSwatchShowsItsColourAndAConfirmedChooserNotifies) {
    HWND swatch = CreateWindowExA(0, "static", "", WS_CHILD | WS_VISIBLE, 10, 10, 40, 20, parent,
                                  reinterpret_cast<HMENU>(120), GetModuleHandleA(nullptr), nullptr);
    COLORREF colour = RGB(30, 160, 90);
    setupColorSwatch(swatch, &colour);
    // Paints at once; otherwise the pixel would be read before any paint message had been handled.
    UpdateWindow(swatch);
    HDC dc = GetDC(swatch);
    EXPECT_EQ(GetPixel(dc, 5, 5), colour);
    ReleaseDC(swatch, dc);

    // The timer must be running before the double-click, because that SendMessageA does not return
    // until the chooser closes. The chooser's own loop dispatches the timer.
    UINT_PTR timer = SetTimer(nullptr, 0, 50, confirmColourChooser);
    SendMessageA(swatch, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    // Stops the timer in case the callback did not find a chooser to confirm.
    KillTimer(nullptr, timer);
    EXPECT_EQ(colour, RGB(30, 160, 90)) << "the preselected colour comes back";
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications[0], std::make_pair(120, LPARAM{0}));
}
