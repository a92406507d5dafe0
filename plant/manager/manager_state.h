#pragma once
// The plant manager's process-wide state, owned by its one (user-interface)
// thread.

#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "common/hyperlink.h"
#include "common/single_instance.h"
#include "plant/manager/manager_settings.h"

// One plant file of the data folder.
struct PlantEntry {
    char fileName[260];  // without folder
    char plantName[32];
};
static_assert(sizeof(PlantEntry) == 292);
static_assert(offsetof(PlantEntry, plantName) == 260);

struct ManagerState {
    HINSTANCE instance = nullptr;
    std::string programDir;   // ends in a backslash; the manager, the servers and the shipped plants
    std::string plantFolder;  // the user's plants; ends in a backslash
    std::string keyPath = kManagerKeyPath;
    HWND mainDialog = nullptr;
    ManagerSettings settings;
    HIMAGELIST plantImages = nullptr;  // 16 x 16, 8-bit colour, no mask
    std::vector<PlantEntry> plantList;
    std::unique_ptr<HyperlinkControl> link;
};
extern ManagerState manager;

inline constexpr std::uint32_t kManagerIdentity = 0x4C4B4D47;  // "GMKL"

inline InstanceGuard managerInstanceGuard() {
    return InstanceGuard{manager.keyPath.c_str(), kManagerProductName, kManagerIdentity, true, false};
}

// "<plant folder><file name>", the path the plant's server is started with.
inline std::string plantPathOf(const char* fileName) {
    return manager.plantFolder + fileName;
}
