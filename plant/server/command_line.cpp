/*
 * Reduces the raw command line to the bare plant path, giving an empty string for null or blank
 * input.
 */
#include "plant/server/command_line.h"

std::string plantPathFromCommandLine(const char* commandLine) {
    std::string path = commandLine ? commandLine : "";
    const std::size_t first = path.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const std::size_t last = path.find_last_not_of(" \t");
    path = path.substr(first, last - first + 1);
    // The size test keeps a lone quote from counting as both ends.
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
    return path;
}
