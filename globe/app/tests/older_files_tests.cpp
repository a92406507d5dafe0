#include "globe/app/older_files.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "common/registry.h"
#include "common/win32_handles.h"
#include "globe/app/app_state.h"
#include "testing/temp_folder.h"

using testing_support::TempFolder;

namespace {

bool exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class OlderFiles : public ::testing::Test {
protected:
    void SetUp() override {
        RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
        older.write("Photographic (10 km).map", "a map the old version unpacked");
        older.write("My Home.ocp", "a preset of the user's");
        older.write("Commute.occ", "a camera path of the user's");
        older.write("Clouds.net", "the last download");
        older.write("OCScrsvr.bmp", "the screen-saver picture");
        older.write("OCScrPrv.bmp", "a preview, made again at once");
        older.write("Photographic (10 km).ocd", "an installed package");
        windows.write("Orbiscape.bmp", "the wallpaper picture");
        data.write("Commute.occ", "the newer route");
    }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey); }

    TempFolder older, program, windows, data;
};

}  // namespace

TEST_F(OlderFiles, TheFirstStartMovesWhatAnOlderVersionWroteAndOnlyOnce) {
    EXPECT_EQ(bringOverOlderFiles({older.dir(), program.dir(), windows.dir()}, data.dir()), 5);
    for (const char* moved : {"Photographic (10 km).map", "My Home.ocp", "Clouds.net", "OCScrsvr.bmp"}) {
        EXPECT_FALSE(exists(older.file(moved))) << moved;
        EXPECT_TRUE(exists(data.file(moved))) << moved;
    }
    EXPECT_EQ(data.read("Photographic (10 km).map"), "a map the old version unpacked");
    EXPECT_EQ(data.read("My Home.ocp"), "a preset of the user's");
    EXPECT_EQ(data.read("Orbiscape.bmp"), "the wallpaper picture");
    EXPECT_FALSE(exists(windows.file("Orbiscape.bmp"))) << "nothing of the program stays in the Windows folder";
    EXPECT_EQ(data.read("Commute.occ"), "the newer route") << "what the data folder holds is newer";
    EXPECT_EQ(older.read("Commute.occ"), "a camera path of the user's") << "and the older copy is left alone";
    EXPECT_TRUE(exists(older.file("Photographic (10 km).ocd"))) << "installed files stay";
    EXPECT_FALSE(exists(data.file("OCScrPrv.bmp")));

    // Published, the data folder marks the move as done.
    ScopedRegKey key;
    ASSERT_TRUE(registry::openKeyForReading(kSettingsKey, key.receive()));
    char stored[MAX_PATH] = "";
    ASSERT_TRUE(registry::readString(key.get(), "DataFolder", stored, sizeof stored));
    EXPECT_EQ(std::string(stored), data.dir());
    older.write("Later.ocp", "written by the older version after all");
    EXPECT_EQ(bringOverOlderFiles({older.dir(), program.dir(), windows.dir()}, data.dir()), 0);
    EXPECT_FALSE(exists(data.file("Later.ocp")));
}
