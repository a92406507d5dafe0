#include "globe/clouds/status_window_win32.h"

#include <commctrl.h>

#include <string>

void DialogStatusWindow::attach(HWND dialog, int textControl, int progressControl) {
    dialog_ = dialog;
    textControl_ = textControl;
    progressControl_ = progressControl;
    // Registered first, so that no report between the two goes unseen.
    setStatusWindow(&sink_);
    refresh();
}

void DialogStatusWindow::detach() {
    // After this no reporting thread reads dialog_ any more.
    clearStatusWindow(&sink_);
    dialog_ = nullptr;
}

void DialogStatusWindow::refresh() {
    posted_.store(false);
    if (!dialog_) return;
    std::string text = latestStatusText();
    std::int32_t progress = latestStatusProgress();
    SetDlgItemTextA(dialog_, textControl_, text.c_str());
    HWND bar = GetDlgItem(dialog_, progressControl_);
    EnableWindow(bar, progress >= 0 ? TRUE : FALSE);
    SendMessageA(bar, PBM_SETPOS, static_cast<WPARAM>(progress >= 0 ? progress : 0), 0);
}

// On the reporting thread: nothing but a posted message, and none while one
// is still on its way.
void DialogStatusWindow::show(void* context, const char*, std::int32_t) {
    auto* self = static_cast<DialogStatusWindow*>(context);
    if (self->posted_.exchange(true)) return;
    if (!PostMessageA(self->dialog_, MSG_STATUS_CHANGED, 0, 0)) self->posted_.store(false);
}
