/*
 * Loads one or two table files into a single memory block and hands out their lines and fields.
 * loadTextTable joins the files and prepares the first line; nextRecordLine then moves the cursor
 * through the block and splits each line into zero-terminated fields in the caller's buffer. The
 * field functions work on that buffer alone and find their field through fieldStart.
 */
#include "globe/cities/text_table.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/file.h"

// The table owns its malloc block. Copying is disabled, so no second table can free it again.
TextTable::~TextTable() {
    std::free(data);
}

// The mask depends only on i and n, so a second pass over the same number of bytes undoes the
// first. For n = 3 the key is raised by 0, 2 and 2; for n = 4 by 0, 3, 4 and 3. Wrapping in the
// product is harmless, as only the low byte is used.
void scrambleCityData(std::uint8_t* bytes, std::size_t count) {
    const std::uint64_t n = count;
    for (std::uint64_t i = 0; i < n; ++i) bytes[i] ^= static_cast<std::uint8_t>(i * (n - i) + kCityDataKey);
}

namespace {

// 0 with the whole file in memory; 1 cannot open; readCode when reading fails.
int readWholeFile(const char* path, char*& bytes, std::size_t& count, int readCode) {
    bytes = nullptr;
    count = 0;
    platform::FileHandle file = platform::openFile(path, platform::OpenMode::Read);
    if (file == platform::kInvalidFile) return 1;
    std::int64_t size = platform::fileSize(file);
    int result = 0;
    // readFile takes a 32-bit count. An empty file is no error: it gives result 0 with bytes null
    // and count 0.
    if (size < 0 || size > 0x7FFFFFFF) {
        result = readCode;
    } else if (size > 0) {
        bytes = static_cast<char*>(std::malloc(static_cast<std::size_t>(size)));
        if (!bytes) {
            result = 1;
        } else if (platform::readFile(file, bytes, static_cast<std::int32_t>(size)) != size) {
            result = readCode;
        }
    }
    platform::closeFile(file);
    if (result != 0) {
        std::free(bytes);
        bytes = nullptr;
    } else {
        count = static_cast<std::size_t>(size);
    }
    return result;
}

// Hops from one zero-terminated field to the next. "1;Testland;0" is held as three strings at 0, 2
// and 11, so field 2 starts at 11. An empty field ends the search and hides all fields after it.
const char* fieldStart(const char* line, int k) {
    if (!line || k < 0 || line[0] == '#') return nullptr;
    int position = 0;
    for (int field = 0;; ++field) {
        if (position >= kLineCapacity || line[position] == '\0') return nullptr;
        if (field == k) return line + position;
        position += static_cast<int>(strnlen(line + position, kLineCapacity - position)) + 1;
    }
}

}  // namespace

int loadTextTable(TextTable& table, const char* firstPath, const char* secondPath, char* line) {
    std::free(table.data);
    table.data = nullptr;
    table.size = 0;
    table.cursor = 0;

    char* first = nullptr;
    std::size_t firstSize = 0;
    int result = readWholeFile(firstPath, first, firstSize, 2);
    if (result != 0) return result;
    char* second = nullptr;
    std::size_t secondSize = 0;
    if (secondPath) {
        result = readWholeFile(secondPath, second, secondSize, 3);
        if (result != 0) {
            std::free(first);
            return result;
        }
        // Must be done before joining, because the mask depends on the second file's own length.
        scrambleCityData(reinterpret_cast<std::uint8_t*>(second), secondSize);
    }

    std::size_t total = firstSize + (secondPath ? 2 + secondSize : 0);
    // malloc(0) may return null, which would be taken for a lack of memory.
    table.data = static_cast<char*>(std::malloc(total ? total : 1));
    if (!table.data) {
        std::free(first);
        std::free(second);
        return 1;
    }
    if (firstSize) std::memcpy(table.data, first, firstSize);
    if (secondPath) {
        // Ends the first file's last line even if it has no line break of its own. If it has one,
        // this makes an empty line, which nextRecordLine skips.
        std::memcpy(table.data + firstSize, "\r\n", 2);
        if (secondSize) std::memcpy(table.data + firstSize + 2, second, secondSize);
    }
    table.size = total;
    std::free(first);
    std::free(second);
    return nextRecordLine(table, line);
}

int nextRecordLine(TextTable& table, char* line) {
    std::memset(line, 0, kLineCapacity);
    for (;;) {
        if (!table.data || table.cursor >= table.size) return -1;
        const char* start = table.data + table.cursor;
        std::size_t left = table.size - table.cursor;
        const char* end = static_cast<const char*>(std::memchr(start, '\n', left));
        std::size_t length = end ? static_cast<std::size_t>(end - start) : left;
        // A shorter line leaves at least one zero at the end of the cleared buffer, so the last
        // field is terminated too.
        if (length >= kLineCapacity) {
            table.cursor = table.size;  // the rest of the table is not used
            return 2;
        }
        table.cursor += length + (end ? 1 : 0);
        if (length > 0 && start[length - 1] == '\r') --length;
        if (length == 0) continue;
        for (std::size_t i = 0; i < length; ++i) line[i] = start[i] == ';' ? '\0' : start[i];
        return 0;
    }
}

// Text without digits gives 0. Use fieldIntInRange where that must be told apart from a real 0.
std::uint32_t fieldInt(const char* line, int k) {
    const char* text = fieldStart(line, k);
    if (!text) return kFieldMissing;
    return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10));
}

// A field that holds -1 reads the same as a missing one; fieldRealInRange tells them apart.
double fieldReal(const char* line, int k) {
    const char* text = fieldStart(line, k);
    if (!text) return -1.0;
    return std::strtod(text, nullptr);
}

// Points into the caller's buffer, so the text lasts only until the next line is read into it.
const char* fieldText(const char* line, int k) {
    return fieldStart(line, k);
}

bool fieldIntInRange(const char* line, int k, std::int64_t low, std::int64_t high, std::int64_t& value) {
    const char* text = fieldStart(line, k);
    if (!text) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it, so an older ERANGE would reject a good
    // number.
    errno = 0;
    long long parsed = std::strtoll(text, &end, 10);
    if (end == text || errno == ERANGE || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

bool fieldRealInRange(const char* line, int k, double low, double high, double& value) {
    const char* text = fieldStart(line, k);
    if (!text) return false;
    char* end = nullptr;
    double parsed = std::strtod(text, &end);
    // The comparisons are false for NaN, and an infinity is out of any range.
    if (end == text || !(parsed >= low && parsed <= high)) return false;
    value = parsed;
    return true;
}
