/*
 * Exercises the per-user folder helpers against the real file system: making the product folder,
 * bringing files over from an older folder, and testing whether a path lies directly in a folder.
 * The file tests work in temporary folders, while the first test makes real product folders in the
 * user's local application data.
 */
#include "common/user_folder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "testing/temp_folder.h"

using testing_support::TempFolder;

TEST(UserDataFolder, IsTheProductsFolderInTheUsersLocalApplicationData) {
    const std::string folder = userDataFolder("Orbiscape");
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.find("\\Tandemix\\Orbiscape\\"), std::string::npos) << folder;
    EXPECT_EQ(folder.back(), '\\');
    char windows[MAX_PATH] = "";
    GetWindowsDirectoryA(windows, MAX_PATH);
    // Only as many characters of the folder as the Windows path has are compared, so equality
    // would mean that the folder starts with that path.
    EXPECT_NE(CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, folder.c_str(), lstrlenA(windows), windows, -1),
              CSTR_EQUAL)
        << "never below the Windows folder";
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_NE(userDataFolder("Leafkeeper").find("\\Tandemix\\Leafkeeper\\"), std::string::npos);
}

TEST(UserDataFolder, IsMadeBelowTheBaseAndRefusedWhenNamesWouldNotFit) {
    TempFolder base;
    EXPECT_EQ(productFolderBelow(base.dir(), "Leafkeeper"), base.dir() + "Tandemix\\Leafkeeper\\");
    EXPECT_NE(GetFileAttributesA((base.dir() + "Tandemix\\Leafkeeper").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(productFolderBelow("", "Leafkeeper"), "");
    // 220 characters and a backslash, then 9 for the maker and 11 for the product, make 241 plus
    // the base. With the 40 kept free that exceeds 260, so it is refused before any folder is
    // made.
    EXPECT_EQ(productFolderBelow(base.dir() + std::string(220, 'x') + "\\", "Leafkeeper"), "");
}

TEST(BringOverFiles, MovesWhatIsMissingAndKeepsWhatTheTargetHolds) {
    TempFolder older, user;
    older.write("Home.ocp", "old home");
    older.write("Mine.ocp", "my preset");
    older.write("Tour.occ", "a path");
    user.write("Home.ocp", "newer home");

    // Only Mine.ocp counts: Home.ocp exists at the target and Tour.occ does not match.
    EXPECT_EQ(bringOverFiles(older.dir(), "*.ocp", user.dir(), false), 1);
    EXPECT_EQ(user.read("Mine.ocp"), "my preset");
    EXPECT_EQ(user.read("Home.ocp"), "newer home") << "a file already there is newer";
    EXPECT_EQ(GetFileAttributesA(older.file("Mine.ocp").c_str()), INVALID_FILE_ATTRIBUTES) << "moved";
    EXPECT_EQ(older.read("Home.ocp"), "old home") << "what was not taken stays";
    EXPECT_EQ(older.read("Tour.occ"), "a path") << "another pattern is not touched";
    EXPECT_EQ(bringOverFiles(older.dir(), "*.ocp", user.dir(), false), 0) << "a second run finds nothing new";
}

TEST(BringOverFiles, CopiesFromAFolderItMayNotChangeAndLeavesTheCopyWritable) {
    TempFolder installed, user;
    installed.write("ROVUZ10E.PLT", "shipped plant");
    // CopyFileA carries the read-only attribute over to the copy, so bringOverFiles has to clear
    // it there.
    SetFileAttributesA(installed.file("ROVUZ10E.PLT").c_str(), FILE_ATTRIBUTE_READONLY);

    EXPECT_EQ(bringOverFiles(installed.dir(), "*.PLT", user.dir(), true), 1);
    EXPECT_EQ(user.read("ROVUZ10E.PLT"), "shipped plant");
    EXPECT_EQ(installed.read("ROVUZ10E.PLT"), "shipped plant") << "the installed file stays";
    EXPECT_FALSE(GetFileAttributesA(user.file("ROVUZ10E.PLT").c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(bringOverFiles(installed.dir() + "Missing\\", "*.PLT", user.dir(), true), 0);
    // An empty source returns 0 before the search; the bare pattern would otherwise search the
    // current directory.
    EXPECT_EQ(bringOverFiles("", "*.PLT", user.dir(), true), 0);
}

TEST(IsFileInFolder, ComparesTheFolderIgnoringCaseAndOnlyOneLevel) {
    // Data2 fails because the folder's closing backslash is part of the comparison, Sub because
    // another backslash follows the prefix, and the folder itself because no name is left after
    // it.
    struct Case {
        const char* path;
        bool inside;
    } cases[] = {
        {"C:\\Program Files\\Leafkeeper\\Data\\ROVUZ10E.PLT", true},
        {"c:\\program files\\leafkeeper\\data\\rovuz10e.plt", true},
        {"C:\\Program Files\\Leafkeeper\\Data\\Sub\\ROVUZ10E.PLT", false},
        {"C:\\Program Files\\Leafkeeper\\Data2\\ROVUZ10E.PLT", false},
        {"C:\\Program Files\\Leafkeeper\\Data\\", false},
        {"D:\\Plants\\ROVUZ10E.PLT", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isFileInFolder(c.path, "C:\\Program Files\\Leafkeeper\\Data\\"), c.inside) << c.path;
}
