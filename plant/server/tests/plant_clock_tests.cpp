/*
 * Checks how a plant's clock is settled when its server starts, and how the steps then due are
 * simulated. The table test gives startPlantClock bare headers and compares the step count it
 * returns with the last step time and the flags it leaves in the header. The tests on a shipped
 * plant load the same bytes into separate Plant objects, so that a run in pieces can be held
 * against an uninterrupted one. They are built only where SHIPPED_PLANT_DIR is defined, and fail
 * at once if the plant cannot be read.
 */
#include "plant/server/plant_clock.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "plant/engine/simulation.h"
#include "platform/file.h"

namespace {

constexpr std::int64_t kNow = 1700000000;
constexpr std::uint32_t kHour = 3600;
// Catching up needs both flags: the cases below with just one of them expect 0 steps.
constexpr std::uint32_t kCatchUp = PF_CLEAN_SHUTDOWN | PF_GROW_WHILE_OFF;

std::unique_ptr<PlantHeader> header(std::uint32_t flags, std::int64_t lastStepTime, std::uint32_t stepSeconds) {
    auto h = std::make_unique<PlantHeader>();
    std::memset(h.get(), 0, sizeof *h);
    h->flags = flags;
    h->lastStepTime = static_cast<std::int32_t>(lastStepTime);
    h->stepSeconds = stepSeconds;
    return h;
}

}  // namespace

TEST(PlantClock, TheTimeOffCountsOnlyAfterAnOrderlyShutdownOfAPlantThatGrowsWhileOff) {
    struct Case {
        const char* what;
        std::uint32_t flags;
        std::int64_t lastStepTime;
        std::uint32_t stepSeconds;
        std::uint32_t due;
        // The time stays put while the due steps fit: 37800 s off is 10 steps of 3600 s, and the
        // remaining 1800 s still count from the old time. Without catch-up it becomes now. Above
        // the limit it moves to kMaxCatchUpSteps steps before now, so the time given up is not
        // owed later.
        std::int64_t lastStepTimeAfter;
    } cases[] = {
        {"ten and a half hours off", kCatchUp, kNow - 10 * kHour - 1800, kHour, 10, kNow - 10 * kHour - 1800},
        {"exactly ten hours", kCatchUp, kNow - 10 * kHour, kHour, 10, kNow - 10 * kHour},
        {"less than a step", kCatchUp, kNow - kHour + 1, kHour, 0, kNow - kHour + 1},
        {"a crash: no orderly shutdown", PF_GROW_WHILE_OFF, kNow - 10 * kHour, kHour, 0, kNow},
        {"not growing while off", PF_CLEAN_SHUTDOWN, kNow - 10 * kHour, kHour, 0, kNow},
        {"neither", 0, kNow - 10 * kHour, kHour, 0, kNow},
        {"a last step in the future", kCatchUp, kNow + 500, kHour, 0, kNow + 500},
        {"a step of 0 seconds (the loader refuses it)", kCatchUp, kNow - 10, 0, 0, kNow - 10},
        {"more than the catch-up holds", kCatchUp, kNow - 2000000, 1, kMaxCatchUpSteps, kNow - kMaxCatchUpSteps},
        {"the oldest time a file can hold", kCatchUp, INT32_MIN, 60, kMaxCatchUpSteps,
         kNow - std::int64_t{kMaxCatchUpSteps} * 60},
    };
    for (const Case& c : cases) {
        // The extra bits are set in each case to show that startPlantClock leaves flags alone that
        // are not its business.
        auto h = header(c.flags | PF_ACS | PF_WELCOMED | 0x100, c.lastStepTime, c.stepSeconds);
        EXPECT_EQ(startPlantClock(*h, kNow), c.due) << c.what;
        EXPECT_EQ(h->lastStepTime, c.lastStepTimeAfter) << c.what;
        EXPECT_EQ(h->flags, (c.flags & ~PF_CLEAN_SHUTDOWN) | PF_ACS | PF_WELCOMED | 0x100)
            << c.what << ": only PF_CLEAN_SHUTDOWN is cleared";
    }
}

#ifdef SHIPPED_PLANT_DIR
namespace {

std::vector<std::uint8_t> shippedPlant(const char* name) {
    std::vector<std::uint8_t> bytes;
    platform::readWholeFile((std::string(SHIPPED_PLANT_DIR) + "/" + name).c_str(), 1 << 24, &bytes);
    return bytes;
}

}  // namespace

TEST(PlantClock, CatchingUpInPiecesMakesTheSamePlantAsOneCall) {
    const std::vector<std::uint8_t> file = shippedPlant("ROVUZ10E.PLT");
    ASSERT_FALSE(file.empty()) << "the native build makes the shipped plants";
    // More than two pieces, so the run has to carry its state across piece boundaries.
    const std::uint32_t steps = 2 * kStepsPerPiece + 100;
    Plant whole, pieces;
    ASSERT_EQ(loadPlantMemory(whole, file.data(), file.size()), PLANT_OK);
    ASSERT_EQ(loadPlantMemory(pieces, file.data(), file.size()), PLANT_OK);
    // Equal seeds are a precondition: with different random numbers the saved bytes and the final
    // generator states could not be expected to match.
    whole.random.seed(12345);
    pieces.random.seed(12345);
    simulateSteps(whole, steps);
    EXPECT_EQ(simulateInPieces(pieces, steps, nullptr, nullptr), steps);
    EXPECT_GT(whole.header().nodeCount, 3u) << "the plant grew";
    EXPECT_EQ(savePlantMemory(whole), savePlantMemory(pieces));
    EXPECT_EQ(whole.random.state(), pieces.random.state());
}

TEST(PlantClock, AnEndingServerStopsCatchingUpBetweenPieces) {
    const std::vector<std::uint8_t> file = shippedPlant("ROVUZ10E.PLT");
    ASSERT_FALSE(file.empty());
    Plant plant;
    ASSERT_EQ(loadPlantMemory(plant, file.data(), file.size()), PLANT_OK);
    const std::uint32_t age = plant.header().ageSteps;
    int asked = 0;
    auto stopAtOnce = [](void* count) {
        ++*static_cast<int*>(count);
        return true;
    };
    // Ten pieces are due, but the callback's true after the first ends the run, and the return
    // value counts the steps really made.
    EXPECT_EQ(simulateInPieces(plant, 10 * kStepsPerPiece, stopAtOnce, &asked), kStepsPerPiece);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(plant.header().ageSteps, age + kStepsPerPiece);

    // Nothing due still brings the frames up to date.
    Plant fresh;
    ASSERT_EQ(loadPlantMemory(fresh, file.data(), file.size()), PLANT_OK);
    EXPECT_FALSE(fresh.framesComputed);
    EXPECT_EQ(simulateInPieces(fresh, 0, stopAtOnce, &asked), 0u);
    EXPECT_TRUE(fresh.framesComputed);
    EXPECT_EQ(fresh.header().ageSteps, age);
}
#endif
