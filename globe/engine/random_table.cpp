/*
 * Refills the shared table from scratch and shuffles it in place by swaps alone, so each multiple
 * of 1/4095 stays present exactly once; the cursor is left where it stands.
 */
#include "globe/engine/random_table.h"

#include <utility>

#include "platform/crt_random.h"

double randomTable[kRandomTableSize];
std::atomic<std::int32_t> randomCursor{0};

void buildRandomTable(int swaps) {
    constexpr double kStep = 1.0 / 4095;
    for (int i = 0; i < kRandomTableSize; ++i) randomTable[i] = i * kStep;
    if (swaps < 0) swaps = kRandomTableSize;
    platform::CrtRandom rand;  // never seeded: the C library's default state
    constexpr double kScale = 1.0 / platform::kCrtRandMax;
    for (int n = 0; n < swaps; ++n) {
        // Separate statements keep the order of the two draws fixed.
        int a = rand.next();
        int b = rand.next();
        int i = static_cast<int>(a * kScale * 4095);
        int j = static_cast<int>(b * kScale * 4095);
        std::swap(randomTable[i], randomTable[j]);
    }
}
