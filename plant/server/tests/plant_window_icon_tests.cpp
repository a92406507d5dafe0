// The plant's icon made from the icon bytes at the start of its file.

#include "plant/server/plant_window_icon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/win32_handles.h"
#include "platform/file.h"
#include "testing/program_runner.h"

namespace {

// The result of the read is not looked at; callers check for an empty vector instead. A plant file
// may have up to 1 << 24 bytes, which is 16 MiB.
std::vector<std::uint8_t> shippedPlant(const char* name) {
    std::vector<std::uint8_t> bytes;
    platform::readWholeFile(testing_support::windowsPathOf(std::string(SHIPPED_PLANT_DIR) + "/" + name).c_str(),
                            1 << 24, &bytes);
    return bytes;
}

// Width and height of an icon's colour image.
SIZE iconSize(HICON icon) {
    ICONINFO info{};
    // A failed query gives 0 x 0, which equals neither requested size, so the test fails there.
    if (!GetIconInfo(icon, &info)) return SIZE{0, 0};
    // GetIconInfo makes new copies of both bitmaps and the caller must delete them, so the mask is
    // owned here although only the colour image is measured.
    ScopedGdiObject<HBITMAP> colour(info.hbmColor), mask(info.hbmMask);
    BITMAP bitmap{};
    GetObjectA(colour.get(), sizeof bitmap, &bitmap);
    return SIZE{bitmap.bmWidth, bitmap.bmHeight};
}

}  // namespace

TEST(PlantWindowIcon, TheShippedPlantsHaveAnIconOfTheSystemSize) {
    for (const char* name : {"ROVUZ10E.PLT", "GERANIUM.PLT", "ECHEVERI.PLT"}) {
        const std::vector<std::uint8_t> file = shippedPlant(name);
        ASSERT_FALSE(file.empty()) << name << ": the native build makes the shipped plants";
        Plant plant;
        ASSERT_EQ(loadPlantMemory(plant, file.data(), file.size()), PLANT_OK) << name;
        for (int size : {32, 16}) {
            ScopedIcon icon;
            icon.reset(createPlantIcon(plant, size));
            ASSERT_NE(icon.get(), nullptr) << name << " at " << size;
            const SIZE made = iconSize(icon.get());
            EXPECT_EQ(made.cx, size) << name;
            EXPECT_EQ(made.cy, size) << name;
        }
    }
}

TEST(PlantWindowIcon, ADamagedIconDirectoryGivesNoIcon) {
    std::vector<std::uint8_t> file = shippedPlant("ROVUZ10E.PLT");
    ASSERT_FALSE(file.empty());
    // The first image said to lie far beyond the icon bytes.
    file[6 + 12] = 0xFF;
    // An icon directory has a 6-byte header, then entries that keep their image's offset at byte
    // 12, low byte first. These two bytes make it at least 65535.
    file[6 + 13] = 0xFF;
    Plant plant;
    ASSERT_EQ(loadPlantMemory(plant, file.data(), file.size()), PLANT_OK);
    EXPECT_EQ(createPlantIcon(plant, 32), nullptr);
    // A plant that nothing was loaded into must give null as well.
    Plant none;
    EXPECT_EQ(createPlantIcon(none, 32), nullptr);
}
