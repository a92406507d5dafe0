#include "globe/app/map_progress_dialog.h"

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "common/program_support.h"
#include "globe/app/app_state.h"
#include "globe/clouds/status_line.h"
#include "resources/orbiscape_resource.h"

namespace {

struct WatchedJob {
    explicit WatchedJob(int r) : result(r) {}
    int result;
    std::atomic<bool> sawDialog{false};
    std::string text;
    std::string status;
};

HWND findProgressDialog() {
    for (HWND window = FindWindowA("#32770", "Orbiscape"); window;
         window = FindWindowExA(nullptr, window, "#32770", "Orbiscape")) {
        if (GetDlgItem(window, IDC_STATUS_PROGRESS)) return window;
    }
    return nullptr;
}

// Waits until the dialog is on screen, reports a status and then ends.
int slowJob(void* argument) {
    auto* job = static_cast<WatchedJob*>(argument);
    for (int round = 0; round < 200; ++round) {
        if (HWND dialog = findProgressDialog(); dialog && IsWindowVisible(dialog)) {
            reportStatus("Photographic (10 km)", 40);
            // The dialog's own thread shows it when it gets to the message.
            char text[256] = "";
            for (int wait = 0; wait < 200 && std::string(text) != "Photographic (10 km)"; ++wait) {
                if (wait > 0) Sleep(10);
                GetDlgItemTextA(dialog, IDC_STATUS_TEXT, text, sizeof text);
            }
            job->status = text;
            HWND first = GetWindow(dialog, GW_CHILD);
            GetWindowTextA(GetWindow(first, GW_HWNDNEXT), text, sizeof text);
            job->text = text;
            job->sawDialog = true;
            break;
        }
        Sleep(25);
    }
    return job->result;
}

int instantJob(void* argument) {
    return static_cast<WatchedJob*>(argument)->result;
}

class ProgressDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.instance = GetModuleHandleA(nullptr);
        programSupport.boldDialogFont = createBoldDialogFont();
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
    }
    void TearDown() override {
        DeleteObject(programSupport.boldDialogFont);
        programSupport.boldDialogFont = nullptr;
    }
};

}  // namespace

TEST_F(ProgressDialogTest, ShowsTheStatusAndClosesWithTheJobsResult) {
    WatchedJob job(0);
    EXPECT_EQ(runWithProgressDialog(slowJob, &job), 0);
    EXPECT_TRUE(job.sawDialog);
    EXPECT_EQ(job.status, "Photographic (10 km)");
    EXPECT_EQ(job.text, "Extracting and preparing image data.\nThis may take a few minutes.\nPlease wait...");
    EXPECT_FALSE(hasStatusWindow()) << "the dialog unregisters itself";
}

TEST_F(ProgressDialogTest, AJobThatEndsBeforeTheDialogStillClosesIt) {
    for (int result : {0, 28, 83}) {
        WatchedJob job(result);
        EXPECT_EQ(runWithProgressDialog(instantJob, &job), result);
    }
}
