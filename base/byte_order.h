#pragma once
// Little-endian fields of stored records and file headers, read and written
// byte by byte so that alignment and the host's byte order never matter.

#include <cstddef>
#include <cstdint>
#include <cstring>

inline std::uint16_t loadLe16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}
inline std::uint32_t loadLe32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24;
}
inline std::int32_t loadLeInt32(const std::uint8_t* at) {
    return static_cast<std::int32_t>(loadLe32(at));
}

inline void storeLe16(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}
inline void storeLe32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Reads fields from bytes of untrusted length: a read past the end yields
// zeros and marks the reader failed, so a parser checks once at the end.
class ByteReader {
public:
    ByteReader(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    bool has(std::size_t offset, std::size_t length) const { return offset <= size_ && length <= size_ - offset; }
    std::uint16_t le16(std::size_t offset) { return has(offset, 2) ? loadLe16(bytes_ + offset) : fail16(); }
    std::uint32_t le32(std::size_t offset) { return has(offset, 4) ? loadLe32(bytes_ + offset) : fail32(); }
    std::int32_t leInt32(std::size_t offset) { return static_cast<std::int32_t>(le32(offset)); }
    std::uint8_t byte(std::size_t offset) {
        if (has(offset, 1)) return bytes_[offset];
        failed_ = true;
        return 0;
    }
    // A whole plain record (a struct whose layout is the stored one).
    template <typename Record>
    bool record(std::size_t offset, Record& out) {
        if (!has(offset, sizeof(Record))) return failed_ = true, false;
        std::memcpy(&out, bytes_ + offset, sizeof(Record));
        return true;
    }

    std::size_t size() const { return size_; }
    bool ok() const { return !failed_; }

private:
    std::uint16_t fail16() { return failed_ = true, 0; }
    std::uint32_t fail32() { return failed_ = true, 0; }

    const std::uint8_t* bytes_;
    std::size_t size_;
    bool failed_ = false;
};
