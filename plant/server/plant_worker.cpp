#include "plant/server/plant_worker.h"

#include <algorithm>

#include "plant/engine/simulation.h"
#include "plant/server/plant_clock.h"
#include "platform/clock.h"

PlantWorker::~PlantWorker() {
    stop();
}

bool PlantWorker::start(Plant& plant, PlantWorkerHost& host, bool idlePriority, std::uint32_t dueSteps) {
    plant_ = &plant;
    host_ = &host;
    pendingSteps_.store(dueSteps);
    publish();
    return thread_.start(threadEntry, this,
                         idlePriority ? platform::ThreadPriority::Idle : platform::ThreadPriority::Normal);
}

void PlantWorker::wake(std::uint32_t steps, WorkerCommand command) {
    pendingSteps_ += steps;
    // An ending worker stays ending.
    int current = command_.load();
    while (current != CMD_QUIT && !command_.compare_exchange_weak(current, command)) {
    }
    renderPending_.store(true);
    {
        std::lock_guard<std::mutex> hold(lock_);
        signalled_ = true;
    }
    woken_.notify_all();
}

void PlantWorker::suspend() {
    std::lock_guard<std::mutex> hold(lock_);
    suspended_ = true;
}

void PlantWorker::resume() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        suspended_ = false;
    }
    woken_.notify_all();
}

PlantSnapshot PlantWorker::snapshot() const {
    std::lock_guard<std::mutex> hold(lock_);
    return snapshot_;
}

void PlantWorker::storeCare(const CareRequest& care) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        care_ = care;
        care_->serial = ++careSerial_;
    }
    // Without a running worker the plant is the caller's.
    if (!thread_.started()) {
        applyCare();
        return;
    }
    wake(0, CMD_STEP);
}

PlantWorker::CareState PlantWorker::careState() const {
    std::lock_guard<std::mutex> hold(lock_);
    return CareState{snapshot_, care_};
}

std::optional<CareRequest> PlantWorker::pendingCare() const {
    std::lock_guard<std::mutex> hold(lock_);
    return care_;
}

void PlantWorker::stop() {
    if (thread_.started()) {
        // The last pass and save run at full speed.
        thread_.setPriority(platform::ThreadPriority::Normal);
        command_.store(CMD_QUIT);
        {
            std::lock_guard<std::mutex> hold(lock_);
            suspended_ = false;
            signalled_ = true;
        }
        woken_.notify_all();
        thread_.join();
    }
    if (!plant_) return;
    // Requests made after the last pass; the plant is the caller's now.
    applyCare();
}

void PlantWorker::threadEntry(void* worker) {
    static_cast<PlantWorker*>(worker)->loop();
}

// The command of this pass; what is asked from now on is the next pass's.
// An ending worker stays ending.
WorkerCommand PlantWorker::takeCommand() {
    int command = command_.load();
    while (command != CMD_QUIT && !command_.compare_exchange_weak(command, CMD_STEP)) {
    }
    return static_cast<WorkerCommand>(command);
}

// Waits until woken and not paused, then takes the wake: wakes from here on
// are the next pass's, so none is lost between the check and the reset.
bool PlantWorker::waitForWork() {
    waiting_.store(true);
    {
        std::unique_lock<std::mutex> hold(lock_);
        woken_.wait(hold, [&] { return (signalled_ && !suspended_) || command_.load() == CMD_QUIT; });
        signalled_ = false;
    }
    waiting_.store(false);
    return takeCommand() != CMD_QUIT;
}

void PlantWorker::loop() {
    while (command_.load() != CMD_QUIT && waitForWork()) {
        applyCare();
        simulateDue();
        saveAndPublish();
        if (host_->drawingAllowed()) draw();
    }
    applyCare();
    saveAndPublish();
}

// The request goes into the plant and the snapshot in one step, so that a
// dialog opening meanwhile finds it in one or the other.
void PlantWorker::applyCare() {
    std::lock_guard<std::mutex> hold(lock_);
    if (!care_) return;
    applyCareRequest(*care_, plant_->header());
    appliedCareSerial_ = care_->serial;
    care_.reset();
    snapshot_ = takePlantSnapshot(plant_->header(), health_, appliedCareSerial_);
}

void PlantWorker::simulateDue() {
    std::uint32_t due = pendingSteps_.load();
    // No step due still brings the frames up to date.
    if (due == 0) {
        simulateInPieces(*plant_, 0, nullptr, nullptr);
        return;
    }
    std::int64_t lastSave = platform::monotonicMilliseconds();
    std::uint32_t piecesSinceSave = 0;
    while (due > 0) {
        const std::uint32_t piece = std::min(due, kStepsPerPiece);
        simulateInPieces(*plant_, piece, nullptr, nullptr);
        // Steps added meanwhile stay due.
        pendingSteps_ -= piece;
        due -= piece;
        if (due == 0 || command_.load() == CMD_QUIT) break;
        const std::int64_t now = platform::monotonicMilliseconds();
        if (++piecesSinceSave >= kCatchUpSavePieces || now - lastSave >= catchUpSaveMilliseconds_) {
            saveAndPublish();
            lastSave = now;
            piecesSinceSave = 0;
        }
    }
}

void PlantWorker::publish() {
    std::lock_guard<std::mutex> hold(lock_);
    snapshot_ = takePlantSnapshot(plant_->header(), health_, appliedCareSerial_);
}

void PlantWorker::saveAndPublish() {
    const ViewSnapshot view = host_->viewSnapshot();
    PlantHeader& h = plant_->header();
    // The main thread's moves and resizes reach the header here.
    h.plantScale = view.placement.scale;
    h.anchorX = view.placement.anchorX;
    h.anchorY = view.placement.anchorY;
    const PlantScreenPlacement placement{view.rect.left,   view.rect.top,        view.rect.right,
                                         view.rect.bottom, view.rectScreenWidth, view.rectScreenHeight};
    // A failed save changes nothing on disk: the last complete save stays,
    // and the next pass saves again.
    savePlantFile(*plant_, &placement);
    health_ = plantHealth(*plant_);
    publish();
    host_->plantSaved();
}

void PlantWorker::draw() {
    const ViewSnapshot view = host_->viewSnapshot();
    PlantHeader& h = plant_->header();
    h.plantScale = view.placement.scale;
    h.anchorX = view.placement.anchorX;
    h.anchorY = view.placement.anchorY;
    PlantPictures drawing;
    // A newer request (a redraw, the end) makes this drawing useless.
    auto newer = [](void* worker) { return static_cast<PlantWorker*>(worker)->command_.load() != CMD_STEP; };
    const int result = renderPlant(*plant_, view.screen, drawing, newer, this);
    if (result == RENDER_NOTHING_TO_DRAW) {
        // Nothing of the plant is left to see: an empty picture replaces the
        // banner, and the rectangle stays where the plant was.
        drawing.rect = view.rect;
        if (!drawing.picture.create(view.rect.width(), view.rect.height()) ||
            !drawing.mask.create(view.rect.width(), view.rect.height()))
            return;
    } else if (result != RENDER_DONE) {
        return;
    }
    if (host_->showDrawing(drawing, h.plantScale, view.serial)) renderPending_.store(false);
    // drawing now holds the old pictures; they go here, outside the view's lock.
}
