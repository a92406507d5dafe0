/*
 * Runs a job on a worker thread while a modal dialog on the calling thread shows its status. The
 * two threads meet in one ProgressJob on the caller's stack: the worker stores the result and
 * posts a message, and the dialog ends with that result. Either side may be ready first, and the
 * order of their writes and reads covers both cases. Map preparation goes through here either as
 * one job or package by package.
 */
#include "globe/app/map_progress_dialog.h"

#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <string>

#include "common/program_support.h"
#include "globe/app/app_state.h"
#include "globe/clouds/status_line.h"
#include "globe/clouds/status_window_win32.h"
#include "globe/render/map_preparation.h"
#include "platform/thread.h"
#include "resources/orbiscape_resource.h"

namespace {

constexpr UINT MSG_JOB_FINISHED = WM_APP + 1;
// No job may return this value: a dialog that starts after such a job would go on waiting for it.
constexpr int kStillRunning = -1;

struct ProgressJob {
    int (*job)(void*);
    void* argument;
    std::atomic<int> result{kStillRunning};
    std::atomic<HWND> dialog{nullptr};
    DialogStatusWindow status;
};

void runJob(void* raw) {
    auto* state = static_cast<ProgressJob*>(raw);
    // The result is stored before the dialog is looked up, while WM_INITDIALOG publishes the
    // dialog before it reads the result. Whichever thread comes second therefore sees the other's
    // write, and at least one of them posts the message.
    state->result = state->job(state->argument);
    // The dialog may not exist yet; then it finds the result when it starts.
    if (HWND dialog = state->dialog.load()) PostMessageA(dialog, MSG_JOB_FINISHED, 0, 0);
}

INT_PTR CALLBACK progressDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG has stored the pointer; a dialog can receive messages such as
    // WM_SETFONT before that, hence the checks below.
    auto* state = reinterpret_cast<ProgressJob*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG: {
            state = reinterpret_cast<ProgressJob*>(lParam);
            SetWindowLongPtrA(dialog, DWLP_USER, lParam);
            SendDlgItemMessageA(dialog, IDC_STATUS_TEXT, WM_SETFONT,
                                reinterpret_cast<WPARAM>(programSupport.boldDialogFont), FALSE);
            SendDlgItemMessageA(dialog, IDC_STATUS_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
            state->status.attach(dialog, IDC_STATUS_TEXT, IDC_STATUS_PROGRESS);
            state->dialog = dialog;
            if (state->result.load() != kStillRunning) PostMessageA(dialog, MSG_JOB_FINISHED, 0, 0);
            return TRUE;
        }
        case MSG_STATUS_CHANGED:
            if (state) state->status.refresh();
            return TRUE;
        case MSG_JOB_FINISHED:
            EndDialog(dialog, state->result.load());
            return TRUE;
        case WM_COMMAND:
            // Neither Escape nor Enter may end the dialog before the job does.
            return LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK;
        case WM_DESTROY:
            if (state) {
                state->status.detach();
                state->dialog = nullptr;
            }
            return FALSE;
    }
    return FALSE;
}

struct ExtractionArgument {
    const RenderContext& context;
    std::string name;
};

int extractJob(void* argument) {
    auto* extraction = static_cast<ExtractionArgument*>(argument);
    return extractPackage(extraction->context, extraction->name.c_str());
}

}  // namespace

int runWithProgressDialog(int (*job)(void*), void* argument) {
    ProgressJob state;
    state.job = job;
    state.argument = argument;
    platform::Thread thread;
    if (!thread.start(runJob, &state, platform::ThreadPriority::Normal)) return PREPARE_NO_THREAD;
    INT_PTR shown = DialogBoxParamA(app.instance, MAKEINTRESOURCEA(IDD_MAP_PROGRESS), app.mainDialog,
                                    progressDialogProc, reinterpret_cast<LPARAM>(&state));
    // The worker uses the ProgressJob on this stack, so it must have ended before the function
    // returns, even when the dialog could not be created.
    thread.join();
    // Without its dialog the job's own result still counts.
    return shown == -1 ? state.result.load() : static_cast<int>(shown);
}

namespace {
int prepareAllJob(void* argument) {
    return prepareMapsOnTwoThreads(*static_cast<const RenderContext*>(argument));
}
}  // namespace

int prepareMapsWithProgressDialog(const RenderContext& context) {
    // With nothing to unpack, the maps are prepared on this thread; the runner is passed along for
    // any package that is extracted after all.
    if (!packagesNeedUnpacking(context)) return prepareMaps(context, extractWithProgressDialog, nullptr);
    return runWithProgressDialog(prepareAllJob, const_cast<RenderContext*>(&context));
}

int extractWithProgressDialog(const RenderContext& context, const char* name, void*) {
    // The argument can live on this stack because the call below returns only after the worker has
    // been joined.
    ExtractionArgument argument{context, name};
    return runWithProgressDialog(extractJob, &argument);
}
