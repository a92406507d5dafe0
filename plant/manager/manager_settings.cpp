/*
 * Moves the manager's settings between memory and the registry. One table of names and fields
 * drives both directions, so the 32-bit settings are read and written under the same names. The
 * start list is stored as one block beside them, and saving ends by bringing the autostart
 * shortcut into line.
 */
#include "plant/manager/manager_settings.h"

#include <windows.h>

#include "common/autostart.h"
#include "common/registry.h"
#include "common/win32_handles.h"

namespace {

struct NamedValue {
    const char* name;
    // A pointer to member, so one table serves whichever settings object the caller passes.
    std::uint32_t ManagerSettings::*field;
};

// A new 32-bit setting needs just a row here to be both loaded and saved.
constexpr NamedValue kValues[] = {
    {"AutoStart", &ManagerSettings::autoStart},       {"ProcessorTime", &ManagerSettings::processorTime},
    {"FollowScreen", &ManagerSettings::followScreen}, {"CompatibilityMode", &ManagerSettings::compatibilityMode},
    {"TempUnit", &ManagerSettings::tempUnit},         {"ActiveDesktopWarning", &ManagerSettings::activeDesktopWarning},
    {"ColorWarning", &ManagerSettings::colorWarning},
};
constexpr char kStartPlantsValue[] = "StartPlants";

// The manager's shortcut: no arguments, started minimised without activation,
// which the manager takes for a start at logon.
constexpr AutostartShortcut kManagerShortcut = {kManagerProductName, nullptr, SW_SHOWMINNOACTIVE, 1, 2, 4, 3};

}  // namespace

void loadManagerSettings(ManagerSettings& settings, const char* keyPath) {
    ScopedRegKey key;
    if (!registry::openKeyForReading(keyPath, key.receive())) return;
    for (const NamedValue& value : kValues)
        registry::readExactBinary(key.get(), value.name, &(settings.*value.field), sizeof(std::uint32_t));
    // Emptied first so that no plants from an earlier load remain; an unreadable block then yields
    // the default list.
    clearStartPlants(settings.startPlants);
    if (!registry::readExactBinary(key.get(), kStartPlantsValue, &settings.startPlants, sizeof(StartPlants)))
        settings.startPlants = defaultStartPlants();
}

int saveManagerSettings(const ManagerSettings& settings, const char* programDir, const char* keyPath) {
    {
        // The inner block closes the key before the shortcut is dealt with.
        ScopedRegKey key;
        if (!registry::createKey(keyPath, kManagerProductName, key.receive())) return 1;
        for (const NamedValue& value : kValues)
            registry::writeBinary(key.get(), value.name, &(settings.*value.field), sizeof(std::uint32_t));
        registry::writeBinary(key.get(), kStartPlantsValue, &settings.startPlants, sizeof(StartPlants));
    }
    return setAutostartShortcut(kManagerShortcut, programDir, settings.autoStart != 0);
}
