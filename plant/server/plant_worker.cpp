#include "plant/server/plant_worker.h"

#include "plant/engine/simulation.h"
#include "plant/server/plant_clock.h"

namespace {

// Shutdown asks again this often until the worker has ended.
constexpr DWORD kStopPollMilliseconds = 50;

}  // namespace

PlantWorker::~PlantWorker() {
    stop();
}

bool PlantWorker::start(Plant& plant, PlantView& view, const std::string& eventName, bool idlePriority,
                        std::uint32_t dueSteps) {
    plant_ = &plant;
    view_ = &view;
    pendingSteps_.store(dueSteps);
    SetLastError(ERROR_SUCCESS);
    event_.reset(CreateEventA(nullptr, TRUE, TRUE, eventName.c_str()));
    if (!event_ || GetLastError() == ERROR_ALREADY_EXISTS) {
        event_.reset();
        return false;
    }
    resumeEvent_.reset(CreateEventA(nullptr, TRUE, TRUE, nullptr));
    if (!resumeEvent_) return false;
    thread_.reset(CreateThread(nullptr, 0, threadEntry, this, CREATE_SUSPENDED, nullptr));
    if (!thread_) return false;
    SetThreadPriority(thread_.get(), idlePriority ? THREAD_PRIORITY_IDLE : THREAD_PRIORITY_NORMAL);
    ResumeThread(thread_.get());
    return true;
}

void PlantWorker::wake(std::uint32_t steps, WorkerCommand command) {
    pendingSteps_ += steps;
    // An ending worker stays ending.
    int current = command_.load();
    while (current != CMD_QUIT && !command_.compare_exchange_weak(current, command)) {
    }
    renderPending_.store(true);
    if (event_) SetEvent(event_.get());
}

void PlantWorker::suspend() {
    suspended_.store(true);
    if (resumeEvent_) ResetEvent(resumeEvent_.get());
}

void PlantWorker::resume() {
    suspended_.store(false);
    if (resumeEvent_) SetEvent(resumeEvent_.get());
}

void PlantWorker::storeCare(const WorkingCopies& working) {
    {
        std::lock_guard<std::mutex> lock(careMutex_);
        care_ = working;
    }
    // Without a running worker the header is the main thread's.
    if (!thread_) {
        applyCare();
        return;
    }
    wake(0, CMD_STEP);
}

std::optional<WorkingCopies> PlantWorker::pendingCare() {
    std::lock_guard<std::mutex> lock(careMutex_);
    return care_;
}

void PlantWorker::applyCare() {
    std::optional<WorkingCopies> care;
    {
        std::lock_guard<std::mutex> lock(careMutex_);
        care.swap(care_);
    }
    if (!care || !plant_) return;
    synchronise(*care, plant_->header());
    storeWorkingCopies(*care, plant_->header());
}

void PlantWorker::stop() {
    if (thread_) {
        SetThreadPriority(thread_.get(), THREAD_PRIORITY_NORMAL);
        for (;;) {
            resume();
            command_.store(CMD_QUIT);
            if (event_) SetEvent(event_.get());
            DWORD code = 0;
            // A failed query counts as ended.
            if (!GetExitCodeThread(thread_.get(), &code) || code != STILL_ACTIVE) break;
            WaitForSingleObject(thread_.get(), kStopPollMilliseconds);
        }
        thread_.reset();
    }
    // Values stored after the last pass; the header is the caller's now.
    applyCare();
    event_.reset();
    resumeEvent_.reset();
}

DWORD WINAPI PlantWorker::threadEntry(void* worker) {
    return static_cast<PlantWorker*>(worker)->loop();
}

// The command of this pass; what the main thread asks from now on is the
// next pass's. An ending worker stays ending.
WorkerCommand PlantWorker::takeCommand() {
    int command = command_.load();
    while (command != CMD_QUIT && !command_.compare_exchange_weak(command, CMD_STEP)) {
    }
    return static_cast<WorkerCommand>(command);
}

DWORD PlantWorker::loop() {
    for (;;) {
        if (command_.load() == CMD_QUIT) break;
        waiting_.store(true);
        const DWORD woken = WaitForSingleObject(event_.get(), INFINITE);
        waiting_.store(false);
        // The plant stops living until restarted.
        if (woken != WAIT_OBJECT_0) return 1;
        while (suspended_.load() && command_.load() != CMD_QUIT) WaitForSingleObject(resumeEvent_.get(), INFINITE);
        // Wakes from here on are the next pass's: none is lost between the
        // check of the command and the reset.
        ResetEvent(event_.get());
        if (takeCommand() == CMD_QUIT) break;
        applyCare();
        simulateDue();
        health_.store(plantHealth(*plant_));
        save(view_->snapshot());
        if (HWND dialog = dialog_.load()) PostMessageA(dialog, MSG_PLANT_UPDATE, 0, 0);
        if (view_->drawingAllowed()) draw();
    }
    applyCare();
    save(view_->snapshot());
    return 0;
}

void PlantWorker::simulateDue() {
    const std::uint32_t due = pendingSteps_.load();
    auto ending = [](void* worker) { return static_cast<PlantWorker*>(worker)->command_.load() == CMD_QUIT; };
    // Steps added meanwhile stay due.
    pendingSteps_ -= simulateInPieces(*plant_, due, ending, this);
}

// The worker owns the header while it runs; the main thread's moves and
// resizes reach it through the view.
void PlantWorker::applyPlacement(const ViewSnapshot& snapshot) {
    PlantHeader& h = plant_->header();
    h.plantScale = snapshot.placement.scale;
    h.anchorX = snapshot.placement.anchorX;
    h.anchorY = snapshot.placement.anchorY;
}

void PlantWorker::save(const ViewSnapshot& snapshot) {
    applyPlacement(snapshot);
    const PlantScreenPlacement placement{snapshot.rect.left,   snapshot.rect.top,        snapshot.rect.right,
                                         snapshot.rect.bottom, snapshot.rectScreenWidth, snapshot.rectScreenHeight};
    // A failed save changes nothing; the next pass saves again.
    savePlantFile(*plant_, &placement);
}

void PlantWorker::draw() {
    const ViewSnapshot snapshot = view_->snapshot();
    applyPlacement(snapshot);
    PlantPictures drawing;
    // A newer request (a redraw, the end) makes this drawing useless.
    auto newer = [](void* worker) { return static_cast<PlantWorker*>(worker)->command_.load() != CMD_STEP; };
    const int result = renderPlant(*plant_, snapshot.screen, drawing, newer, this);
    if (result == RENDER_NOTHING_TO_DRAW) {
        // Nothing of the plant is left to see: an empty picture replaces the
        // banner, and the rectangle stays where the plant was.
        drawing.rect = snapshot.rect;
        if (!drawing.picture.create(snapshot.rect.width(), snapshot.rect.height()) ||
            !drawing.mask.create(snapshot.rect.width(), snapshot.rect.height()))
            return;
    } else if (result != RENDER_DONE) {
        return;
    }
    ScreenRect repaint{};
    if (!view_->showDrawing(drawing, plant_->header().plantScale, snapshot.serial, &repaint)) return;
    renderPending_.store(false);
    const RECT area = toRECT(repaint);
    Scenehook_Update(&area);
    // drawing now holds the old pictures; they go here, outside the view's lock.
}
