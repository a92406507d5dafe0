#pragma once
// The plant options the server reads from the registry, under the current
// user's "Software\Tandemix\Leafkeeper" (created with the class "Leafkeeper"
// when missing). The manager writes them; a missing or malformed value keeps
// its default and nothing is reported.

#include <cstdint>
#include <string>

inline constexpr char kLeafkeeperKey[] = "Software\\Tandemix\\Leafkeeper";
inline constexpr char kLeafkeeperKeyClass[] = "Leafkeeper";

struct PlantOptions {
    std::uint32_t compatibilityMode = 0;  // non-zero: the mask is a colour bitmap
    std::uint32_t processorTime = 1;      // non-zero: the worker runs at idle priority
    std::uint32_t followScreen = 0;       // non-zero: drawn in every screen mode
    std::uint32_t tempUnit = 0;           // 0 Celsius, else Fahrenheit
    std::uint32_t selTabIndex = 0;        // the plant dialog's last page
};

// "SetupPath", the product folder, ending in a backslash. No program writes
// it; without a usable one (missing, empty, not a string, longer than 260
// characters) it is programDir, the folder LKServer.exe runs from.
std::string readSetupPath(const std::string& programDir);

// The numeric values, each exactly 4 bytes whatever its registry type.
PlantOptions readPlantOptions();
