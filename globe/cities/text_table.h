#pragma once
// The line-oriented text tables of the city database: ";"-separated fields,
// "#" comments, lines of at most 259 characters. A table is loaded whole into
// memory and walked line by line into a caller's 260-byte line buffer.

#include <cstddef>
#include <cstdint>

inline constexpr int kLineCapacity = 260;
inline constexpr std::uint32_t kFieldMissing = 0xFFFFFFFFu;

struct TextTable {
    TextTable() = default;
    ~TextTable();
    TextTable(const TextTable&) = delete;
    TextTable& operator=(const TextTable&) = delete;

    char* data = nullptr;
    std::size_t size = 0;
    std::size_t cursor = 0;
};

// Reads the first file and, when secondPath is given, the scrambled second
// file after "\r\n", then the first line into line. 0 with a line ready; 1 a
// file cannot be opened or no memory; 2/3 reading the first/second file
// failed; -1 no data; 2 the first line is too long.
int loadTextTable(TextTable& table, const char* firstPath, const char* secondPath, char* line);

// The next non-empty line into line with every ";" made a terminating zero
// (the rest of the buffer zeroed). 0; -1 at the end; 2 a line of 260
// characters or more, which ends the table.
int nextRecordLine(TextTable& table, char* line);

// Field k of a prepared line. A field exists only when it and all before it
// are non-empty; comment lines have none. Missing: kFieldMissing, -1.0, null.
std::uint32_t fieldInt(const char* line, int k);
double fieldReal(const char* line, int k);
const char* fieldText(const char* line, int k);

// Field k as a number within low..high (leading blanks allowed, reading
// stops at the first character that does not fit, as strtol and strtod do).
// False, with value untouched, for a missing field, one without digits, a
// value outside the range or beyond what the type holds, and for NaN or an
// infinity: a table line with such a field is skipped, never converted.
bool fieldIntInRange(const char* line, int k, std::int64_t low, std::int64_t high, std::int64_t& value);
bool fieldRealInRange(const char* line, int k, double low, double high, double& value);

// The same operation scrambles and unscrambles: byte i of n is XORed with
// the low byte of i * (n - i) + kCityDataKey.
inline constexpr std::uint8_t kCityDataKey = 0xA7;
void scrambleCityData(std::uint8_t* bytes, std::size_t count);
