#pragma once
// The shared table of 4096 shuffled values i/4095 and its wrapping cursor,
// drawn from by the star field, the random screen layout and the cloud map
// generator. Nobody locks it: concurrent readers only change which values
// each gets, so the cursor is a relaxed atomic word.

#include <atomic>
#include <cstdint>

inline constexpr int kRandomTableSize = 4096;

extern double randomTable[kRandomTableSize];
extern std::atomic<std::int32_t> randomCursor;

// Fills the table with i/4095 and swaps `swaps` pairs picked with the C
// library's generator from its default seed (4096 swaps when negative), so
// that the table is the same at every start and on every target.
void buildRandomTable(int swaps);

// Takes the entry at the cursor and advances the cursor, wrapping at 4096.
// Inline: the cloud map generator draws once per particle of every pixel.
inline double drawRandom() {
    std::int32_t at = randomCursor.load(std::memory_order_relaxed);
    // A racing reader may have left the cursor anywhere; keep the index in range.
    at = ((at % kRandomTableSize) + kRandomTableSize) % kRandomTableSize;
    randomCursor.store((at + 1) % kRandomTableSize, std::memory_order_relaxed);
    return randomTable[at];
}
