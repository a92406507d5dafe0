/*
 * Accepts a stored folder only if it is absolute, free of forbidden characters and short enough,
 * and returns it with a closing backslash.
 */
#include "globe/screensaver/program_folder_check.h"

#include <algorithm>
#include <cstring>

#include "globe/screensaver/interface/saver_interface.h"

namespace {

constexpr std::size_t kPathCapacity = 260;

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// "X:\" or "\\server\share".
bool isAbsolute(const std::string& path) {
    if (path.size() >= 3 && isLetter(path[0]) && path[1] == ':' && path[2] == '\\') return true;
    if (path.size() < 5 || path[0] != '\\' || path[1] != '\\') return false;
    std::size_t server = path.find('\\', 2);
    // Needs a server name that isn't empty and a share that starts with something other than a
    // backslash.
    return server != std::string::npos && server > 2 && server + 1 < path.size() && path[server + 1] != '\\';
}

}  // namespace

std::string usableProgramFolder(const std::string& stored) {
    if (!isAbsolute(stored)) return {};
    for (std::size_t i = 0; i < stored.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(stored[i]);
        if (c < 0x20 || std::strchr("\"<>|*?/", c)) return {};
        // A colon is allowed only after the drive letter; in a network path index 1 is a
        // backslash, so none passes.
        if (c == ':' && i != 1) return {};
    }
    std::string folder = stored;
    if (folder.back() != '\\') folder += '\\';
    // The longest name built from it must still fit, with its terminating zero.
    std::size_t longest = std::max(std::strlen(kProgramFileName), std::strlen(kScreenSaverImageName));
    // The longest name has 13 characters, so the folder may have 246 with its backslash: 246 + 13
    // + 1 = 260.
    if (folder.size() + longest + 1 > kPathCapacity) return {};
    return folder;
}
