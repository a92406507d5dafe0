#pragma once
// A web link in a dialog: replaces a static text control by a "CHyperlinkWnd"
// window that shows the text underlined in blue under a pointing hand, takes
// the keyboard focus (with a focus rectangle) and opens its URL through the
// shell on a click or the space bar, but only while it has the focus.

#include <windows.h>

#include "common/win32_handles.h"

inline constexpr char kHyperlinkClassName[] = "CHyperlinkWnd";

class HyperlinkControl {
public:
    // Registers the window class for `instance` (once per process).
    explicit HyperlinkControl(HINSTANCE instance);
    ~HyperlinkControl() { detach(); }
    HyperlinkControl(const HyperlinkControl&) = delete;
    HyperlinkControl& operator=(const HyperlinkControl&) = delete;

    // Replaces the static control `controlId` of `dialog` by the link, centred
    // on the control's area and just wide enough for its text. A link window of
    // an earlier attach goes first. False when the link window cannot be made;
    // the static control is gone by then.
    bool attach(HWND dialog, int controlId, const char* url);
    // Destroys the link window and its font; nothing happens without one.
    void detach();

    HWND window() const { return window_; }

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void paint();
    void open();

    int controlId_ = 0;
    HWND window_ = nullptr;
    HWND parent_ = nullptr;
    char text_[260] = "";
    char url_[260] = "";
    ScopedGdiObject<HFONT> font_;
    RECT drawRect_{};
    HINSTANCE instance_;
};
