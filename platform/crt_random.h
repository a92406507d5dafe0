#pragma once
// The pseudo-random generator of the Windows C library (rand/srand), made
// portable so that both targets draw the same numbers from the same seed:
// the same tables, viewpoints and pictures on Linux and on Windows.

#include <cstdint>

namespace platform {

inline constexpr std::int32_t kCrtRandMax = 32767;

class CrtRandom {
public:
    explicit CrtRandom(std::uint32_t seed = 1) : state_(seed) {}
    void seed(std::uint32_t seed) { state_ = seed; }
    // 0..32767, bits 16 to 30 of the advanced state.
    std::int32_t next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<std::int32_t>((state_ >> 16) & 0x7FFF);
    }
    std::uint32_t state() const { return state_; }

private:
    std::uint32_t state_;
};

}  // namespace platform
