/*
 * Checks the fixed table of plant names to start: its default, lookup, removal and filling from a
 * ticked list. The tests write raw bytes into slots to set up cases such as a missing terminator,
 * then compare answers or whole slots. slotNames turns a table into strings for the checks on
 * order.
 */
#include "plant/manager/start_plants.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> slotNames(const StartPlants& plants) {
    std::vector<std::string> names;
    // The length is bounded because a full slot may have no terminating zero.
    for (const auto& slot : plants.slots) names.emplace_back(slot, strnlen(slot, kStartPlantSlotSize));
    return names;
}

}  // namespace

TEST(StartPlants, TheDefaultHoldsTheRubberPlantAloneAndEverythingElseIsZero) {
    const StartPlants plants = defaultStartPlants();
    StartPlants expected;
    // Clears padding as well as slots, since memcmp below compares every byte.
    std::memset(&expected, 0, sizeof expected);
    std::memcpy(expected.slots[0], "ROVUZ10E.PLT", 13);
    EXPECT_EQ(std::memcmp(&plants, &expected, sizeof plants), 0);
}

TEST(StartPlants, NamesMatchIgnoringCaseButWholly) {
    StartPlants plants = defaultStartPlants();
    // Slots 1 to 4 stay empty, so a search that stops at the first empty slot would miss this
    // name. The 13 bytes are 12 characters and the zero.
    std::memcpy(plants.slots[5], "geranium.plt", 13);
    struct Case {
        const char* name;
        bool found;
    } cases[] = {{"ROVUZ10E.PLT", true}, {"rovuz10e.plt", true},   {"GERANIUM.PLT", true},
                 {"ROVUZ10E.PL", false}, {"ROVUZ10E.PLTX", false}, {"", false},
                 {"ECHEVERI.PLT", false}};
    // The empty name must not match, although most slots are empty.
    for (const Case& c : cases) EXPECT_EQ(startPlantsContain(plants, c.name), c.found) << c.name;

    removeStartPlant(plants, "Geranium.PLT");
    EXPECT_FALSE(startPlantsContain(plants, "GERANIUM.PLT"));
    EXPECT_TRUE(startPlantsContain(plants, "ROVUZ10E.PLT"));
    for (char c : plants.slots[5]) EXPECT_EQ(c, 0) << "a freed slot is all zero";
}

TEST(StartPlants, ASlotWithoutItsZeroIsReadAsItsSixteenBytes) {
    StartPlants plants{};
    std::memcpy(plants.slots[0], "ABCDEFGHIJKLMNOP", 16);  // a damaged value: no terminator
    std::memcpy(plants.slots[1], "NEXT.PLT", 9);
    EXPECT_TRUE(startPlantsContain(plants, "abcdefghijklmnop"));
    // The slots are adjacent, so an unbounded read of slot 0 would run on into slot 1 and give
    // exactly this name.
    EXPECT_FALSE(startPlantsContain(plants, "ABCDEFGHIJKLMNOPNEXT.PLT"));
    EXPECT_TRUE(startPlantsContain(plants, "NEXT.PLT"));
}

TEST(StartPlants, TheFirstThirtyTwoNamesThatFitAreKeptInListOrder) {
    const std::string longest(15, 'L');  // fills a slot with its zero
    const std::string tooLong = std::string(16, 'X');
    std::vector<std::string> ticked = {"A.PLT", tooLong, longest};
    for (int i = 0; i < 31; ++i) {
        std::string name = "P";  // appended, not summed: GCC 12 warns wrongly about the sum's copy
        name += std::to_string(i);
        name += ".PLT";
        ticked.push_back(name);
    }
    // Of 34 ticked names 33 fit: A.PLT, the longest, and P0 to P30. The first two take slots 0 and
    // 1, so P0 to P29 fill slots 2 to 31 and P30 is left out.
    const StartPlantChoice choice = chooseStartPlants(ticked);

    EXPECT_TRUE(choice.leftOut);
    std::vector<bool> kept(ticked.size(), true);
    kept[1] = false;                  // too long for a slot
    kept[ticked.size() - 1] = false;  // the 33rd that fits
    EXPECT_EQ(choice.kept, kept);
    std::vector<std::string> names = slotNames(choice.plants);
    EXPECT_EQ(names[0], "A.PLT");
    EXPECT_EQ(names[1], longest);
    EXPECT_EQ(names[31], "P29.PLT");
    EXPECT_EQ(choice.plants.slots[1][15], '\0');

    const StartPlantChoice fits = chooseStartPlants({"B.PLT", "A.PLT"});
    EXPECT_FALSE(fits.leftOut);
    EXPECT_EQ(fits.kept, (std::vector<bool>{true, true}));
    // B before A shows that the given order is kept, not sorted.
    EXPECT_EQ(slotNames(fits.plants)[0], "B.PLT");
    EXPECT_EQ(slotNames(fits.plants)[1], "A.PLT");
    EXPECT_EQ(slotNames(fits.plants)[2], "");
}
