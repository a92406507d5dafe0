#include "globe/clouds/status_window_win32.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <atomic>
#include <string>

#include "platform/thread.h"

namespace {

// A window with the two status controls, as the status dialogs have them.
struct StatusDialog {
    HWND dialog = nullptr, text = nullptr, bar = nullptr;
    StatusDialog() {
        INITCOMMONCONTROLSEX init = {sizeof init, ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&init);
        dialog = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr, nullptr, nullptr);
        text = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 200, 20, dialog,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_STATUS_TEXT)), nullptr, nullptr);
        bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD, 0, 30, 200, 20, dialog,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_STATUS_PROGRESS)), nullptr, nullptr);
    }
    ~StatusDialog() { DestroyWindow(dialog); }
    std::string shownText() const {
        char buffer[300] = "";
        GetWindowTextA(text, buffer, sizeof buffer);
        return buffer;
    }
    int position() const { return static_cast<int>(SendMessageA(bar, PBM_GETPOS, 0, 0)); }
};

TEST(DialogStatusWindow, ControlsFollowTheStatusLine) {
    StatusDialog d;
    ASSERT_TRUE(d.dialog && d.text && d.bar);
    DialogStatusWindow sink;
    sink.attach(d.dialog);
    ASSERT_NE(statusWindow.load(), nullptr);

    reportStatus("Downloading cloud data", 40);
    EXPECT_EQ(d.shownText(), "Downloading cloud data");
    EXPECT_TRUE(IsWindowEnabled(d.bar));
    EXPECT_EQ(d.position(), 40);

    reportStatus(nullptr, 75);  // progress alone keeps the text
    EXPECT_EQ(d.shownText(), "Downloading cloud data");
    EXPECT_EQ(d.position(), 75);

    reportStatus("Transformation complete", -1);
    EXPECT_EQ(d.shownText(), "Transformation complete");
    EXPECT_FALSE(IsWindowEnabled(d.bar));

    sink.detach();
    EXPECT_EQ(statusWindow.load(), nullptr);
    reportStatus("Idle", 0);  // nothing shown any more
    EXPECT_EQ(d.shownText(), "Transformation complete");
}

TEST(DialogStatusWindow, WorkerThreadReportsReachTheDialogThread) {
    StatusDialog d;
    DialogStatusWindow sink;
    sink.attach(d.dialog);
    platform::Thread worker;
    static std::atomic<bool> done;
    done = false;
    ASSERT_TRUE(worker.start(
        [](void*) {
            reportStatus("Generating cloud map (10 km)", 30);
            done = true;
        },
        nullptr, platform::ThreadPriority::Normal));
    // The worker's calls wait until this thread handles them: pump until the
    // worker is through (joining at once would deadlock).
    for (int round = 0; round < 500 && !done; ++round) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        Sleep(10);
    }
    worker.join();
    EXPECT_EQ(d.shownText(), "Generating cloud map (10 km)");
    EXPECT_EQ(d.position(), 30);
}

}  // namespace
