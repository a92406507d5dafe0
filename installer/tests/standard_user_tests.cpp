// Both products as a standard user has them: installed for this user alone,
// the Windows folder and the program folders closed to writing (the script
// scripts/standard-user-test makes the account, the prefix and the
// permissions, and runs this program as that user in a Wine virtual desktop).
// The Earth becomes the wallpaper, a preset and a camera path are saved, a
// plant is watered, its server restarted, and the water is still there.

#include <windows.h>

#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "plant/engine/plant_file.h"
#include "plant/server/drawing_library/scenehook.h"
#include "testing/instance_window.h"
#include "testing/program_runner.h"
#include "testing/window_picture.h"

using testing_support::processWindow;
using testing_support::RunningProgram;
using testing_support::waitUntil;

namespace {

// The identifiers of the dialogs as their resources give them.
constexpr int IDM_OPTIONS = 40001, IDM_QUIT = 40032;
constexpr int IDC_PRESET_BUTTON = 1039, IDC_PRESET_LIST = 1078, IDC_PRESET_SAVE_AS = 1022;
constexpr int IDC_VIEW_CAMERA_PATH = 1034, IDC_DEFINE_PATH = 1035, IDC_PATH_SAVE_AS = 1014;
constexpr int IDC_PATH_PRESETS = 1077, IDC_PATH_WAYPOINTS = 1073, IDC_PATH_NEW = 1013;
constexpr int IDC_PLANT_LIST = 1024, IDC_QUIT = 7, IDC_PAGE_TABS = 1039, IDC_WATER_BUTTON = 1050;
constexpr std::size_t kWaterOffset = offsetof(PlantHeader, water);
constexpr int kLong = 240000;  // the first start unpacks every map

std::string knownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::string result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) {
        char narrow[MAX_PATH] = "";
        WideCharToMultiByte(CP_ACP, 0, path, -1, narrow, MAX_PATH, nullptr, nullptr);
        result = narrow;
    }
    CoTaskMemFree(path);
    return result + "\\";
}

std::string registryString(HKEY root, const std::string& key, const char* value) {
    char text[MAX_PATH] = "";
    DWORD size = sizeof text;
    if (RegGetValueA(root, key.c_str(), value, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS) return {};
    return text;
}

std::string uninstallEntry(const char* product) {
    return std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + product;
}

// Where the product is installed: the user's own entry, else (an installation
// for all users, as older versions made) the machine's.
std::string installedFolder(const char* product) {
    std::string folder = registryString(HKEY_CURRENT_USER, uninstallEntry(product), "InstallLocation");
    if (folder.empty()) folder = registryString(HKEY_LOCAL_MACHINE, uninstallEntry(product), "InstallLocation");
    return folder.empty() ? folder : folder + "\\";
}

bool writable(const std::string& folder) {
    const std::string probe = folder + "standard-user-probe.tmp";
    HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

bool exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool samePath(const std::string& a, const std::string& b) {
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) == CSTR_EQUAL;
}

// The number of colours in a row through the middle of a 24-bit BMP: the
// start image has two (black and the grey of the name), the Earth many.
int coloursAcrossTheMiddle(const std::string& bmp) {
    if (bmp.size() < 54) return 0;
    std::int32_t width = 0, height = 0;
    std::uint32_t offset = 0;
    std::memcpy(&offset, bmp.data() + 10, 4);
    std::memcpy(&width, bmp.data() + 18, 4);
    std::memcpy(&height, bmp.data() + 22, 4);
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    const std::size_t row = offset + stride * static_cast<std::size_t>(height / 2);
    if (width <= 0 || height <= 0 || row + stride > bmp.size()) return 0;
    std::set<std::uint32_t> colours;
    for (std::int32_t x = 0; x < width; ++x) {
        const auto* p = reinterpret_cast<const unsigned char*>(bmp.data() + row + 3 * x);
        colours.insert(p[0] | p[1] << 8 | p[2] << 16);
    }
    return static_cast<int>(colours.size());
}

// A dialog of the process with a child of this id, or nullptr.
HWND dialogWith(DWORD processId, int childId, const char* title = nullptr) {
    for (HWND window = FindWindowExA(nullptr, nullptr, "#32770", title); window;
         window = FindWindowExA(nullptr, window, "#32770", title)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == processId && (childId == 0 || GetDlgItem(window, childId)) && IsWindowVisible(window))
            return window;
    }
    return nullptr;
}

HWND waitForDialog(DWORD processId, int childId, const char* title = nullptr) {
    HWND dialog = nullptr;
    waitUntil([&] { return (dialog = dialogWith(processId, childId, title)) != nullptr; }, 30000);
    return dialog;
}

// The save dialog a "Save As..." opens, given a name and confirmed.
bool saveAs(DWORD processId, const std::string& path) {
    HWND save = waitForDialog(processId, 0, "Save As");
    if (!save) return false;
    SetDlgItemTextA(save, 0x47C, path.c_str());
    SetDlgItemTextA(save, 0x480, path.c_str());
    PostMessageA(save, WM_COMMAND, IDOK, 0);
    return waitUntil([&] { return exists(path); }, 30000);
}

// The Care page is a child dialog of the plant dialog: the button lies deeper.
BOOL CALLBACK findWaterButton(HWND child, LPARAM found) {
    if (GetDlgCtrlID(child) != IDC_WATER_BUTTON) return TRUE;
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
}

double waterOf(const std::string& plant) {
    const std::string bytes = fileBytes(plant);
    double water = -1;
    if (bytes.size() >= kWaterOffset + sizeof water) std::memcpy(&water, bytes.data() + kWaterOffset, sizeof water);
    return water;
}

struct Installation {
    std::string orbiscape = installedFolder("Orbiscape");
    std::string leafkeeper = installedFolder("Leafkeeper");
    std::string windows = knownFolder(FOLDERID_Windows);
    std::string localData = knownFolder(FOLDERID_LocalAppData);
    std::string orbiscapeData = localData + "Tandemix\\Orbiscape\\";
    std::string plants = localData + "Tandemix\\Leafkeeper\\Data\\";
};

}  // namespace

TEST(StandardUser, BothProductsAreInstalledForThisUserInFoldersItCannotChange) {
    Installation installed;
    for (const char* product : {"Orbiscape", "Leafkeeper"})
        EXPECT_FALSE(registryString(HKEY_CURRENT_USER, uninstallEntry(product), "InstallLocation").empty())
            << "no uninstall entry of the user's own for " << product;
    ASSERT_FALSE(installed.orbiscape.empty()) << "Orbiscape is not installed";
    ASSERT_FALSE(installed.leafkeeper.empty()) << "Leafkeeper is not installed";
    EXPECT_TRUE(exists(installed.orbiscape + "Orbiscape.exe"));
    EXPECT_TRUE(exists(installed.orbiscape + "Orbiscape.scr")) << "the screen saver beside the program";
    EXPECT_TRUE(exists(installed.leafkeeper + "Data\\ROVUZ10E.PLT"));
    for (const std::string& folder :
         {installed.windows, installed.orbiscape, installed.leafkeeper, installed.leafkeeper + "Data\\"})
        EXPECT_FALSE(writable(folder)) << folder << " must be closed to this user";
    EXPECT_TRUE(writable(installed.localData));
}

TEST(StandardUser, TheEarthBecomesTheWallpaperAndAPresetAndACameraPathAreSaved) {
    Installation installed;
    RunningProgram orbiscape(installed.orbiscape + "Orbiscape.exe", "-MINIMIZE", SW_SHOWMINNOACTIVE);
    ASSERT_TRUE(orbiscape.started());
    HWND dialog = testing_support::waitForInstanceWindow("Software\\Tandemix\\Orbiscape", kLong);
    ASSERT_NE(dialog, nullptr) << "Orbiscape did not come up";

    const std::string image = installed.orbiscapeData + "Orbiscape.bmp";
    EXPECT_TRUE(waitUntil(
        [&] { return samePath(registryString(HKEY_CURRENT_USER, "Control Panel\\Desktop", "Wallpaper"), image); },
        kLong))
        << "the wallpaper is " << registryString(HKEY_CURRENT_USER, "Control Panel\\Desktop", "Wallpaper");
    EXPECT_TRUE(waitUntil([&] { return coloursAcrossTheMiddle(fileBytes(image)) > 50; }, kLong))
        << "the rendered Earth never replaced the start image";
    EXPECT_FALSE(exists(installed.windows + "Orbiscape.bmp"));
    if (const char* shot = std::getenv("STANDARD_USER_SCREENSHOT")) {
        testing_support::pumpFor(2000);
        testing_support::writeWindowPicture(GetDesktopWindow(), shot);
    }

    const DWORD process = orbiscape.processId();
    PostMessageA(dialog, WM_COMMAND, IDM_OPTIONS, 0);
    ASSERT_TRUE(waitUntil([&] { return IsWindowVisible(dialog) != FALSE; }, 30000));
    PostMessageA(GetDlgItem(dialog, IDC_PRESET_BUTTON), BM_CLICK, 0, 0);
    HWND presets = waitForDialog(process, IDC_PRESET_LIST);
    ASSERT_NE(presets, nullptr) << "no Preset dialog";
    PostMessageA(GetDlgItem(presets, IDC_PRESET_SAVE_AS), BM_CLICK, 0, 0);
    EXPECT_TRUE(saveAs(process, installed.orbiscapeData + "Standard User.ocp"));
    PostMessageA(presets, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(presets); }, 30000));

    PostMessageA(GetDlgItem(dialog, IDC_VIEW_CAMERA_PATH), BM_CLICK, 0, 0);
    ASSERT_TRUE(waitUntil([&] { return IsWindowEnabled(GetDlgItem(dialog, IDC_DEFINE_PATH)) != FALSE; }, 30000));
    PostMessageA(GetDlgItem(dialog, IDC_DEFINE_PATH), BM_CLICK, 0, 0);
    HWND paths = waitForDialog(process, IDC_PATH_PRESETS, "Camera path");
    ASSERT_NE(paths, nullptr) << "no Camera path dialog";
    // A route of the list, taken with a double-click, is what gets saved.
    HWND routes = GetDlgItem(paths, IDC_PATH_PRESETS);
    DWORD_PTR answer = 0;
    const LRESULT count = SendMessageA(routes, LB_GETCOUNT, 0, 0);
    SendMessageTimeoutA(routes, LB_SETCURSEL, count > 1 ? count - 2 : 0, 0, SMTO_NORMAL, 20000, &answer);
    SendMessageTimeoutA(paths, WM_COMMAND, MAKEWPARAM(IDC_PATH_PRESETS, LBN_DBLCLK), reinterpret_cast<LPARAM>(routes),
                        SMTO_NORMAL, 20000, &answer);
    if (SendMessageA(GetDlgItem(paths, IDC_PATH_WAYPOINTS), LB_GETCOUNT, 0, 0) == 0)
        SendMessageTimeoutA(GetDlgItem(paths, IDC_PATH_NEW), BM_CLICK, 0, 0, SMTO_NORMAL, 20000, &answer);
    ASSERT_GT(SendMessageA(GetDlgItem(paths, IDC_PATH_WAYPOINTS), LB_GETCOUNT, 0, 0), 0) << count << " routes listed";
    PostMessageA(GetDlgItem(paths, IDC_PATH_SAVE_AS), BM_CLICK, 0, 0);
    EXPECT_TRUE(saveAs(process, installed.orbiscapeData + "Standard Route.occ"));
    PostMessageA(paths, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(paths); }, 30000));

    PostMessageA(dialog, WM_COMMAND, IDM_QUIT, 0);
    EXPECT_TRUE(orbiscape.waitForExit(60000));
}

TEST(StandardUser, AWateredPlantKeepsItsWaterWhenItsServerRestarts) {
    Installation installed;
    RunningProgram manager(installed.leafkeeper + "Leafkeeper.exe", "", SW_SHOWNORMAL);
    ASSERT_TRUE(manager.started());
    HWND dialog = waitForDialog(manager.processId(), IDC_PLANT_LIST);
    ASSERT_NE(dialog, nullptr) << "no Leafkeeper dialog";
    // An older manager kept its plants in the program folder.
    std::string plant = installed.plants + "ROVUZ10E.PLT";
    EXPECT_TRUE(exists(plant)) << "the shipped plant is the user's now";
    if (!exists(plant)) plant = installed.leafkeeper + "Data\\ROVUZ10E.PLT";
    // A plant that has drunk most of its water since it was shipped.
    {
        std::string bytes = fileBytes(plant);
        const double thirsty = 0.3;
        if (bytes.size() >= kWaterOffset + sizeof thirsty) {
            std::memcpy(bytes.data() + kWaterOffset, &thirsty, sizeof thirsty);
            std::ofstream(plant, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
        }
    }
    // The first start ticks the rubber plant; OK starts its server.
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    HWND server = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (server = FindWindowA("LeafkeeperMainWnd", nullptr)) != nullptr; }, 60000))
        << "no plant server";
    const double before = waterOf(plant);

    const UINT library = RegisterWindowMessageA(kScenehookMessageName);
    DWORD serverProcess = 0;
    GetWindowThreadProcessId(server, &serverProcess);
    // What a double-click on the plant does: the library asks for the dialog.
    PostMessageA(server, library, SH_OPEN_DIALOG, 0);
    HWND care = waitForDialog(serverProcess, IDC_PAGE_TABS);
    ASSERT_NE(care, nullptr) << "no plant dialog";
    HWND water = nullptr;
    waitUntil([&] {
        EnumChildWindows(care, findWaterButton, reinterpret_cast<LPARAM>(&water));
        return water != nullptr;
    });
    ASSERT_NE(water, nullptr);
    PostMessageA(water, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    testing_support::pumpFor(3000);
    PostMessageA(water, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    testing_support::pumpFor(500);
    PostMessageA(care, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(care); }, 30000));

    // The server ends as Windows or the manager ends it, saving the plant.
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, serverProcess);
    PostMessageA(server, WM_CLOSE, 0, 0);
    if (process) {
        EXPECT_EQ(WaitForSingleObject(process, 60000), WAIT_OBJECT_0);
        CloseHandle(process);
    }
    const double watered = waterOf(plant);
    EXPECT_GT(watered, before + 0.1) << "the water was saved into the user's plant file";

    // Started again by the manager (Cancel hides it; OK starts what is ticked).
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(waitUntil([&] { return (server = FindWindowA("LeafkeeperMainWnd", nullptr)) != nullptr; }, 60000));
    // Its first pass rewrites the file: a plant that had forgotten its care
    // would write its old water back.
    testing_support::pumpFor(5000);
    EXPECT_GT(waterOf(plant), before + 0.1) << "after the restart the plant still has its water";
    EXPECT_NEAR(waterOf(plant), watered, 0.05);

    PostMessageA(dialog, WM_COMMAND, IDC_QUIT, 0);  // Quit closes the plants
    EXPECT_TRUE(manager.waitForExit(60000));
}
