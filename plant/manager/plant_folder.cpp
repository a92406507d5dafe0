/*
 * Chooses the folder for the user's plants and fills it on the first start. The folder is settled
 * first and then passed to the copying step, which records it in the registry. That record doubles
 * as the sign that the copying has been done.
 */
#include "plant/manager/plant_folder.h"

#include <windows.h>

#include "common/registry.h"
#include "common/user_folder.h"
#include "plant/manager/manager_settings.h"

namespace {

constexpr char kPlantSubfolder[] = "Data\\";
constexpr char kDataFolderValue[] = "DataFolder";

// An empty folder stays empty, so the caller can still recognise a missing setup path instead of
// getting the root "\".
std::string withBackslash(std::string folder) {
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    return folder;
}

std::string readString(const char* keyPath, const char* name) {
    HKEY key = nullptr;
    if (!registry::openKeyForReading(keyPath, &key)) return {};
    char value[MAX_PATH] = "";
    registry::readString(key, name, value, sizeof value);
    RegCloseKey(key);
    return value;
}

bool sameFolder(const std::string& a, const std::string& b) {
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) == CSTR_EQUAL;
}

int copyPlants(const std::string& from, const std::string& to) {
    // When userPlantFolder fell back to the program's own folder, source and target are the same
    // and nothing is copied. The comparison is of the text only, ignoring case.
    if (from.empty() || sameFolder(from, to)) return 0;
    return bringOverFiles(from, "*.PLT", to, true) + bringOverFiles(from, "*.PIM", to, true);
}

}  // namespace

std::string userPlantFolder(const std::string& programDir) {
    const std::string product = userDataFolder(kManagerProductName);
    if (product.empty()) return programDir + kPlantSubfolder;
    const std::string plants = product + kPlantSubfolder;
    // A folder left from an earlier start is as good as a new one; other errors lead to the
    // fallback.
    if (!CreateDirectoryA(plants.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return programDir + kPlantSubfolder;
    return plants;
}

int bringOverPlants(const std::string& programDir, const std::string& plantFolder, const char* keyPath) {
    if (!readString(keyPath, kDataFolderValue).empty()) return 0;
    const std::string shipped = programDir + kPlantSubfolder;
    int copied = 0;
    // A plant grown by an older version keeps its body: it comes first, and a
    // shipped plant of the same name then finds it there.
    const std::string older = withBackslash(readString(keyPath, "SetupPath"));
    if (!older.empty()) copied += copyPlants(older + kPlantSubfolder, plantFolder);
    copied += copyPlants(shipped, plantFolder);

    HKEY key = nullptr;
    // Written after the copying, so a first start that was interrupted is repeated. It is written
    // even if no file was copied.
    if (registry::createKey(keyPath, kManagerProductName, &key)) {
        registry::writeString(key, kDataFolderValue, plantFolder.c_str());
        RegCloseKey(key);
    }
    return copied;
}
