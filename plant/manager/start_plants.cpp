/*
 * Keeps plant file names in fixed slots and decides which ticked names fit. A slot is read up to
 * its zero or its full width and compared with ASCII case folded, so lookup and removal agree on
 * what is the same file.
 */
#include "plant/manager/start_plants.h"

#include <cstring>

namespace {

char foldCase(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string slotText(const char (&slot)[kStartPlantSlotSize]) {
    // The bound is tested before the character, so a slot of 16 characters without a zero is not
    // read past its end.
    std::size_t length = 0;
    while (length < kStartPlantSlotSize && slot[length] != '\0') ++length;
    return std::string(slot, length);
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldCase(a[i]) != foldCase(b[i])) return false;
    return true;
}

}  // namespace

void clearStartPlants(StartPlants& plants) {
    std::memset(&plants, 0, sizeof plants);
}

StartPlants defaultStartPlants() {
    StartPlants plants;
    clearStartPlants(plants);
    std::memcpy(plants.slots[0], kDefaultStartPlant, sizeof kDefaultStartPlant);
    return plants;
}

bool startPlantsContain(const StartPlants& plants, const std::string& fileName) {
    // An empty name would otherwise match every empty slot.
    if (fileName.empty()) return false;
    for (const auto& slot : plants.slots)
        if (sameIgnoringCase(slotText(slot), fileName)) return true;
    return false;
}

void removeStartPlant(StartPlants& plants, const std::string& fileName) {
    for (auto& slot : plants.slots)
        if (!fileName.empty() && sameIgnoringCase(slotText(slot), fileName)) std::memset(slot, 0, sizeof slot);
}

StartPlantChoice chooseStartPlants(const std::vector<std::string>& tickedFileNames) {
    StartPlantChoice choice;
    clearStartPlants(choice.plants);
    std::size_t used = 0;
    for (const std::string& name : tickedFileNames) {
        // With 16-byte slots, 15 characters fit and 16 do not, as the zero needs a byte. A refused
        // name uses up no slot.
        const bool fits = !name.empty() && name.size() < kStartPlantSlotSize && used < kStartPlantSlots;
        choice.kept.push_back(fits);
        if (!fits) {
            choice.leftOut = true;
            continue;
        }
        std::memcpy(choice.plants.slots[used++], name.c_str(), name.size() + 1);
    }
    return choice;
}
