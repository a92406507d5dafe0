#pragma once
// The two ways the growth simulation draws from the program's generator. The
// order of draws is behaviour: the same seed and plant give the same plant.

#include "platform/crt_random.h"

// Two draws: x = r1 / 32767^2 + r2 / 32767, true when x < p. p <= 0 never
// succeeds, p > 1 + 1/32767 always does.
inline bool chance(platform::CrtRandom& random, double p) {
    double r1 = random.next();
    double r2 = random.next();
    double x = r1 / (32767.0 * 32767.0) + r2 / 32767.0;
    return x < p;
}

// One draw; both bounds can be reached.
inline double uniform(platform::CrtRandom& random, double a, double b) {
    double r = random.next();
    return a + r / 32767.0 * (b - a);
}
