/*
 * Checks where the user's plants live and how they get there on the first start. The fixture plays
 * two installations in temporary folders, a current one and an older one, while local app data is
 * redirected and the registry key is the tests' own. A test first asks userPlantFolder for the
 * destination, then has bringOverPlants fill it and compares the returned count and the file
 * contents.
 */
#include "plant/manager/plant_folder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "common/registry.h"
#include "testing/redirected_app_data.h"
#include "testing/temp_folder.h"

using testing_support::TempFolder;

namespace {

// Deleted with its whole subtree before and after each test, so it must not be a key that anything
// else uses.
constexpr char kTestKey[] = "Software\\Tandemix\\LeafkeeperPlantFolderTest";

class PlantFolder : public ::testing::Test {
protected:
    void SetUp() override {
        RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey);
        CreateDirectoryA(installed.file("Data").c_str(), nullptr);
        CreateDirectoryA(older.file("Data").c_str(), nullptr);
        installed.write("Data\\GERANIUM.PLT", "shipped geranium");
        installed.write("Data\\ROVUZ10E.PLT", "shipped rubber plant");
        older.write("Data\\GERANIUM.PLT", "geranium grown for a year");
        older.write("Data\\GERANIUM.PIM", "its picture");
        // CopyFileA carries the read-only attribute over to the copy, so these sources let a test
        // notice when the attribute isn't cleared at the destination.
        for (const char* name : {"Data\\GERANIUM.PLT", "Data\\ROVUZ10E.PLT"})
            SetFileAttributesA(installed.file(name).c_str(), FILE_ATTRIBUTE_READONLY);
    }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey); }
    void setSetupPath(const std::string& folder) {
        HKEY key = nullptr;
        ASSERT_TRUE(registry::createKey(kTestKey, "Leafkeeper", &key));
        registry::writeString(key, "SetupPath", folder.c_str());
        RegCloseKey(key);
    }

    testing_support::RedirectedLocalAppData appData;
    TempFolder installed, older;
};

}  // namespace

TEST_F(PlantFolder, IsTheDataFolderInTheUsersLeafkeeperFolder) {
    const std::string folder = userPlantFolder(installed.dir());
    EXPECT_EQ(folder, appData.productDir("Leafkeeper") + "Data\\");
    EXPECT_NE(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(PlantFolder, TheFirstStartBringsTheGrownPlantsThenTheShippedOnesOnce) {
    setSetupPath(older.dir());
    const std::string plants = userPlantFolder(installed.dir());
    testing_support::FolderFiles user(plants);

    // Three files arrive: the older geranium, its picture and the shipped rubber plant. The
    // shipped geranium is not counted, because the older one already holds that name.
    EXPECT_EQ(bringOverPlants(installed.dir(), plants, kTestKey), 3);
    EXPECT_EQ(user.read("GERANIUM.PLT"), "geranium grown for a year") << "the older version's plant keeps its body";
    EXPECT_EQ(user.read("GERANIUM.PIM"), "its picture");
    EXPECT_EQ(user.read("ROVUZ10E.PLT"), "shipped rubber plant");
    EXPECT_FALSE(GetFileAttributesA(user.file("ROVUZ10E.PLT").c_str()) & FILE_ATTRIBUTE_READONLY)
        << "the server rewrites it";
    EXPECT_EQ(older.read("Data\\GERANIUM.PLT"), "geranium grown for a year") << "the old place is left as it was";
    EXPECT_EQ(installed.read("Data\\ROVUZ10E.PLT"), "shipped rubber plant");

    // A plant the user deletes stays deleted.
    DeleteFileA(user.file("ROVUZ10E.PLT").c_str());
    // The shipped rubber plant is still in the installation and absent from the user's folder, so
    // a missing file alone must not cause a copy.
    EXPECT_EQ(bringOverPlants(installed.dir(), plants, kTestKey), 0);
    EXPECT_EQ(GetFileAttributesA(user.file("ROVUZ10E.PLT").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(PlantFolder, WithoutAnOlderInstallationTheShippedPlantsArrive) {
    const std::string plants = userPlantFolder(installed.dir());
    // No SetupPath is written here, so just the two shipped plants count.
    EXPECT_EQ(bringOverPlants(installed.dir(), plants, kTestKey), 2);
    EXPECT_EQ(testing_support::FolderFiles(plants).read("GERANIUM.PLT"), "shipped geranium");
}
