#pragma once
// The worker thread: it waits until woken, then simulates the steps that are
// due, saves the plant file, publishes what the windows show and draws the
// plant. It owns the plant while it runs: other threads hand it care
// requests and read the snapshot it publishes, never the header or the
// nodes. The command and the due steps are single words, accessed
// atomically; the windows are reached through a small host, so that the
// worker builds and is tested without them.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "plant/engine/plant_file.h"
#include "plant/engine/plant_render.h"
#include "plant/server/plant_care.h"
#include "plant/server/server_geometry.h"
#include "platform/thread.h"

enum WorkerCommand : int { CMD_STEP = 0, CMD_REDRAW = 1, CMD_QUIT = 2 };

// A long catch-up saves the plant after this many pieces, or sooner when
// this much time has passed, so that a kill or a power cut during it loses
// little of what was grown.
inline constexpr std::uint32_t kCatchUpSavePieces = 8;
inline constexpr std::int64_t kCatchUpSaveMilliseconds = 1000;

// What the worker needs of the windows. Called on the worker thread.
class PlantWorkerHost {
public:
    virtual ~PlantWorkerHost() = default;
    // Where the plant stands and the screen it is drawn for, in one step.
    virtual ViewSnapshot viewSnapshot() = 0;
    virtual bool drawingAllowed() = 0;
    // A save is done and a new snapshot published: an open dialog shows it.
    virtual void plantSaved() = 0;
    // A finished drawing made from the view snapshot with this serial, at
    // the scale it was limited to. False when refused (the plant was moved
    // meanwhile); when shown, `drawing` holds the old pictures.
    virtual bool showDrawing(PlantPictures& drawing, double scale, std::uint64_t serial) = 0;
};

class PlantWorker {
public:
    PlantWorker() = default;
    ~PlantWorker();
    PlantWorker(const PlantWorker&) = delete;
    PlantWorker& operator=(const PlantWorker&) = delete;

    // Starts the thread at idle or normal priority with the steps already
    // due; its first pass runs at once. The plant is the worker's from here
    // until stop(). False when the thread cannot be started.
    bool start(Plant& plant, PlantWorkerHost& host, bool idlePriority, std::uint32_t dueSteps);
    // Before start: how often a long catch-up saves (kCatchUpSaveMilliseconds).
    void setCatchUpSaveInterval(std::int64_t milliseconds) { catchUpSaveMilliseconds_ = milliseconds; }

    // Adds steps, sets the command, marks a drawing as owed and wakes the worker.
    void wake(std::uint32_t steps, WorkerCommand command);
    bool waiting() const { return waiting_.load(); }
    bool renderPending() const { return renderPending_.load(); }
    // The worker pauses before its next pass until resumed. A pause, not a
    // suspended thread: one stopped while it holds a lock (the pictures',
    // the heap's) would stop the whole process.
    void suspend();
    void resume();

    // The plant as of the worker's last save (or its start).
    PlantSnapshot snapshot() const;
    // The plant dialog's OK. The worker stores it at the start of its next
    // pass (which this asks for), or at its end; what it consumed since the
    // request's synchronisation comes off the user's additions.
    void storeCare(const CareRequest& care);
    // What storeCare gave that the worker has not stored yet.
    std::optional<CareRequest> pendingCare() const;
    // The snapshot and the pending request in one step: a request is either
    // still pending or already in the snapshot, never in neither.
    struct CareState {
        PlantSnapshot plant;
        std::optional<CareRequest> pending;
    };
    CareState careState() const;

    // Ends the thread (it saves the plant a last time); the plant is the
    // caller's again.
    void stop();

private:
    static void threadEntry(void* worker);
    void loop();
    bool waitForWork();
    WorkerCommand takeCommand();
    void applyCare();
    void simulateDue();
    void saveAndPublish();
    void draw();
    void publish();

    Plant* plant_ = nullptr;
    PlantWorkerHost* host_ = nullptr;
    std::atomic<int> command_{CMD_STEP};
    std::atomic<std::uint32_t> pendingSteps_{0};
    std::atomic<bool> renderPending_{true};
    std::atomic<bool> waiting_{false};
    // Guards what follows it.
    mutable std::mutex lock_;
    std::condition_variable woken_;
    // Set by wake() and cleared when a pass begins, as a manual-reset event
    // created signalled.
    bool signalled_ = true;
    bool suspended_ = false;
    std::optional<CareRequest> care_;
    std::uint64_t careSerial_ = 0;
    std::uint64_t appliedCareSerial_ = 0;
    PlantSnapshot snapshot_;
    double health_ = -1.0;  // the worker's own
    std::int64_t catchUpSaveMilliseconds_ = kCatchUpSaveMilliseconds;
    platform::Thread thread_;
};
