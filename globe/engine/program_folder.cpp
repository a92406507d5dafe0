/*
 * Brings a folder, or the folder part of an executable's path, into one form ending in a
 * separator.
 */
#include "globe/engine/program_folder.h"

#include "platform/file.h"

bool programFolderFrom(const char* folder, std::string& result) {
    std::string path(folder);
    if (path.empty() || !platform::isPathSeparator(path.back())) path += platform::kPathSeparator;
    // Equality fails too, since the NUL needs a place.
    if (path.size() >= kPathCapacity) return false;
    result = path;
    return true;
}

bool programFolderOfExecutable(const char* executablePath, std::string& result) {
    std::string path(executablePath);
    size_t last = path.size();
    while (last > 0 && !platform::isPathSeparator(path[last - 1])) --last;
    // The separator itself stays: "/opt/globe/app" becomes "/opt/globe/".
    if (last > 0) path.erase(last);
    return programFolderFrom(path.c_str(), result);
}
