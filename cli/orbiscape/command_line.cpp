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
    if (std::sscanf(text, "%5ux%5u%c", &w, &h, &rest) != 2) return false;
    if (w < 1 || w > 65535 || h < 1 || h > 65535) return false;
    width = static_cast<std::int32_t>(w);
    height = static_cast<std::int32_t>(h);
    return true;
}

bool parseNumberList(const char* text, double* values, int count) {
    char buffer[256];
    if (std::strlen(text) >= sizeof buffer) return false;
    std::strcpy(buffer, text);
    char* item = buffer;
    for (int i = 0; i < count; ++i) {
        char* comma = std::strchr(item, ',');
        if ((comma != nullptr) != (i + 1 < count)) return false;
        if (comma) *comma = '\0';
        if (!parseNumber(item, values[i])) return false;
        item = comma + 1;
    }
    return true;
}

bool parseUtcTime(const char* text, std::int64_t& seconds) {
    int year, month, day, hour, minute, second, length = 0;
    if (std::strlen(text) != 20 ||
        std::sscanf(text, "%4d-%2d-%2dT%2d:%2d:%2dZ%n", &year, &month, &day, &hour, &minute, &second, &length) != 6 ||
        length != 20)
        return false;
    // sscanf skips blanks and takes signs; the digits must be where the form says.
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
        if (text[i] < '0' || text[i] > '9') return false;
    static constexpr int kMonthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month < 1 || month > 12 || day < 1 || day > kMonthDays[month - 1] || (month == 2 && day == 29 && !leap))
        return false;
    if (hour > 23 || minute > 59 || second > 59) return false;
    seconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return true;
}

const char* OptionReader::value(const char* option) {
    if (index_ < argc_) return argv_[index_++];
    usageError(command_, "%s needs a value", option);
    failed_ = true;
    return nullptr;
}

bool useDataFolder(const char* command, const char* folder, std::string& programFolder) {
    std::string path = folder ? folder : platform::executableFolder();
    std::error_code error;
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
