// The worker thread owns the plant: the dialog's side reads only the
// snapshot it publishes and hands it care requests. These tests drive the
// worker as the server does, natively (also under ThreadSanitizer) and
// under Wine.

#include "plant/server/plant_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "plant/engine/tests/drawable_species.h"
#include "plant/server/plant_clock.h"
#include "plant/server/plant_dialog_model.h"
#include "testing/temp_folder.h"

namespace {

bool waitUntil(const std::function<bool()>& condition, int milliseconds = 20000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The windows as the worker meets them: a view the "main thread" moves, and
// what the worker hands over.
class RecordingHost final : public PlantWorkerHost {
public:
    RecordingHost() {
        view_.screen = RenderScreen{160, 120, 12.0};
        view_.placement = PlantPlacement{1.0, 0.5, 0.5};
        view_.rect = ScreenRect{40, 30, 120, 90};
        view_.rectScreenWidth = 160;
        view_.rectScreenHeight = 120;
        view_.serial = 1;
    }
    ViewSnapshot viewSnapshot() override {
        std::lock_guard<std::mutex> hold(lock_);
        return view_;
    }
    bool drawingAllowed() override { return drawingAllowed_.load(); }
    void plantSaved() override { ++saves; }
    bool showDrawing(PlantPictures& drawing, double, std::uint64_t serial) override {
        std::lock_guard<std::mutex> hold(lock_);
        if (serial != view_.serial) return false;
        std::swap(shown_, drawing);
        ++drawings;
        return true;
    }
    // The user drags the plant: a drawing made before is out of date.
    void move(std::int32_t dx) {
        std::lock_guard<std::mutex> hold(lock_);
        view_.rect.left += dx;
        view_.rect.right += dx;
        ++view_.serial;
    }

    std::atomic<bool> drawingAllowed_{false};
    std::atomic<int> saves{0};
    std::atomic<int> drawings{0};

private:
    std::mutex lock_;
    ViewSnapshot view_{};
    PlantPictures shown_;
};

class PlantWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        plant_test::DrawableSpecies species;
        std::vector<PlantNode> nodes = {plant_test::rootNode()};
        for (int i = 0; i < 6; ++i) nodes.push_back(plant_test::leafAt(species, Vec3{0.0, i * 0.5 - 1.5, 0.0}, 0.5));
        ASSERT_TRUE(plant_test::adopt(plant, species, nodes));
        plant.fileName = folder.file("Worker.PLT");
        PlantHeader& h = plant.header();
        h.water = 0.5;
        h.fertilizer = 0.5;
        h.flags &= ~PF_ACS;
        ASSERT_EQ(savePlantFile(plant, nullptr), PLANT_SAVE_OK);
    }
    std::unique_ptr<Plant> saved() {
        auto file = std::make_unique<Plant>();
        if (loadPlantFile(*file, plant.fileName.c_str()) != PLANT_OK) return nullptr;
        return file;
    }
    bool idle() {
        return waitUntil([&] { return worker.waiting(); });
    }

    testing_support::TempFolder folder;
    Plant plant;
    RecordingHost host;
    PlantWorker worker;
};

TEST_F(PlantWorkerTest, OkAddsTheUsersCareToWhatTheWorkerLeftAndSavesIt) {
    ASSERT_TRUE(worker.start(plant, host, false, 0));
    ASSERT_TRUE(idle());
    // The dialog opens and looks at the plant as the worker published it.
    WorkingCopies working = loadWorkingCopies(worker.snapshot(), ScreenRect{0, 0, 100, 100});
    // Growth goes on while the user waters: the steps drink some.
    const std::uint32_t age = worker.snapshot().ageSteps;
    worker.wake(120, CMD_STEP);
    ASSERT_TRUE(waitUntil([&] { return worker.snapshot().ageSteps == age + 120 && worker.waiting(); }));
    const double waterLeft = worker.snapshot().water, fertilizerLeft = worker.snapshot().fertilizer;
    ASSERT_LT(waterLeft, 0.5) << "the steps consumed no water";

    working.water = 0.7;
    working.fertilizer = 0.6;
    working.temperature = 25.0;
    worker.storeCare(careRequest(working));
    // Taken at the start of a pass, which then saves and publishes.
    ASSERT_TRUE(waitUntil([&] { return !worker.pendingCare().has_value() && worker.waiting(); }));
    EXPECT_NEAR(worker.snapshot().water, waterLeft + 0.2, 1e-9);
    worker.stop();

    auto file = saved();
    ASSERT_NE(file, nullptr);
    EXPECT_NEAR(file->header().water, waterLeft + 0.2, 1e-9);
    EXPECT_NEAR(file->header().fertilizer, fertilizerLeft + 0.1, 1e-9);
    EXPECT_EQ(file->header().temperature, 25.0);
}

TEST_F(PlantWorkerTest, CareStoredAfterTheLastPassIsInTheLastSave) {
    ASSERT_TRUE(worker.start(plant, host, false, 0));
    ASSERT_TRUE(idle());
    // Paused: the pass the store asks for cannot run before the worker ends.
    worker.suspend();
    WorkingCopies working = loadWorkingCopies(worker.snapshot(), ScreenRect{0, 0, 100, 100});
    working.water = working.syncedWater + 0.25;
    worker.storeCare(careRequest(working));
    worker.stop();
    EXPECT_FALSE(worker.pendingCare().has_value());
    auto file = saved();
    ASSERT_NE(file, nullptr);
    EXPECT_NEAR(file->header().water, working.water, 1e-9);
    EXPECT_NEAR(worker.snapshot().water, working.water, 1e-9) << "the snapshot follows";
}

TEST_F(PlantWorkerTest, AfterTheWorkerHasEndedTheStoreGoesStraightIntoTheHeader) {
    ASSERT_TRUE(worker.start(plant, host, false, 0));
    ASSERT_TRUE(idle());
    worker.stop();
    WorkingCopies working = loadWorkingCopies(worker.snapshot(), ScreenRect{0, 0, 100, 100});
    working.water = 0.9;
    worker.storeCare(careRequest(working));
    EXPECT_FALSE(worker.pendingCare().has_value());
    EXPECT_EQ(plant.header().water, 0.9);
    EXPECT_EQ(worker.snapshot().water, 0.9);
}

// A long catch-up saves as it goes: a kill in the middle loses little.
TEST_F(PlantWorkerTest, ALongCatchUpSavesAsItGoesAndEveryFileLoads) {
    const std::uint32_t age = plant.header().ageSteps;
    const std::uint32_t due = 12 * kStepsPerPiece + 5;
    std::vector<std::uint32_t> ages;
    std::atomic<bool> done{false};
    // The manager's side: reads the file while the server saves it.
    std::thread reader([&] {
        while (!done.load()) {
            Plant file;
            const int result = loadPlantFile(file, plant.fileName.c_str());
            if (result != PLANT_OK) {
                ADD_FAILURE() << "a save left a file that does not load: " << result;
                return;
            }
            if (ages.empty() || ages.back() != file.header().ageSteps) ages.push_back(file.header().ageSteps);
        }
    });
    // Every piece saved: the test's plant grows faster than the product's saves.
    worker.setCatchUpSaveInterval(0);
    ASSERT_TRUE(worker.start(plant, host, false, due));
    ASSERT_TRUE(waitUntil([&] { return worker.snapshot().ageSteps == age + due && worker.waiting(); }, 60000));
    done.store(true);
    reader.join();
    worker.stop();
    EXPECT_TRUE(std::is_sorted(ages.begin(), ages.end())) << "the age on disk never goes back";
    EXPECT_EQ(saved()->header().ageSteps, age + due);
    EXPECT_GE(host.saves.load(), 12) << "the catch-up saved on its way, not only at its end";
    EXPECT_GE(ages.size(), 2u) << "the reader saw saves on the way";
}

// The dialog on the main thread and the worker on its own, doing what the
// user and the timer do at once. Under ThreadSanitizer this shows every
// place the two meet; here it also checks that the plant stays sound.
TEST_F(PlantWorkerTest, TheDialogAndTheWorkerOnTwoThreadsMeetOnlyThroughRequestsAndSnapshots) {
    host.drawingAllowed_.store(true);
    ASSERT_TRUE(worker.start(plant, host, false, 3 * kStepsPerPiece));
    WorkingCopies working = loadWorkingCopies(worker.snapshot(), ScreenRect{0, 0, 100, 100});
    for (int round = 0; round < 300; ++round) {
        // A second of the timer.
        worker.wake(1, CMD_STEP);
        // The Care page: the user holds "Water", the page follows the plant.
        working.water = addCare(working.water);
        synchronise(working, worker.snapshot());
        const PlantSnapshot shown = worker.snapshot();
        EXPECT_GE(working.water, 0.0) << "the dialog keeps its water within 0 .. 1";
        EXPECT_LE(working.water, 1.0);
        (void)plantAgeText(shown.ageSteps, shown.stepSeconds);
        (void)healthText(shown.health);
        if (round % 10 == 0) {
            // OK, and the dialog opens again with what the worker has not taken yet.
            worker.storeCare(careRequest(working));
            const PlantWorker::CareState state = worker.careState();
            working = state.pending ? loadWorkingCopies(*state.pending, ScreenRect{0, 0, 100, 100})
                                    : loadWorkingCopies(state.plant, ScreenRect{0, 0, 100, 100});
        }
        if (round % 25 == 0) {
            // The library's move and redraw, and a suspension around a drag.
            host.move(round % 50 == 0 ? 1 : -1);
            worker.wake(0, CMD_REDRAW);
            worker.suspend();
            (void)worker.waiting();
            (void)worker.renderPending();
            worker.resume();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(waitUntil([&] { return worker.waiting() && !worker.pendingCare(); }, 60000));
    worker.stop();
    EXPECT_GT(host.saves.load(), 0);
    EXPECT_GT(host.drawings.load(), 0);
    auto file = saved();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->header().ageSteps, plant.header().ageSteps);
    EXPECT_EQ(file->header().water, plant.header().water) << "the last save is the plant as it ended";
}

}  // namespace
