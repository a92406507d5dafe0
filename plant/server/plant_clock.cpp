#include "plant/server/plant_clock.h"

#include <algorithm>

#include "plant/engine/simulation.h"

std::uint32_t startPlantClock(PlantHeader& header, std::int64_t now) {
    // The file keeps 32-bit times; past 2038 they wrap as the simulation's do.
    const auto now32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(now));
    const std::uint32_t catchUp = PF_CLEAN_SHUTDOWN | PF_GROW_WHILE_OFF;
    if ((header.flags & catchUp) != catchUp) header.lastStepTime = now32;
    header.flags &= ~PF_CLEAN_SHUTDOWN;
    const std::int64_t behind = std::int64_t{now32} - header.lastStepTime;
    // The loader refuses a step of 0 seconds; nothing is due for one anyway.
    if (behind <= 0 || header.stepSeconds == 0) return 0;
    const std::uint64_t due = static_cast<std::uint64_t>(behind) / header.stepSeconds;
    if (due <= kMaxCatchUpSteps) return static_cast<std::uint32_t>(due);
    // behind > kMaxCatchUpSteps x stepSeconds, so this stays above lastStepTime.
    header.lastStepTime = static_cast<std::int32_t>(now32 - std::int64_t{kMaxCatchUpSteps} * header.stepSeconds);
    return kMaxCatchUpSteps;
}

std::uint32_t simulateInPieces(Plant& plant, std::uint32_t steps, bool (*stop)(void* context), void* context) {
    // No step due still brings the frames up to date.
    if (steps == 0) {
        simulateSteps(plant, 0);
        return 0;
    }
    std::uint32_t done = 0;
    while (done < steps) {
        if (done > 0 && stop && stop(context)) break;
        const std::uint32_t piece = std::min(steps - done, kStepsPerPiece);
        simulateSteps(plant, piece);
        done += piece;
    }
    return done;
}
