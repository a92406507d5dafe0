/*
 * Reads the server's settings from the registry. Both readers go through createKey and fall back
 * quietly: the folder to programDir, the numbers to the initial values in PlantOptions.
 */
#include "plant/server/server_settings.h"

#include <windows.h>

#include "common/registry.h"
#include "common/win32_handles.h"

namespace {

constexpr DWORD kSetupPathChars = 260;

void readNumber(HKEY key, const char* name, std::uint32_t* value) {
    // The result is dropped because *value already holds the default that stands when reading
    // fails.
    registry::readExactBinary(key, name, value, sizeof *value);
}

}  // namespace

std::string readSetupPath(const std::string& programDir) {
    ScopedRegKey key;
    // One more than the longest path, for the terminating zero.
    char path[kSetupPathChars + 1] = "";
    if (!registry::createKey(kLeafkeeperKey, kLeafkeeperKeyClass, key.receive()) ||
        !registry::readString(key.get(), "SetupPath", path, sizeof path) || path[0] == '\0')
        return programDir;
    std::string setupPath = path;
    // back() needs a non-empty string, which the test of path[0] has ensured.
    if (setupPath.back() != '\\') setupPath += '\\';
    return setupPath;
}

PlantOptions readPlantOptions() {
    PlantOptions options;
    ScopedRegKey key;
    if (!registry::createKey(kLeafkeeperKey, kLeafkeeperKeyClass, key.receive())) return options;
    readNumber(key.get(), "CompatibilityMode", &options.compatibilityMode);
    readNumber(key.get(), "ProcessorTime", &options.processorTime);
    readNumber(key.get(), "FollowScreen", &options.followScreen);
    readNumber(key.get(), "TempUnit", &options.tempUnit);
    readNumber(key.get(), "SelTabIndex", &options.selTabIndex);
    return options;
}
