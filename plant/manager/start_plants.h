#pragma once
// The plants the manager shows: 32 slots of 16 bytes, each a plant file name
// without folder and with its terminating zero, empty slots all zero. Stored
// byte for byte as the registry value "StartPlants".

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::size_t kStartPlantSlots = 32;
inline constexpr std::size_t kStartPlantSlotSize = 16;
inline constexpr char kDefaultStartPlant[] = "ROVUZ10E.PLT";

struct StartPlants {
    char slots[kStartPlantSlots][kStartPlantSlotSize];
};
static_assert(sizeof(StartPlants) == 512);
static_assert(offsetof(StartPlants, slots) == 0);

void clearStartPlants(StartPlants& plants);
// Only the default plant, as a first start without a stored list has it.
StartPlants defaultStartPlants();

// True when a slot holds `fileName`, compared ignoring ASCII case. A slot
// without its terminating zero (a damaged registry value) is read as its 16
// bytes and matches nothing longer.
bool startPlantsContain(const StartPlants& plants, const std::string& fileName);
// Empties every slot that names `fileName` (ignoring case).
void removeStartPlant(StartPlants& plants, const std::string& fileName);

// The ticked plants, in list order, put into the slots. A name longer than a
// slot holds, or any name after the 32nd that fits, has no room: it is left
// out and marked false in `kept`, which is true for the others.
struct StartPlantChoice {
    StartPlants plants;
    std::vector<bool> kept;
    bool leftOut = false;
};
StartPlantChoice chooseStartPlants(const std::vector<std::string>& tickedFileNames);
