#pragma once
// The growth simulation: fixed steps of stepSeconds that move the calendar,
// draw water and fertilizer from the pot, let each node's moisture and
// nutrient drift, decline and kill it, and let nodes develop and sprout.

#include <cstdint>

#include "plant/engine/plant_file.h"

// Day of the year 0 .. 364 of a calendar time in local time; in leap years
// 29 February shares 58 with 28 February. -1 when the time cannot be broken down.
std::int32_t plantDayOfYear(std::int32_t calendarTime);

void simulateSteps(Plant& plant, std::uint32_t steps);
// One step of node a >= 1; the index of the next node to process.
std::uint32_t growNode(Plant& plant, std::uint32_t a);
// False when the plant has kMaxPlantNodes nodes or no memory could be had
// for the new node (nothing changes then).
bool appendChild(Plant& plant, std::uint32_t parent, std::uint32_t ruleIndex);
void removeNode(Plant& plant, std::uint32_t a);
// Mean health of the living tissue, 0 .. 1, or -1 when there is none.
double plantHealth(const Plant& plant);

// The childBudget conversion: truncation as the x86 instruction does it, with
// NaN and out-of-range values giving the "integer indefinite" 0x80000000.
std::int32_t truncateToInt32(double value);
