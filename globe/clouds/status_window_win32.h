#pragma once
// The status line in a Windows status dialog (the options dialog, the map
// preparation's progress dialog): the text in one of its controls, the
// progress in a progress bar that is disabled while there is no progress to
// show. A report on a worker thread only posts the dialog MSG_STATUS_CHANGED
// (once until the dialog has caught up); the dialog's procedure answers it
// with refresh(), so that only the dialog's own thread sets the controls.

#include <windows.h>

#include <atomic>

#include "globe/clouds/status_line.h"

// Private message of the status dialogs; far above the messages the
// programs number from WM_APP themselves.
inline constexpr UINT MSG_STATUS_CHANGED = WM_APP + 0x40;

class DialogStatusWindow {
public:
    DialogStatusWindow() = default;
    ~DialogStatusWindow() { detach(); }
    DialogStatusWindow(const DialogStatusWindow&) = delete;
    DialogStatusWindow& operator=(const DialogStatusWindow&) = delete;

    // On WM_INITDIALOG: shows the status line in the dialog's controls and
    // registers the dialog as the status window.
    void attach(HWND dialog, int textControl, int progressControl);
    // On WM_DESTROY: no status window any more (if it is still this dialog).
    void detach();
    // On MSG_STATUS_CHANGED, on the dialog's thread: the controls from the
    // status line.
    void refresh();

private:
    static void show(void* context, const char* text, std::int32_t progress);
    HWND dialog_ = nullptr;
    int textControl_ = 0;
    int progressControl_ = 0;
    std::atomic<bool> posted_{false};
    StatusWindow sink_{show, this};
};
