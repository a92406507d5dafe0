#pragma once
// The plant manager's settings: the key "Software\Tandemix\Leafkeeper" under
// HKEY_CURRENT_USER, every value a REG_BINARY. The plant servers read
// "ProcessorTime", "FollowScreen", "CompatibilityMode" and "TempUnit" there
// themselves.

#include <cstdint>

#include "plant/manager/start_plants.h"

inline constexpr char kManagerKeyPath[] = "Software\\Tandemix\\Leafkeeper";
inline constexpr char kManagerProductName[] = "Leafkeeper";

struct ManagerSettings {
    std::uint32_t autoStart = 1;
    std::uint32_t processorTime = 1;
    std::uint32_t followScreen = 0;
    std::uint32_t compatibilityMode = 0;
    std::uint32_t tempUnit = 0;  // 0 Celsius, 1 Fahrenheit
    std::uint32_t activeDesktopWarning = 1;
    std::uint32_t colorWarning = 1;
    StartPlants startPlants{};
};

// Reads the key at `keyPath`. Without the key every setting keeps its default
// and the start list stays empty; with the key but without a readable
// "StartPlants" the list holds the default plant only.
void loadManagerSettings(ManagerSettings& settings, const char* keyPath = kManagerKeyPath);

// Writes every value, then creates or deletes the autostart shortcut as
// "AutoStart" says. 1 when the key cannot be created, otherwise the shortcut's
// result.
int saveManagerSettings(const ManagerSettings& settings, const char* programDir, const char* keyPath = kManagerKeyPath);
