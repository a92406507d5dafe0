#pragma once
// Builds small compiled zone files (TZif version 2) for tests.

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct TzifType {
    std::int32_t offset;
    bool daylight;
};

inline void putBig(std::string& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline std::string tzifHeader(std::uint32_t timeCount, std::uint32_t typeCount, std::uint32_t charCount) {
    std::string h = "TZif2";
    h += std::string(15, '\0');
    for (std::uint32_t n : {0u, 0u, 0u, timeCount, typeCount, charCount}) putBig(h, n, 4);
    return h;
}

// An empty version 1 block, then the 64-bit data and the footer.
inline std::string buildTzif(const std::vector<std::int64_t>& times, const std::vector<std::uint8_t>& indices,
                             const std::vector<TzifType>& types, const std::string& footer) {
    std::string out = tzifHeader(0, 1, 1);
    putBig(out, 0, 4);                // the one type: offset 0,
    out += std::string("\0\0\0", 3);  // no daylight saving, name at 0, and its one character
    out += tzifHeader(static_cast<std::uint32_t>(times.size()), static_cast<std::uint32_t>(types.size()), 4);
    for (std::int64_t t : times) putBig(out, static_cast<std::uint64_t>(t), 8);
    for (std::uint8_t i : indices) out += static_cast<char>(i);
    for (const TzifType& t : types) {
        putBig(out, static_cast<std::uint32_t>(t.offset), 4);
        out += static_cast<char>(t.daylight ? 1 : 0);
        out += '\0';
    }
    out += std::string("ABC\0", 4);
    out += "\n" + footer + "\n";
    return out;
}

}  // namespace testing_support
