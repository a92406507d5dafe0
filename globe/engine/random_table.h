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
double drawRandom();
