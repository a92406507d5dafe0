#pragma once
// ENSURE(condition): a state the code rules out. Expected failures (bad
// files, missing maps) return result codes instead; an ENSURE that fails means
// a bug, so it stops the program where the fault is rather than letting it
// corrupt data further on. It stays on in every build the tests run.

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void ensureFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: ENSURE failed: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

#define ENSURE(condition) ((condition) ? static_cast<void>(0) : ensureFailed(#condition, __FILE__, __LINE__))
