#include "globe/clouds/status_window_win32.h"

#include <commctrl.h>

void DialogStatusWindow::attach(HWND dialog) {
    dialog_ = dialog;
    statusWindow.store(&sink_);
}

void DialogStatusWindow::detach() {
    const StatusWindow* expected = &sink_;
    statusWindow.compare_exchange_strong(expected, nullptr);
    dialog_ = nullptr;
}

void DialogStatusWindow::show(void* context, const char* text, std::int32_t progress) {
    HWND dialog = static_cast<DialogStatusWindow*>(context)->dialog_;
    if (!dialog) return;
    SetDlgItemTextA(dialog, IDC_STATUS_TEXT, text);
    HWND bar = GetDlgItem(dialog, IDC_STATUS_PROGRESS);
    EnableWindow(bar, progress >= 0 ? TRUE : FALSE);
    SendMessageA(bar, PBM_SETPOS, static_cast<WPARAM>(progress), 0);
}
