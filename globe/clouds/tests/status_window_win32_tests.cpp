#include "globe/clouds/status_window_win32.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <atomic>
#include <string>

#include "platform/thread.h"

namespace {

constexpr int kTextControl = 1120;
constexpr int kProgressControl = 1079;

// The thread that last set the text control's text.
std::atomic<DWORD> textSetBy{0};
WNDPROC staticProc = nullptr;
LRESULT CALLBACK watchedTextProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETTEXT) textSetBy = GetCurrentThreadId();
    return CallWindowProcA(staticProc, window, message, wParam, lParam);
}

// A status dialog's procedure, reduced to what the status line needs of it.
LRESULT CALLBACK statusDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == MSG_STATUS_CHANGED) {
        reinterpret_cast<DialogStatusWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA))->refresh();
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A window with the two status controls, as the status dialogs have them.
struct StatusDialog {
    HWND dialog = nullptr, text = nullptr, bar = nullptr;
    DialogStatusWindow status;
    StatusDialog() {
        INITCOMMONCONTROLSEX init = {sizeof init, ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&init);
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = statusDialogProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "OrbiscapeStatusTest";
        RegisterClassA(&windowClass);
        dialog = CreateWindowExA(0, "OrbiscapeStatusTest", "", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr,
                                 windowClass.hInstance, nullptr);
        SetWindowLongPtrA(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&status));
        text = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 200, 20, dialog,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTextControl)), nullptr, nullptr);
        bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD, 0, 30, 200, 20, dialog,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kProgressControl)), nullptr, nullptr);
        staticProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(text, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(watchedTextProc)));
    }
    ~StatusDialog() {
        status.detach();
        DestroyWindow(dialog);
    }
    std::string shownText() const {
        char buffer[300] = "";
        GetWindowTextA(text, buffer, sizeof buffer);
        return buffer;
    }
    int position() const { return static_cast<int>(SendMessageA(bar, PBM_GETPOS, 0, 0)); }
    // Handles what waits for this thread; the number of status messages among it.
    int pump() const {
        int statusMessages = 0;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            statusMessages += msg.message == MSG_STATUS_CHANGED;
            DispatchMessageA(&msg);
        }
        return statusMessages;
    }
};

TEST(DialogStatusWindow, ControlsFollowTheStatusLine) {
    reportStatus("Transforming cloud data", 10);
    StatusDialog d;
    ASSERT_TRUE(d.dialog && d.text && d.bar);
    d.status.attach(d.dialog, kTextControl, kProgressControl);
    EXPECT_TRUE(hasStatusWindow());
    EXPECT_EQ(d.shownText(), "Transforming cloud data") << "attaching shows the status at once";
    EXPECT_EQ(d.position(), 10);

    reportStatus("Downloading cloud data", 40);
    d.pump();
    EXPECT_EQ(d.shownText(), "Downloading cloud data");
    EXPECT_TRUE(IsWindowEnabled(d.bar));
    EXPECT_EQ(d.position(), 40);

    reportStatus(nullptr, 75);  // progress alone keeps the text
    d.pump();
    EXPECT_EQ(d.shownText(), "Downloading cloud data");
    EXPECT_EQ(d.position(), 75);

    reportStatus("Transformation complete", -1);
    d.pump();
    EXPECT_EQ(d.shownText(), "Transformation complete");
    EXPECT_FALSE(IsWindowEnabled(d.bar));

    d.status.detach();
    EXPECT_FALSE(hasStatusWindow());
    reportStatus("Idle", 0);  // nothing shown any more
    EXPECT_EQ(d.pump(), 0);
    EXPECT_EQ(d.shownText(), "Transformation complete");
}

TEST(DialogStatusWindow, AWorkerThreadsReportsReachTheControlsThroughTheDialogsThread) {
    StatusDialog d;
    d.status.attach(d.dialog, kTextControl, kProgressControl);
    reportStatus("Waiting", 0);
    d.pump();
    ASSERT_EQ(d.shownText(), "Waiting");

    textSetBy = 0;
    platform::Thread worker;
    ASSERT_TRUE(worker.start(
        [](void*) {
            for (int i = 0; i <= 30; ++i) reportStatus(i == 30 ? "Generating cloud map (10 km)" : nullptr, i);
        },
        nullptr, platform::ThreadPriority::Normal));
    // The worker never waits for this thread: joining before any message is
    // handled cannot hang, and the controls are as they were.
    worker.join();
    EXPECT_EQ(textSetBy.load(), 0u);
    EXPECT_EQ(d.shownText(), "Waiting");
    EXPECT_EQ(d.position(), 0);

    // Thirty-one reports, one message: a worker cannot flood the queue.
    EXPECT_EQ(d.pump(), 1);
    EXPECT_EQ(d.shownText(), "Generating cloud map (10 km)");
    EXPECT_EQ(d.position(), 30);
    EXPECT_EQ(textSetBy.load(), GetCurrentThreadId()) << "only the dialog's thread sets the controls";
}

}  // namespace
