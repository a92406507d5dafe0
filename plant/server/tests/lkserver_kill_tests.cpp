// Real LKServer.exe copies ended with TerminateProcess (no chance to clean
// up) at many moments while they catch up on thousands of steps, save on the
// way and are read by the manager's side: after every kill the plant file
// loads, and its age never goes back beyond the last save that completed.

#include <random>

#include "plant/server/tests/lkserver_test_support.h"

namespace {

// Hours of being off, as after an orderly shutdown with "Grow while computer
// is off": the server catches up on this many steps when it starts.
constexpr std::uint32_t kCatchUpSteps = 100000;
constexpr int kRounds = 16;
// The kills fall anywhere from the start (loading, the first pass) to well
// into the catch-up and its saves.
constexpr int kLatestKillMilliseconds = 5000;

void armCatchUp(PlantHeader& h) {
    // Cared for by the Automatic Care System, the plant lives and grows.
    h.flags |= PF_CLEAN_SHUTDOWN | PF_GROW_WHILE_OFF | PF_WELCOMED | PF_ACS;
    h.lastStepTime = static_cast<std::int32_t>(platform::currentTime() - std::int64_t{kCatchUpSteps} * h.stepSeconds);
}

void kill(RunningProgram& server) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, server.processId());
    ASSERT_NE(process, nullptr);
    TerminateProcess(process, 9);
    CloseHandle(process);
    ASSERT_TRUE(server.waitForExit(20000));
}

TEST_F(LKServerProcess, AKillAtAnyMomentLeavesAPlantThatLoadsAndNeverGrowsYounger) {
    const std::string path = plantFile("GERANIUM.PLT", "GERANIUM.PLT");
    const unsigned seed = static_cast<unsigned>(GetTickCount());
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> killAfter(0, kLatestKillMilliseconds);
    int savesSeen = 0, killsAfterASave = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        editPlant(path, armCatchUp);
        std::uint32_t lastCompleted = readPlant(path)->header().ageSteps;
        const std::uint32_t ageAtStart = lastCompleted;
        RunningProgram& server = start(path);
        const ULONGLONG killAt = GetTickCount64() + static_cast<ULONGLONG>(killAfter(random));
        // The manager's side reads the file meanwhile: every read meets a
        // complete save, and each is at least as old as the one before.
        while (GetTickCount64() < killAt) {
            auto seen = readPlant(path);
            ASSERT_NE(seen, nullptr) << "a read met a file that does not load";
            const std::uint32_t age = seen->header().ageSteps;
            ASSERT_GE(age, lastCompleted) << "the file grew younger while the server ran";
            if (age > lastCompleted) ++savesSeen;
            lastCompleted = age;
            pumpFor(static_cast<DWORD>(random() % 40));
        }
        kill(server);
        auto plant = readPlant(path);
        ASSERT_NE(plant, nullptr) << "the kill left a plant file that does not load";
        const std::uint32_t age = plant->header().ageSteps;
        EXPECT_GE(age, lastCompleted) << "the age went back beyond the last completed save";
        EXPECT_LE(age, ageAtStart + kCatchUpSteps + 10);
        if (age > ageAtStart) ++killsAfterASave;
    }
    // The kills fell both before and after saves of the catch-up.
    EXPECT_GT(savesSeen, 0);
    EXPECT_GT(killsAfterASave, 0);
    EXPECT_LT(killsAfterASave, kRounds) << "no kill fell before the first save";
    // A plant killed that often still starts, grows and ends in order.
    editPlant(path, [](PlantHeader& h) { h.flags |= PF_WELCOMED; });
    RunningProgram& last = start(path);
    HWND window = waitForPlant(last);
    ASSERT_NE(window, nullptr);
    close(window, last);
    auto ended = readPlant(path);
    ASSERT_NE(ended, nullptr);
    EXPECT_TRUE(ended->header().flags & PF_CLEAN_SHUTDOWN);
}

}  // namespace
