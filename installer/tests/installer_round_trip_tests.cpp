// The installers as a user's administrator runs them for all users, and as a
// standard user runs them for himself: a silent install puts the product
// where Windows expects it, the program runs from there, and a silent
// uninstall, with the program still running, leaves the registry and the
// folders exactly as they were before, but for what the user made, which
// stays unless he asks for it to go.

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "installer/tests/system_snapshot.h"
#include "testing/program_runner.h"

namespace {

using installer_testing::differences;
using installer_testing::specialFolder;
using installer_testing::takeSnapshot;
using testing_support::RunningProgram;
using testing_support::windowsPathOf;

constexpr DWORD kInstallerMs = 120000;
// The first start unpacks the maps behind a progress dialog before its main
// window exists; under Wine that takes a while.
constexpr DWORD kProgramStartMs = 240000;
constexpr DWORD kUninstallMs = 120000;
constexpr DWORD kWallpaperMs = 60000;

bool waitUntil(const std::function<bool()>& condition, DWORD milliseconds) {
    DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > milliseconds) return false;
        Sleep(100);
    }
    return true;
}

bool exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool keyExists(HKEY root, const char* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

bool valueExists(HKEY root, const char* path, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    bool found = RegQueryValueExA(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
}

std::string stringValue(HKEY root, const char* path, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    char text[MAX_PATH + 1] = "";
    DWORD size = MAX_PATH;
    LONG status = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? text : "";
}

// Runs a program to its end; its exit code, or -1 when it did not end in time.
int runToEnd(const std::string& program, const std::string& arguments, DWORD milliseconds) {
    RunningProgram run(program, arguments);
    if (!run.waitForExit(milliseconds)) return -1;
    return static_cast<int>(run.exitCode());
}

// One product's installer: where it goes and what marks it as installed.
struct Product {
    const char* name;
    std::string installer;  // the setup program under test
    const char* settingsKey;
};

// The uninstall removes what a user's runs of the product made: its
// settings, its Startup shortcut, Orbiscape's wallpaper picture and desktop
// choices, Leafkeeper's placeholder wallpaper entry. Earlier tests in this prefix leave such things
// behind, and they would show up as changes.
void removeTracesOfEarlierRuns(const Product& product) {
    RegDeleteTreeA(HKEY_CURRENT_USER, product.settingsKey);
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Tandemix");  // only when empty
    DeleteFileA((specialFolder(CSIDL_STARTUP) + "\\" + product.name + ".lnk").c_str());
    std::string windows = specialFolder(CSIDL_WINDOWS);
    DeleteFileA((windows + "\\Orbiscape.bmp").c_str());
    DeleteFileA((windows + "\\Orbiscape.bmp.tmp").c_str());
    const std::string userFolder = specialFolder(CSIDL_LOCAL_APPDATA) + "\\Tandemix\\" + product.name;
    for (const char* pattern : {"\\Data\\*", "\\*"})
        for (const std::string& file : installer_testing::filesMatching(userFolder + pattern))
            DeleteFileA(file.c_str());
    RemoveDirectoryA((userFolder + "\\Data").c_str());
    RemoveDirectoryA(userFolder.c_str());
    RemoveDirectoryA((specialFolder(CSIDL_LOCAL_APPDATA) + "\\Tandemix").c_str());
    // A wallpaper or screen saver still naming the product's files is what a
    // program ended by force leaves; the uninstall hands back the user's own.
    std::string screenSaver = installer_testing::desktopScreenSaver();
    if (!screenSaver.empty() &&
        lstrcmpiA(screenSaver.substr(screenSaver.find_last_of('\\') + 1, 4).c_str(), "ORBI") == 0)
        WritePrivateProfileStringA("boot", "SCRNSAVE.EXE", "", "SYSTEM.INI");
    std::string wallpaper = installer_testing::desktopWallpaper();
    if (wallpaper == "Leafkeeper" || lstrcmpiA(wallpaper.c_str(), (userFolder + "\\Orbiscape.bmp").c_str()) == 0) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegSetValueExA(key, "Wallpaper", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
            RegCloseKey(key);
        }
    }
}

class InstallerRoundTrip : public ::testing::Test {
protected:
    // "/AllUsers" (an administrator's choice) or "/CurrentUser" (the default).
    const char* mode_ = "/AllUsers";
    bool forAllUsers() const { return std::string(mode_) == "/AllUsers"; }
    HKEY entryRoot() const { return forAllUsers() ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }
    std::string installFolder(const Product& product) const {
        return (forAllUsers() ? specialFolder(CSIDL_PROGRAM_FILES)
                              : specialFolder(CSIDL_LOCAL_APPDATA) + "\\Programs") +
               "\\" + product.name;
    }
    std::string menuFolder(const Product& product) const {
        return specialFolder(forAllUsers() ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS) + "\\" + product.name;
    }
    std::string userFolder(const Product& product) const {
        return specialFolder(CSIDL_LOCAL_APPDATA) + "\\Tandemix\\" + product.name;
    }
    std::string uninstallKey(const Product& product) const {
        return std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + product.name;
    }

    void install(const Product& product) {
        ASSERT_TRUE(exists(product.installer)) << product.installer << " was not built";
        ASSERT_FALSE(exists(installFolder(product)))
            << product.name << " is installed already in this prefix; uninstall it first";
        removeTracesOfEarlierRuns(product);
        before_ = takeSnapshot();
        installed_ = &product;
        ASSERT_EQ(runToEnd(product.installer, std::string("/S ") + mode_, kInstallerMs), 0)
            << "the silent install failed";
    }

    // The uninstaller copies itself into the temporary folder, starts that
    // copy and ends at once; the copy's last step removes the uninstall entry.
    void uninstall(const Product& product, const char* options = "/S /RemoveUserFiles") {
        std::string uninstaller = installFolder(product) + "\\Uninstall.exe";
        ASSERT_TRUE(exists(uninstaller));
        ASSERT_EQ(runToEnd(uninstaller, options, kInstallerMs), 0);
        std::string entry = uninstallKey(product);
        ASSERT_TRUE(waitUntil([&] { return !keyExists(entryRoot(), entry.c_str()); }, kUninstallMs))
            << "the uninstall did not finish";
        installed_ = nullptr;
    }

    // Compares with the state before the install, allowing the uninstaller's
    // copy a moment to end after its last step.
    void expectStateAsBefore() {
        std::vector<std::string> after;
        waitUntil(
            [&] {
                after = takeSnapshot();
                return after == before_;
            },
            10000);
        EXPECT_EQ(differences(before_, after), "") << "what the install and uninstall left changed";
    }

    void TearDown() override {
        // A failed test still takes the product out of the prefix again.
        if (!installed_) return;
        std::string uninstaller = installFolder(*installed_) + "\\Uninstall.exe";
        if (exists(uninstaller)) {
            runToEnd(uninstaller, "/S /RemoveUserFiles", kInstallerMs);
            std::string entry = uninstallKey(*installed_);
            waitUntil([&] { return !keyExists(entryRoot(), entry.c_str()); }, kUninstallMs);
        }
    }

    std::vector<std::string> before_;
    const Product* installed_ = nullptr;
};

const Product kOrbiscape{"Orbiscape", windowsPathOf(ORBISCAPE_SETUP_EXE), "Software\\Tandemix\\Orbiscape"};

class OrbiscapeInstaller : public InstallerRoundTrip {
protected:
    void SetUp() override {
        install(kOrbiscape);
        folder_ = installFolder(kOrbiscape);
        windows_ = specialFolder(CSIDL_WINDOWS);
        wallpaperBefore_ = installer_testing::desktopWallpaper();
        screenSaverBefore_ = installer_testing::desktopScreenSaver();
    }

    // Started from the installed place, the program unpacks its maps there
    // and installs its wallpaper and screen saver, which the uninstall has to
    // hand back.
    std::unique_ptr<RunningProgram> startInstalledProgram() {
        auto program = std::make_unique<RunningProgram>(folder_ + "\\Orbiscape.exe", "-MINIMIZE");
        EXPECT_TRUE(program->started());
        EXPECT_TRUE(waitUntil([&] { return valueExists(HKEY_CURRENT_USER, kOrbiscape.settingsKey, "Running"); },
                              kProgramStartMs))
            << "the installed program did not come up";
        std::string wallpaper = userFolder(kOrbiscape) + "\\Orbiscape.bmp";
        EXPECT_TRUE(
            waitUntil([&] { return lstrcmpiA(installer_testing::desktopWallpaper().c_str(), wallpaper.c_str()) == 0; },
                      kWallpaperMs))
            << "the installed program did not install its wallpaper " << wallpaper << "; the wallpaper is "
            << installer_testing::desktopWallpaper();
        EXPECT_TRUE(exists(userFolder(kOrbiscape) + "\\Photographic (10 km).map"));
        EXPECT_FALSE(exists(folder_ + "\\Photographic (10 km).map")) << "nothing is written beside the program";
        return program;
    }

    void expectDesktopAsBefore() {
        EXPECT_EQ(installer_testing::desktopWallpaper(), wallpaperBefore_);
        EXPECT_EQ(installer_testing::desktopScreenSaver(), screenSaverBefore_);
    }

    std::string folder_, windows_, wallpaperBefore_, screenSaverBefore_;
};

TEST_F(OrbiscapeInstaller, PutsTheProgramTheScreenSaverAndTheShortcutsInPlace) {
    if (HasFatalFailure()) return;
    std::string menu = menuFolder(kOrbiscape);
    for (const std::string& path :
         {folder_ + "\\Orbiscape.exe", folder_ + "\\Orbiscape.htm", folder_ + "\\Cities.dat", folder_ + "\\Clouds.int",
          folder_ + "\\Photographic (10 km).ocd", folder_ + "\\Help\\globe.jpg", folder_ + "\\Uninstall.exe",
          folder_ + "\\Orbiscape.scr", menu + "\\Orbiscape.lnk", menu + "\\Orbiscape Help.lnk",
          menu + "\\Uninstall Orbiscape.lnk"})
        EXPECT_TRUE(exists(path)) << path;
    std::string entry = uninstallKey(kOrbiscape);
    EXPECT_EQ(stringValue(HKEY_LOCAL_MACHINE, entry.c_str(), "UninstallString"), "\"" + folder_ + "\\Uninstall.exe\"");
    EXPECT_FALSE(exists(windows_ + "\\Orbiscape.scr")) << "the screen saver lies beside the program";

    uninstall(kOrbiscape);
    expectStateAsBefore();
}

TEST_F(OrbiscapeInstaller, UninstallEndsTheRunningProgramAndLeavesNoTrace) {
    if (HasFatalFailure()) return;
    auto program = startInstalledProgram();
    if (HasFailure()) return;

    uninstall(kOrbiscape);
    EXPECT_TRUE(program->waitForExit(10000)) << "the uninstall left the program running";
    expectDesktopAsBefore();
    expectStateAsBefore();
}

TEST_F(OrbiscapeInstaller, UninstallHandsBackTheDesktopOfAProgramThatDidNotEndInOrder) {
    if (HasFatalFailure()) return;
    auto program = startInstalledProgram();
    if (HasFailure()) return;
    program.reset();  // ended by force: the wallpaper and screen saver stay the program's

    uninstall(kOrbiscape);
    expectDesktopAsBefore();
    expectStateAsBefore();
}

// A standard user's own installation: no administrator, his own program
// folder, uninstall entry and shortcuts; the uninstall takes what the program
// makes by itself and leaves what the user saved, unless he asks.
class PerUserOrbiscapeInstaller : public OrbiscapeInstaller {
protected:
    void SetUp() override {
        mode_ = "/CurrentUser";
        OrbiscapeInstaller::SetUp();
    }
};

TEST_F(PerUserOrbiscapeInstaller, InstallsForTheUserAloneAndKeepsHisPresetsUnlessAsked) {
    if (HasFatalFailure()) return;
    const std::string entry = uninstallKey(kOrbiscape);
    EXPECT_EQ(stringValue(HKEY_CURRENT_USER, entry.c_str(), "InstallLocation"), folder_);
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, entry.c_str())) << "no entry for all users";
    EXPECT_EQ(folder_, specialFolder(CSIDL_LOCAL_APPDATA) + "\\Programs\\Orbiscape");
    for (const std::string& path :
         {folder_ + "\\Orbiscape.exe", folder_ + "\\Orbiscape.scr", menuFolder(kOrbiscape) + "\\Orbiscape.lnk"})
        EXPECT_TRUE(exists(path)) << path;
    auto program = startInstalledProgram();
    if (HasFailure()) return;
    const std::string mine = userFolder(kOrbiscape) + "\\Mine.ocp";
    ASSERT_TRUE(CopyFileA((userFolder(kOrbiscape) + "\\Map Only.ocp").c_str(), mine.c_str(), FALSE));

    uninstall(kOrbiscape, "/S");
    EXPECT_TRUE(program->waitForExit(10000)) << "the uninstall left the program running";
    EXPECT_TRUE(exists(mine)) << "what the user saved stays";
    EXPECT_FALSE(exists(userFolder(kOrbiscape) + "\\Photographic (10 km).map")) << "what the program made goes";
    EXPECT_FALSE(exists(userFolder(kOrbiscape) + "\\Map Only.ocp"));
    DeleteFileA(mine.c_str());
    RemoveDirectoryA(userFolder(kOrbiscape).c_str());
    RemoveDirectoryA((specialFolder(CSIDL_LOCAL_APPDATA) + "\\Tandemix").c_str());
    expectDesktopAsBefore();
    expectStateAsBefore();
}

const Product kLeafkeeper{"Leafkeeper", windowsPathOf(LEAFKEEPER_SETUP_EXE), "Software\\Tandemix\\Leafkeeper"};

class LeafkeeperInstaller : public InstallerRoundTrip {
protected:
    void SetUp() override {
        install(kLeafkeeper);
        folder_ = installFolder(kLeafkeeper);
    }
    static bool aPlantIsShown() { return FindWindowA("LeafkeeperMainWnd", nullptr) != nullptr; }

    std::string folder_;
};

TEST_F(LeafkeeperInstaller, PutsThePlantsInPlaceWithTheSetupPathAndLeavesNoTrace) {
    if (HasFatalFailure()) return;
    std::string menu = menuFolder(kLeafkeeper);
    for (const std::string& path :
         {folder_ + "\\Leafkeeper.exe", folder_ + "\\Leafkeeper.htm", folder_ + "\\Help\\plants.jpg",
          folder_ + "\\LKServer.exe", folder_ + "\\Scenehook.dll", folder_ + "\\Data\\ROVUZ10E.PLT",
          folder_ + "\\Uninstall.exe", menu + "\\Leafkeeper.lnk", menu + "\\Leafkeeper Help.lnk",
          menu + "\\Uninstall Leafkeeper.lnk"})
        EXPECT_TRUE(exists(path)) << path;
    // The plant server finds the product folder, and with it the manager and
    // the help, through this value.
    EXPECT_EQ(stringValue(HKEY_CURRENT_USER, kLeafkeeper.settingsKey, "SetupPath"), folder_ + "\\");

    uninstall(kLeafkeeper);
    expectStateAsBefore();
}

TEST_F(LeafkeeperInstaller, UninstallEndsTheManagerAndEveryPlantAndLeavesNoTrace) {
    if (HasFatalFailure()) return;
    // Started as its Startup shortcut starts it, the manager shows its plants
    // at once; one more plant runs on its own, as a plant started from a file.
    RunningProgram manager(folder_ + "\\Leafkeeper.exe", "", SW_SHOWMINNOACTIVE);
    ASSERT_TRUE(manager.started());
    ASSERT_TRUE(waitUntil(aPlantIsShown, 60000)) << "the installed manager showed no plant";
    RunningProgram server(folder_ + "\\LKServer.exe", folder_ + "\\Data\\ECHEVERI.PLT");
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(waitUntil([&] { return valueExists(HKEY_CURRENT_USER, kLeafkeeper.settingsKey, "Running"); }, 60000));

    uninstall(kLeafkeeper);
    EXPECT_TRUE(manager.waitForExit(10000)) << "the uninstall left the manager running";
    EXPECT_TRUE(server.waitForExit(10000)) << "the uninstall left a plant running";
    EXPECT_FALSE(aPlantIsShown());
    expectStateAsBefore();
}

}  // namespace
