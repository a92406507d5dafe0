/*
 * Turns static controls into colour swatches and moves whole numbers between edit fields and
 * variables. A swatch keeps a pointer to the caller's COLORREF in its window data; painting reads
 * through it and the colour chooser writes through it, so the caller's variable changes at once,
 * before the parent is told. The custom colours and the last read error are globals shared by all
 * dialogs.
 */
#include "common/dialog_fields.h"

#include <commdlg.h>

#include <cstdio>

#include "base/whole_number.h"

COLORREF customColours[16] = {};
int lastReadError = 0;

namespace {

// Replaces the static control's own procedure and does not call it, so the control's text or
// picture is no longer drawn.
LRESULT CALLBACK colorSwatchProc(HWND swatch, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* colour = reinterpret_cast<COLORREF*>(GetWindowLongPtrA(swatch, GWLP_USERDATA));
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(swatch, &paint);
            RECT client;
            GetClientRect(swatch, &client);
            if (colour) {
                HBRUSH brush = CreateSolidBrush(*colour);
                FillRect(dc, &client, brush);
                DeleteObject(brush);
            } else {
                FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
            }
            EndPaint(swatch, &paint);
            return 0;
        }
        case WM_LBUTTONDBLCLK:
            if (colour) {
                CHOOSECOLORA choose{};
                choose.lStructSize = sizeof choose;
                choose.hwndOwner = swatch;
                choose.rgbResult = *colour;
                choose.lpCustColors = customColours;
                choose.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR;
                if (ChooseColorA(&choose)) {
                    *colour = choose.rgbResult;
                    InvalidateRect(swatch, nullptr, TRUE);
                    // The new colour is already stored when the parent gets this message. The
                    // notification code in the high word is 0.
                    SendMessageA(GetParent(swatch), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(swatch), 0), 0);
                }
            }
            return 0;
    }
    return DefWindowProcA(swatch, message, wParam, lParam);
}

}  // namespace

void setupColorSwatch(HWND swatch, COLORREF* colour) {
    // Double-clicks reach a static control only with SS_NOTIFY.
    SetWindowLongPtrA(swatch, GWL_STYLE, GetWindowLongPtrA(swatch, GWL_STYLE) | SS_NOTIFY);
    // The pointer goes in before the procedure that reads it. Since just the address is kept, the
    // variable must live as long as the swatch.
    SetWindowLongPtrA(swatch, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(colour));
    SetWindowLongPtrA(swatch, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(colorSwatchProc));
    InvalidateRect(swatch, nullptr, TRUE);
}

void setIntText(HWND dialog, int id, int value) {
    // The longest int text, "-2147483648", takes 11 characters and a terminating zero.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    SetDlgItemTextA(dialog, id, text);
}

int readIntClamped(HWND dialog, int id, int minimum, int maximum) {
    char text[32] = "";
    // At most 31 characters are read; an empty or missing field leaves the text empty.
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return parseIntClamped(text, minimum, maximum, &lastReadError);
}
