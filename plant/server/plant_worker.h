#pragma once
// The worker thread: it waits for its event, then simulates the steps that
// are due, saves the plant file, tells an open plant dialog and draws the
// plant. The main thread wakes it with a command; the command, the due steps
// and the flags between the two are single words, accessed atomically.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "common/win32_handles.h"
#include "plant/engine/plant_file.h"
#include "plant/server/plant_dialog_model.h"
#include "plant/server/plant_view.h"

enum WorkerCommand : int { CMD_STEP = 0, CMD_REDRAW = 1, CMD_QUIT = 2 };

// To the main window, and from the worker to the plant dialog.
inline constexpr UINT MSG_PLANT_UPDATE = WM_USER + 1;

class PlantWorker {
public:
    PlantWorker() = default;
    ~PlantWorker();
    PlantWorker(const PlantWorker&) = delete;
    PlantWorker& operator=(const PlantWorker&) = delete;

    // Creates the event (manual reset, created signalled, so the first pass
    // runs at once) and the thread at idle or normal priority, with the steps
    // already due. False when either cannot be made, and when the event
    // exists already: another server keeps this plant.
    bool start(Plant& plant, PlantView& view, const std::string& eventName, bool idlePriority, std::uint32_t dueSteps);

    // Main thread: adds steps, sets the command, marks a drawing as owed and
    // signals the event.
    void wake(std::uint32_t steps, WorkerCommand command);
    bool waiting() const { return waiting_.load(); }
    bool renderPending() const { return renderPending_.load(); }
    // The worker pauses before its next pass until resumed. A pause, not
    // SuspendThread: a thread stopped while it holds a lock (the pictures',
    // the heap's) would stop the whole process.
    void suspend();
    void resume();
    // The plant's health after the last pass; negative before the first.
    // The dialog shows it, so that it never reads the nodes the worker changes.
    double health() const { return health_.load(); }
    // The dialog the worker notifies after each save, or null.
    void setDialog(HWND dialog) { dialog_.store(dialog); }
    // Main thread: the plant dialog's values on OK. The worker owns the
    // header while it runs, so it stores them itself, in a pass it is woken
    // for (or at its end), and what it consumed since the dialog last looked
    // is taken off the user's additions rather than lost under them.
    void storeCare(const WorkingCopies& working);
    // What storeCare gave that the worker has not stored yet.
    std::optional<WorkingCopies> pendingCare();
    // Ends the thread (it saves the plant a last time) and closes the event.
    void stop();

private:
    static DWORD WINAPI threadEntry(void* worker);
    DWORD loop();
    WorkerCommand takeCommand();
    void simulateDue();
    void save(const ViewSnapshot& snapshot);
    void draw();
    void applyPlacement(const ViewSnapshot& snapshot);
    void applyCare();

    Plant* plant_ = nullptr;
    PlantView* view_ = nullptr;
    std::atomic<int> command_{CMD_STEP};
    std::atomic<std::uint32_t> pendingSteps_{0};
    std::atomic<bool> renderPending_{true};
    std::atomic<bool> waiting_{false};
    std::atomic<bool> suspended_{false};
    std::atomic<HWND> dialog_{nullptr};
    std::atomic<double> health_{-1.0};
    std::mutex careMutex_;
    std::optional<WorkingCopies> care_;
    ScopedHandle event_;
    ScopedHandle resumeEvent_;
    ScopedHandle thread_;
};
