#pragma once
// The status sink of a Windows status dialog (the options dialog, the map
// preparation's progress dialog): the text goes to its control
// IDC_STATUS_TEXT, the progress to its bar IDC_STATUS_PROGRESS, which is
// disabled while there is no progress to show. Calls from worker threads
// become synchronous messages that the dialog's own thread carries out.

#include <windows.h>

#include "globe/clouds/status_line.h"

class DialogStatusWindow {
public:
    DialogStatusWindow() = default;
    ~DialogStatusWindow() { detach(); }
    DialogStatusWindow(const DialogStatusWindow&) = delete;
    DialogStatusWindow& operator=(const DialogStatusWindow&) = delete;

    // On WM_INITDIALOG: registers the dialog as statusWindow.
    void attach(HWND dialog);
    // On WM_DESTROY: statusWindow is none again (if it is still this dialog).
    void detach();

private:
    static void show(void* context, const char* text, std::int32_t progress);
    HWND dialog_ = nullptr;
    StatusWindow sink_{show, this};
};
