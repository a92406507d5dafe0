#pragma once
// The plant's clock when its server starts: whether the time the computer was
// off counts, and how many steps are due for it.

#include <cstdint>

#include "plant/engine/plant_file.h"

// A plant catches up on at most this many steps at start-up. Its clock comes
// from the file: a lastStepTime decades back with one-second steps would keep
// the worker simulating for days before the plant is drawn or can be closed.
inline constexpr std::uint32_t kMaxCatchUpSteps = 100000;

// Applies the start-up rules to the header and returns the steps due. The
// time off counts only after an orderly shutdown (PF_CLEAN_SHUTDOWN) of a
// plant that grows while the computer is off (PF_GROW_WHILE_OFF); otherwise
// the clock restarts at now. PF_CLEAN_SHUTDOWN is cleared, so that a crash
// leaves it clear. A lastStepTime in the future is due nothing. More than
// kMaxCatchUpSteps due: the oldest time is skipped, lastStepTime moving up so
// that exactly that many steps end at now.
std::uint32_t startPlantClock(PlantHeader& header, std::int64_t now);

// Catching up runs in pieces of this many steps, so that a server asked to
// end need not wait for the whole catch-up.
inline constexpr std::uint32_t kStepsPerPiece = 256;

// simulateSteps(steps) in pieces, asking `stop` before each piece after the
// first; returns the steps done. The pieces make the same plant as one call.
std::uint32_t simulateInPieces(Plant& plant, std::uint32_t steps, bool (*stop)(void* context), void* context);
