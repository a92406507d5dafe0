#include "globe/engine/program_folder.h"

#include <cstring>
#include <string>

#include "platform/file.h"

char programDir[kPathCapacity] = "";

bool setProgramDir(const char* folder) {
    std::string path(folder);
    if (path.empty() || !platform::isPathSeparator(path.back())) path += platform::kPathSeparator;
    if (path.size() >= kPathCapacity) return false;
    std::memcpy(programDir, path.c_str(), path.size() + 1);
    return true;
}

bool setProgramDirFromExecutable(const char* executablePath) {
    std::string path(executablePath);
    size_t last = path.size();
    while (last > 0 && !platform::isPathSeparator(path[last - 1])) --last;
    if (last > 0) path.erase(last);
    return setProgramDir(path.c_str());
}
