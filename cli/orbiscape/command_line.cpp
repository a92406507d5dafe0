/*
 * Turns the texts typed after a sub-command into checked values. The parsers return false for a
 * text that is not wholly a value and leave the message to their caller, while useDataFolder() and
 * OptionReader::value() report through usageError() themselves. Numbers, sizes and times are
 * stored only after the last check, so a default already in the variable survives a refused text.
 * A number list is filled item by item and may be partly written when it is refused.
 */
#include "cli/orbiscape/command_line.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "globe/engine/program_folder.h"
#include "globe/engine/utc_time.h"
#include "platform/file.h"

// The constant result lets a caller report and leave in one statement, as in return
// usageError(...).
int usageError(const char* command, const char* format, ...) {
    std::fprintf(stderr, "orbiscape %s: ", command);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "\nTry 'orbiscape %s --help'.\n", command);
    return kExitUsage;
}

bool isHelpOption(const char* argument) {
    return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0;
}

bool parseNumber(const char* text, double& value) {
    char* end = nullptr;
    double parsed = std::strtod(text, &end);
    // An end equal to text means that no digits were read, and a character left at end means
    // trailing text such as "12km". strtod also accepts "inf" and "nan", which isfinite() turns
    // away.
    if (end == text || *end != '\0' || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

bool parseSize(const char* text, std::int32_t& width, std::int32_t& height) {
    // sscanf would skip blanks and take signs.
    for (const char* c = text; *c; ++c)
        if ((*c < '0' || *c > '9') && *c != 'x') return false;
    unsigned w = 0, h = 0;
    char rest = 0;
    // The %c must find nothing: "1920x1080" gives 2 conversions, but "1920x10800000" leaves digits
    // after the five of the height and gives 3. The width of five digits also keeps both numbers
    // far from overflow.
    if (std::sscanf(text, "%5ux%5u%c", &w, &h, &rest) != 2) return false;
    if (w < 1 || w > 65535 || h < 1 || h > 65535) return false;
    width = static_cast<std::int32_t>(w);
    height = static_cast<std::int32_t>(h);
    return true;
}

bool parseNumberList(const char* text, double* values, int count) {
    char buffer[256];
    // The text is copied because each comma is overwritten by a NUL, which parseNumber() needs to
    // see the end of an item. Texts of 256 characters or more do not fit with their NUL.
    if (std::strlen(text) >= sizeof buffer) return false;
    std::strcpy(buffer, text);
    char* item = buffer;
    for (int i = 0; i < count; ++i) {
        char* comma = std::strchr(item, ',');
        // A comma must follow every item but the last. With count 2, "10,20" passes, "10" fails at
        // the first item and "10,20,30" at the second.
        if ((comma != nullptr) != (i + 1 < count)) return false;
        if (comma) *comma = '\0';
        if (!parseNumber(item, values[i])) return false;
        item = comma + 1;
    }
    return true;
}

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The digits of text[first, first + count) as a number.
int digitsAt(const char* text, int first, int count) {
    int value = 0;
    for (int i = first; i < first + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

bool parseCalendarTime(const char* text, std::int64_t& seconds) {
    // "YYYY-MM-DDTHH:MM" with ":SS" and "Z" optional: lengths 16, 17, 19, 20.
    const std::size_t length = std::strlen(text);
    // A final Z is taken off before the length is checked, so "2024-02-29T12:30Z" has a body of 16
    // and no seconds.
    const bool zulu = length > 0 && text[length - 1] == 'Z';
    const std::size_t body = zulu ? length - 1 : length;
    if (body != 16 && body != 19) return false;
    const char* pattern = "dddd-dd-ddTdd:dd:dd";
    // The shorter form is a prefix of the pattern, so one pattern serves both. This check must
    // come before digitsAt(), which takes every character for a digit.
    for (std::size_t i = 0; i < body; ++i)
        if (pattern[i] == 'd' ? !isDigit(text[i]) : text[i] != pattern[i]) return false;
    const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2);
    const int second = body == 19 ? digitsAt(text, 17, 2) : 0;
    static constexpr int kMonthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // February has 29 days in the table, so the 29th needs this extra test: it exists in 2000 and
    // 2024 but not in 1900.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month < 1 || month > 12 || day < 1 || day > kMonthDays[month - 1] || (month == 2 && day == 29 && !leap))
        return false;
    if (hour > 23 || minute > 59 || second > 59) return false;
    seconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return true;
}

// The calendar form's range, so that both forms name the same moments.
constexpr std::int64_t kFirstSecond = -62167219200;  // 0000-01-01T00:00:00Z
constexpr std::int64_t kLastSecond = 253402300799;   // 9999-12-31T23:59:59Z

bool parseSecondCount(const char* text, std::int64_t& seconds) {
    const char* digits = text[0] == '-' ? text + 1 : text;
    // Twelve digits are enough for kLastSecond and cannot overflow strtoll. A lone "-" is refused
    // here too.
    if (!*digits || std::strlen(digits) > 12) return false;
    for (const char* c = digits; *c; ++c)
        if (!isDigit(*c)) return false;
    std::int64_t value = std::strtoll(text, nullptr, 10);
    if (value < kFirstSecond || value > kLastSecond) return false;
    seconds = value;
    return true;
}

}  // namespace

bool parseTime(const char* text, std::int64_t now, std::int64_t& seconds) {
    if (std::strcmp(text, "now") == 0) {
        seconds = now;
        return true;
    }
    // No text fits both forms: a calendar time has a '-' after its year, while a second count
    // allows one only in front.
    return parseSecondCount(text, seconds) || parseCalendarTime(text, seconds);
}

const char* OptionReader::value(const char* option) {
    // The next argument is taken whatever it looks like, so in "--dir --help" the folder is
    // "--help". The pointer returned is the one in argv, not a copy.
    if (index_ < argc_) return argv_[index_++];
    usageError(command_, "%s needs a value", option);
    failed_ = true;
    return nullptr;
}

bool useDataFolder(const char* command, const char* folder, std::string& programFolder) {
    std::string path = folder ? folder : platform::executableFolder();
    std::error_code error;
    // With the error code given, a path that cannot be examined counts as no folder instead of
    // throwing.
    if (!std::filesystem::is_directory(path, error)) {
        usageError(command, "no folder %s", path.c_str());
        return false;
    }
    if (!programFolderFrom(path.c_str(), programFolder)) {
        usageError(command, "the folder name is too long: %s", path.c_str());
        return false;
    }
    return true;
}
