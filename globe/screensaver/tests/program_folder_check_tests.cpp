#include "globe/screensaver/program_folder_check.h"

#include <gtest/gtest.h>

TEST(ProgramFolderCheck, OnlyAbsolutePlainFoldersThatLeaveRoomForTheFileNames) {
    struct Case {
        std::string stored;
        std::string folder;
    } cases[] = {
        {"C:\\Program Files\\Orbiscape\\", "C:\\Program Files\\Orbiscape\\"},
        {"D:\\Orbiscape", "D:\\Orbiscape\\"},
        {"c:\\", "c:\\"},
        {"\\\\server\\share\\Orbiscape", "\\\\server\\share\\Orbiscape\\"},
        {"", ""},
        {"Orbiscape\\", ""},
        {"\\Orbiscape\\", ""},
        {"C:Orbiscape\\", ""},
        {"\\\\server", ""},
        {"\\\\\\share\\x", ""},
        {"C:\\Orbiscape\" -evil \"", ""},
        {"C:\\Orb*\\", ""},
        {"C:\\Orb\r\n\\", ""},
        {"C:\\a:b\\", ""},
        {"C:/Orbiscape/", ""},
        {"1:\\Orbiscape\\", ""},
        {"C:\\" + std::string(242, 'a') + "\\", "C:\\" + std::string(242, 'a') + "\\"},  // 246 + 13 + 1 = 260
        {"C:\\" + std::string(243, 'a') + "\\", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(usableProgramFolder(c.stored), c.folder) << c.stored;
}
