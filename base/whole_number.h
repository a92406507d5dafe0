#pragma once
// Whole numbers as the dialogs' edit fields take them.

// A whole number as the edits take it. error: 0 valid, 1 empty, 2 not a
// whole number (the result is then 0); a valid number is clamped to
// minimum..maximum, and a range whose upper bound lies below its lower bound
// is the lower bound alone.
int parseIntClamped(const char* text, int minimum, int maximum, int* error);
