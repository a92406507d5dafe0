/*
 * Walks the child windows of a dialog and registers those whose control id has a string in the
 * string table with one tooltip window. The tooltip window has to be created first; with a null
 * handle the registration does nothing.
 */
#include "common/control_tooltips.h"

#include <commctrl.h>

namespace {

struct TooltipContext {
    HWND tooltips;
    HINSTANCE instance;
};

// Returns TRUE on every path, because FALSE would end the enumeration and leave the remaining
// controls without tips.
BOOL CALLBACK addTooltip(HWND control, LPARAM parameter) {
    const auto* context = reinterpret_cast<const TooltipContext*>(parameter);
    const int id = GetDlgCtrlID(control);
    // Id 0 and negative ids (IDC_STATIC) name no string.
    if (id <= 0) return TRUE;
    char tip[64] = "";
    if (LoadStringA(context->instance, static_cast<UINT>(id), tip, sizeof tip) <= 0) return TRUE;
    // Without the fields of common controls 6, which this program does not
    // ask for: 44 bytes in 32-bit programs.
    TOOLINFOA tool{};
    tool.cbSize = TTTOOLINFOA_V2_SIZE;
    // TTF_IDISHWND makes uId a window handle rather than a number, so the tool covers the whole
    // control without a rectangle.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = GetParent(control);
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = tip;
    SendMessageA(context->tooltips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    return TRUE;
}

}  // namespace

HWND createTooltipWindow(HWND owner) {
    return CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, GetModuleHandleA(nullptr), nullptr);
}

void addControlTooltips(HWND dialog, HWND tooltips, HINSTANCE instance) {
    if (!tooltips) return;
    TooltipContext context{tooltips, instance};
    // The enumeration finishes before this call returns, so the callback can use a context that
    // lives on the stack.
    EnumChildWindows(dialog, addTooltip, reinterpret_cast<LPARAM>(&context));
}
