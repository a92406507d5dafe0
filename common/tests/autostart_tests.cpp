/*
 * Checks autostart links by writing real shortcuts to the user's Startup folder and reading them
 * back. setAutostartShortcut makes or deletes a link, autostartLinkPath tells where it lies, and
 * readLink loads it again through the shell's own link object. The last test takes the path of a
 * save that fails.
 */
#include "common/autostart.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstring>

#include "common/win32_handles.h"

namespace {

struct LinkContents {
    std::string target, arguments, iconPath;
    // The start values differ from what the tests expect (0 for the icon index, a nonzero show
    // command), so a field left unread fails the comparison.
    int iconIndex = -1;
    int showCommand = 0;
};

bool readLink(const std::string& path, LinkContents* contents) {
    // Declared before the interface pointers, so it is destroyed after them and COM is still there
    // when they are released.
    ScopedComApartment com;
    ScopedComPtr<IShellLinkA> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.receiveVoid())))
        return false;
    ScopedComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.receiveVoid()))) return false;
    WCHAR widePath[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, widePath, MAX_PATH);
    if (FAILED(file->Load(widePath, STGM_READ))) return false;
    char buffer[MAX_PATH];
    // SLGP_RAWPATH gives the path as it is stored, with environment variables left unexpanded.
    link->GetPath(buffer, MAX_PATH, nullptr, SLGP_RAWPATH);
    contents->target = buffer;
    link->GetArguments(buffer, MAX_PATH);
    contents->arguments = buffer;
    link->GetIconLocation(buffer, MAX_PATH, &contents->iconIndex);
    contents->iconPath = buffer;
    // Wine's link object does not give back a loaded show command, so take it
    // from the file's header, where the format keeps it at byte 60.
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BYTE header[64] = {};
    DWORD got = 0;
    ReadFile(handle, header, sizeof header, &got, nullptr);
    CloseHandle(handle);
    // The show command fills bytes 60 to 63, the last four of the buffer, so a shorter file has
    // none to copy.
    if (got != sizeof header) return false;
    std::memcpy(&contents->showCommand, header + 60, 4);
    return true;
}

// The 0 in the third place has to come back from the link as SW_SHOWNORMAL, and the null arguments
// of kManager as an empty string.
const AutostartShortcut kGlobe = {"AutostartGlobeTest", "-MINIMIZE", 0, 58, 57, 59, 57};
const AutostartShortcut kManager = {"AutostartManagerTest", nullptr, SW_SHOWMINNOACTIVE, 1, 2, 4, 3};

}  // namespace

TEST(Autostart, TheLinkLiesInTheStartupFolder) {
    std::string path = autostartLinkPath("Product");
    ASSERT_FALSE(path.empty());
    // "\Product.lnk" has 12 characters: the backslash, 7 for the name and 4 for the extension.
    EXPECT_EQ(path.substr(path.size() - 12), "\\Product.lnk");
    EXPECT_EQ(path.find("\\\\"), std::string::npos) << "no doubled separator: " << path;
    char startup[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, startup, CSIDL_STARTUP, FALSE));
    // Searching backwards from position 0 can match at the very start alone, so this is a prefix
    // test.
    EXPECT_EQ(path.rfind(startup, 0), 0u) << path;
}

TEST(Autostart, CreatesALinkToTheProductExecutableAndDeletesIt) {
    struct Case {
        const AutostartShortcut* shortcut;
        const char* arguments;
        int showCommand;
    } cases[] = {{&kGlobe, "-MINIMIZE", SW_SHOWNORMAL}, {&kManager, "", SW_SHOWMINNOACTIVE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shortcut->productName);
        std::string link = autostartLinkPath(c.shortcut->productName);
        // The target comes from the product name whatever the running file is called.
        const char* programDir = "C:\\Program Files\\Tandemix\\";
        ASSERT_EQ(setAutostartShortcut(*c.shortcut, programDir, true), 0);
        ASSERT_NE(GetFileAttributesA(link.c_str()), INVALID_FILE_ATTRIBUTES);
        LinkContents contents;
        ASSERT_TRUE(readLink(link, &contents));
        // The directory must bring its own trailing backslash, as nothing is put between the
        // parts: C:\Program Files\Tandemix\AutostartGlobeTest.exe.
        std::string target = std::string(programDir) + c.shortcut->productName + ".exe";
        EXPECT_EQ(contents.target, target);
        EXPECT_EQ(contents.arguments, c.arguments);
        EXPECT_EQ(contents.iconPath, target);
        EXPECT_EQ(contents.iconIndex, 0);
        EXPECT_EQ(contents.showCommand, c.showCommand);

        EXPECT_EQ(setAutostartShortcut(*c.shortcut, programDir, false), 0);
        EXPECT_EQ(GetFileAttributesA(link.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(setAutostartShortcut(*c.shortcut, programDir, false), 0) << "nothing to delete is no error";
    }
}

TEST(Autostart, ASaveThatFailsReportsTheProgramsCode) {
    // A link name the file system refuses makes the save fail.
    const AutostartShortcut bad = {"bad|name", nullptr, 0, 58, 57, 59, 57};
    // 57 stands second and last among the four numbers of the shortcut; success would be 0.
    EXPECT_EQ(setAutostartShortcut(bad, "C:\\x\\", true), 57);
}
