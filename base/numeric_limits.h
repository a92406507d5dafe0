#pragma once
// Where numbers from files, records and geometry meet fixed-width integers.

#include <cstdint>

// Float-to-integer conversions truncate toward zero. Values a damaged or
// hostile record can push out of range saturate well inside 32 bits instead
// (so that the sum of two results cannot overflow); a non-number becomes 0.
inline constexpr double kSaturationLimit = 1 << 30;
inline std::int32_t truncateSaturated(double value) {
    if (value >= kSaturationLimit) return static_cast<std::int32_t>(kSaturationLimit);
    if (value <= -kSaturationLimit) return -static_cast<std::int32_t>(kSaturationLimit);
    if (!(value == value)) return 0;
    return static_cast<std::int32_t>(value);
}

// truncateSaturated(value) & 0xFF in one comparison, for pixel loops: the
// saturated values (+-2^30) and the 0 of a non-number all end in a zero byte.
inline int truncatedLowByte(double value) {
    return (value < kSaturationLimit && value > -kSaturationLimit) ? static_cast<std::int32_t>(value) & 0xFF : 0;
}

// Files are addressed with 32-bit signed positions, as the stored formats
// and the buffered file do: a file, or a part of one, must end at or before
// this byte.
inline constexpr std::int64_t kLargestFilePosition = INT32_MAX;
inline bool fitsFilePositions(std::int64_t start, std::int64_t length) {
    return start >= 0 && length >= 0 && length <= kLargestFilePosition - start;
}
