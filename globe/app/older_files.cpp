/*
 * Brings files from the older folders into the data folder, then records that folder in the
 * registry. The recorded value is also the mark that ends later calls early, so it is written
 * last: a run broken off midway is tried again.
 */
#include "globe/app/older_files.h"

#include <windows.h>

#include "common/registry.h"
#include "common/user_folder.h"
#include "common/win32_handles.h"
#include "globe/app/app_state.h"
#include "globe/screensaver/interface/saver_interface.h"

namespace {

// What an older version made in its program folder. The previews and the
// temporary files are made again at once, so they are left behind.
constexpr const char* kMadeFiles[] = {"*.map", "*.ocp", "*.occ", "Clouds.dat", "Clouds.net", "OCScrsvr.bmp"};

bool alreadyBroughtOver() {
    ScopedRegKey key;
    if (!registry::openKeyForReading(kSettingsKey, key.receive())) return false;
    char stored[MAX_PATH] = "";
    return registry::readString(key.get(), kDataFolderValue, stored, sizeof stored) && stored[0];
}

// Ignores case, so "C:\Orb\" and "c:\orb\" are the same folder; only the spelling is compared.
bool sameFolder(const std::string& a, const std::string& b) {
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) == CSTR_EQUAL;
}

}  // namespace

int bringOverOlderFiles(const OlderFileLocations& from, const std::string& dataFolder) {
    if (dataFolder.empty() || alreadyBroughtOver()) return 0;
    int arrived = 0;
    std::string folders[] = {from.publishedProgramFolder, from.programFolder};
    for (const std::string& folder : folders) {
        // The data folder must not be its own source.
        if (folder.empty() || sameFolder(folder, dataFolder)) continue;
        for (const char* pattern : kMadeFiles) arrived += bringOverFiles(folder, pattern, dataFolder, false);
    }
    if (!from.windowsFolder.empty()) arrived += bringOverFiles(from.windowsFolder, "Orbiscape.bmp", dataFolder, false);

    ScopedRegKey key;
    // Written even when nothing arrived, so a fresh installation does not search the old folders
    // at each start.
    if (registry::createKey(kSettingsKey, kProductName, key.receive()))
        registry::writeString(key.get(), kDataFolderValue, dataFolder.c_str());
    return arrived;
}
