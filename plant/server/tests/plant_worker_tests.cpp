// The worker thread and the plant dialog's OK: the worker owns the header
// while it runs, so what the user stored reaches the header and the file
// through the worker, against what it has consumed meanwhile.

#include "plant/server/plant_worker.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file.h"
#include "testing/program_runner.h"
#include "testing/temp_folder.h"

namespace {

using testing_support::waitUntil;

class PlantWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::uint8_t> file;
        ASSERT_TRUE(platform::readWholeFile(
            testing_support::windowsPathOf(std::string(SHIPPED_PLANT_DIR) + "/ROVUZ10E.PLT").c_str(), 1 << 24, &file));
        ASSERT_EQ(loadPlantMemory(plant, file.data(), file.size()), PLANT_OK);
        plant.fileName = folder.file("ROVUZ10E.PLT");
        plant.header().water = 0.5;
        plant.header().fertilizer = 0.5;
        plant.header().flags &= ~PF_ACS;
    }
    // The saved file's water and fertilizer.
    std::pair<double, double> savedCare() {
        Plant saved;
        EXPECT_EQ(loadPlantFile(saved, plant.fileName.c_str()), PLANT_OK);
        return {saved.header().water, saved.header().fertilizer};
    }
    bool idle() {
        return waitUntil([&] { return worker.waiting(); }, 20000);
    }
    // Event names may not hold a backslash; one name per test and process.
    static std::string eventName() {
        static int made = 0;
        return "PlantWorkerTest " + std::to_string(GetCurrentProcessId()) + " " + std::to_string(++made);
    }

    testing_support::TempFolder folder;
    Plant plant;
    PlantView view;
    PlantWorker worker;
};

TEST_F(PlantWorkerTest, OkAddsTheUsersCareToWhatTheWorkerLeftAndSavesIt) {
    // The dialog opens and looks at the plant as it is now.
    WorkingCopies working = loadWorkingCopies(plant.header(), ScreenRect{0, 0, 100, 100});
    ASSERT_TRUE(worker.start(plant, view, eventName(), false, 0));
    ASSERT_TRUE(idle());
    // Growth goes on while the user waters: an hour of steps drinks some.
    const std::uint32_t age = plant.header().ageSteps;
    worker.wake(120, CMD_STEP);
    // The age moves during the pass, and the worker waits again after its save.
    ASSERT_TRUE(waitUntil([&] { return plant.header().ageSteps == age + 120 && worker.waiting(); }, 20000));
    const auto [waterLeft, fertilizerLeft] = savedCare();
    ASSERT_LT(waterLeft, 0.5) << "the steps consumed no water";

    working.water = 0.7;
    working.fertilizer = 0.6;
    working.temperature = 25.0;
    worker.storeCare(working);
    // Taken at the start of a pass, which then saves before it waits again.
    ASSERT_TRUE(waitUntil([&] { return !worker.pendingCare().has_value() && worker.waiting(); }, 20000));
    worker.stop();

    Plant saved;
    ASSERT_EQ(loadPlantFile(saved, plant.fileName.c_str()), PLANT_OK);
    EXPECT_NEAR(saved.header().water, waterLeft + 0.2, 1e-9);
    EXPECT_NEAR(saved.header().fertilizer, fertilizerLeft + 0.1, 1e-9);
    EXPECT_EQ(saved.header().temperature, 25.0);
}

TEST_F(PlantWorkerTest, CareStoredAfterTheLastPassIsInTheLastSave) {
    ASSERT_TRUE(worker.start(plant, view, eventName(), false, 0));
    ASSERT_TRUE(idle());
    // Paused: the pass the store asks for cannot run before the worker ends.
    worker.suspend();
    WorkingCopies working = loadWorkingCopies(plant.header(), ScreenRect{0, 0, 100, 100});
    working.water = working.syncedWater + 0.25;
    worker.storeCare(working);
    worker.stop();
    EXPECT_FALSE(worker.pendingCare().has_value());
    EXPECT_NEAR(savedCare().first, working.water, 1e-9);
}

TEST_F(PlantWorkerTest, AfterTheWorkerHasEndedTheStoreGoesStraightIntoTheHeader) {
    ASSERT_TRUE(worker.start(plant, view, eventName(), false, 0));
    ASSERT_TRUE(idle());
    worker.stop();
    WorkingCopies working = loadWorkingCopies(plant.header(), ScreenRect{0, 0, 100, 100});
    working.water = 0.9;
    worker.storeCare(working);
    EXPECT_FALSE(worker.pendingCare().has_value());
    EXPECT_EQ(plant.header().water, 0.9);
}

}  // namespace
