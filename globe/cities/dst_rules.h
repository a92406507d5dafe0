#pragma once
// Daylight-saving rules of six characters KWDDMM: K the kind ("O" on DD.MM,
// "F" first weekday W on or after DD.MM, "L" last weekday W of month MM, a
// digit n the n-th weekday W on or after DD.MM), W 0 = Sunday .. 6, DD day,
// MM month. The change happens at 00:00 of that date in the computer's zone.

#include <cstdint>

// February's length for "L" rules, decided once per run (at start-up, before
// any label is drawn) from the year of `now` in the computer's zone; 28
// until then.
void decideFebruaryLength(std::int64_t now);
int decidedFebruaryLength();

// A rule the functions below can evaluate: six characters of the form above.
bool isValidDstRule(const char* rule);

// This year's change (the year of now, taken as UTC); -1 for an invalid rule.
std::int64_t dstTransitionAt(const char* rule, std::int64_t now);
// Daylight saving in force at now. An invalid rule means none.
bool isDstActiveAt(const char* startRule, const char* endRule, std::int64_t now);
