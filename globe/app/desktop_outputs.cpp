#include "globe/app/desktop_outputs.h"

#include <windows.h>

// The Active Desktop interface in shlobj.h is declared only after wininet.h.
#include <wininet.h>

#include <shlobj.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "common/desktop_repaint.h"
#include "common/registry.h"
#include "common/win32_handles.h"
#include "globe/app/app_state.h"
#include "globe/engine/view_settings.h"
#include "globe/screensaver/interface/saver_interface.h"

static_assert(std::string_view(kSaverProgramKey) == kSettingsKey, "the module reads the program's own key");

bool wallpaperApplied = false;

namespace {

constexpr DWORD kPathChars = MAX_PATH;
// Every change is written to the user profile and announced to all windows.
constexpr UINT kUpdateAndBroadcast = SPIF_UPDATEINIFILE | SPIF_SENDCHANGE;
constexpr char kDesktopKey[] = "Control Panel\\Desktop";
constexpr std::int32_t kShortestInterval = 1;
constexpr std::int32_t kLongestInterval = 1000;
// How long the program's end waits for the desktop before showing the
// windows it covered again.
constexpr DWORD kRepaintsAtExitMilliseconds = 1000;

ViewSettings& wallpaperRecord() {
    return app.outputSettings[OUTPUT_WALLPAPER];
}
ViewSettings& screenSaverRecord() {
    return app.outputSettings[OUTPUT_SCREENSAVER];
}
bool spanAllMonitors() {
    return app.options.multiMon == 1;
}

// A backed-up path goes back into SYSTEM.INI or the wallpaper setting; one
// with control characters (a line break would add lines to the INI file) is
// not a path anybody chose, so it restores as none.
bool plainPath(const char* path) {
    for (const char* c = path; *c; ++c)
        if (static_cast<unsigned char>(*c) < 0x20) return false;
    return true;
}

void writeBackup(const char* name, const char* path, const DWORD* timeout) {
    ScopedRegKey key;
    if (!registry::createKey(kSettingsKey, kProductName, key.receive())) return;
    registry::writeString(key.get(), name, path);
    if (timeout) registry::writeDword(key.get(), "BackupSSTimeout", *timeout);
}

// The backed-up path (empty when absent, unreadable or not a plain path).
std::string readBackupPath(const char* name, DWORD* timeout) {
    char path[kPathChars] = "";
    ScopedRegKey key;
    if (registry::createKey(kSettingsKey, kProductName, key.receive())) {
        registry::readString(key.get(), name, path, sizeof path);
        if (timeout) registry::readExactBinary(key.get(), "BackupSSTimeout", timeout, sizeof *timeout);
    }
    return plainPath(path) ? path : "";
}

std::string shortOrSame(const std::string& path) {
    char shortPath[kPathChars];
    DWORD length = GetShortPathNameA(path.c_str(), shortPath, kPathChars);
    return (length > 0 && length < kPathChars) ? shortPath : path;
}

void setDesktopWallpaper(const char* path) {
    SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(path), kUpdateAndBroadcast);
}

// One image over all monitors: a single tile whose origin is the virtual
// screen's top-left corner, then the system reloads the wallpaper.
void spanWallpaper(const std::string& path) {
    ScopedRegKey key;
    if (registry::createKey(kDesktopKey, nullptr, key.receive())) {
        char number[16];
        registry::writeString(key.get(), "Wallpaper", path.c_str());
        registry::writeString(key.get(), "WallpaperStyle", "0");
        registry::writeString(key.get(), "TileWallpaper", "1");
        wsprintfA(number, "%d", GetSystemMetrics(SM_XVIRTUALSCREEN));
        registry::writeString(key.get(), "WallpaperOriginX", number);
        wsprintfA(number, "%d", GetSystemMetrics(SM_YVIRTUALSCREEN));
        registry::writeString(key.get(), "WallpaperOriginY", number);
    }
    SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, nullptr, kUpdateAndBroadcast);
}

void deleteWallpaperOrigin() {
    ScopedRegKey key;
    if (!registry::createKey(kDesktopKey, nullptr, key.receive())) return;
    registry::deleteValue(key.get(), "WallpaperOriginX");
    registry::deleteValue(key.get(), "WallpaperOriginY");
}

// Whether the shell draws the desktop as a web page (Active Desktop). Looked
// up by name: shells without SHGetSettings have no web desktop either.
bool desktopShowsWebContent() {
    HMODULE shell = LoadLibraryA("shell32.dll");
    if (!shell) return false;
    using GetSettings = void(WINAPI*)(SHELLFLAGSTATE*, DWORD);
    auto getSettings = reinterpret_cast<GetSettings>(reinterpret_cast<void*>(GetProcAddress(shell, "SHGetSettings")));
    SHELLFLAGSTATE state{};
    if (getSettings) getSettings(&state, SSF_DESKTOPHTML);
    FreeLibrary(shell);
    return state.fDesktopHTML != 0;
}

// A web desktop keeps its own wallpaper setting; it has to be told too.
int setActiveDesktopWallpaper(const std::string& path) {
    ScopedComApartment apartment;
    ScopedComPtr<IActiveDesktop> desktop;
    if (FAILED(CoCreateInstance(CLSID_ActiveDesktop, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveDesktop,
                                desktop.receiveVoid())) ||
        !desktop)
        return 0;
    wchar_t wide[kPathChars] = L"";
    if (MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, kPathChars) == 0) wide[0] = L'\0';
    int result = static_cast<int>(desktop->SetWallpaper(wide, 0));
    desktop->ApplyChanges(AD_APPLY_ALL);
    return result;
}

}  // namespace

bool screenSaverIsOurs() {
    char path[kPathChars] = "";
    GetPrivateProfileStringA("boot", "SCRNSAVE.EXE", "", path, kPathChars, "SYSTEM.INI");
    UINT timeout = 0;
    SystemParametersInfoA(SPI_GETSCREENSAVETIMEOUT, 0, &timeout, 0);
    if (lstrcmpiA(path, app.screenSaverFilePath.c_str()) != 0) {
        DWORD seconds = timeout;
        writeBackup("BackupSSPath", path, &seconds);
        return false;
    }
    // The record keeps whole minutes within the range its page offers.
    screenSaverRecord().interval =
        std::clamp(static_cast<std::int32_t>(timeout / 60), kShortestInterval, kLongestInterval);
    return true;
}

void applyScreenSaverMode(bool on) {
    std::string path;
    DWORD timeout = 0;
    if (on) {
        path = app.screenSaverFilePath;
        timeout = static_cast<DWORD>(screenSaverRecord().interval) * 60;
    } else {
        if (!screenSaverIsOurs()) return;
        path = readBackupPath("BackupSSPath", &timeout);
    }
    WritePrivateProfileStringA("boot", "SCRNSAVE.EXE", path.c_str(), "SYSTEM.INI");
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, kUpdateAndBroadcast);
    SystemParametersInfoA(SPI_SETSCREENSAVETIMEOUT, timeout, nullptr, kUpdateAndBroadcast);
}

bool wallpaperIsOurs() {
    char current[kPathChars] = "";
    GetProfileStringA("Desktop", "Wallpaper", "", current, kPathChars);
    if (lstrcmpiA(shortOrSame(current).c_str(), shortOrSame(app.wallpaperImagePath).c_str()) == 0) return true;
    writeBackup("BackupWPPath", current, nullptr);
    return false;
}

int applyWallpaperMode(bool on) {
    if (!on && !wallpaperApplied) return 0;
    std::string path;
    if (on) {
        path = app.wallpaperImagePath;
        if (spanAllMonitors())
            spanWallpaper(path);
        else
            setDesktopWallpaper(path.c_str());
    } else {
        path = readBackupPath("BackupWPPath", nullptr);
        deleteWallpaperOrigin();
        setDesktopWallpaper(path.c_str());
    }
    wallpaperApplied = on;
    int result = desktopShowsWebContent() ? setActiveDesktopWallpaper(path) : 0;
    if (!on) InvalidateRect(nullptr, nullptr, TRUE);
    // Where the desktop's repaint covers the windows above it, every window,
    // the plants' and other programs' too, is shown again once it is done.
    repaintAllWindowsAfterDesktop();
    return result;
}

bool screenSaverRunning() {
    ScopedRegKey key;
    if (!registry::openKeyForReading(kSettingsKey, key.receive())) return false;
    std::uint32_t active = 0;
    registry::readExactBinary(key.get(), kScreenSaverActiveValue, &active, sizeof active);
    return active != 0;
}

namespace {

struct Coverage {
    HRGN uncovered;
    bool covered;
};

// A colour-keyed layered window, such as the surface the desktop plants are
// drawn on, shows the desktop wherever it has nothing to draw: counting it
// would stop the wallpaper refreshes for as long as a plant is shown.
bool showsTheDesktopThrough(HWND window) {
    if (!(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_LAYERED)) return false;
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    return GetLayeredWindowAttributes(window, &key, &alpha, &flags) && (flags & LWA_COLORKEY);
}

BOOL CALLBACK subtractWindow(HWND window, LPARAM parameter) {
    auto* coverage = reinterpret_cast<Coverage*>(parameter);
    if (!IsWindowVisible(window)) return TRUE;
    char className[64] = "";
    GetClassNameA(window, className, sizeof className);
    if (lstrcmpiA(className, "Progman") == 0) return TRUE;
    if (showsTheDesktopThrough(window)) return TRUE;
    RECT bounds;
    if (!GetWindowRect(window, &bounds)) return TRUE;
    HRGN windowRegion = CreateRectRgnIndirect(&bounds);
    int left = CombineRgn(coverage->uncovered, coverage->uncovered, windowRegion, RGN_DIFF);
    DeleteObject(windowRegion);
    if (left == NULLREGION) {
        coverage->covered = true;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

bool desktopVisible() {
    Coverage coverage{CreateRectRgn(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                                    GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1),
                      false};
    if (!coverage.uncovered) return true;
    EnumWindows(subtractWindow, reinterpret_cast<LPARAM>(&coverage));
    DeleteObject(coverage.uncovered);
    return !coverage.covered;
}

void installDesktopOutputsAtStart() {
    if (screenSaverIsOurs()) screenSaverRecord().active = 1;
    if (screenSaverRecord().active) applyScreenSaverMode(true);
    if (wallpaperIsOurs()) wallpaperRecord().active = 1;
    if (wallpaperRecord().active) applyWallpaperMode(true);
}

void restoreUserOutputs() {
    applyScreenSaverMode(false);
    applyWallpaperMode(false);
    // The repaints of the restored desktop's windows would end with us.
    finishRepaintsAfterDesktop(kRepaintsAtExitMilliseconds);
}

bool refreshWallpaperOutput(int* result) {
    *result = 0;
    if (!wallpaperRecord().active) return true;
    if (!screenSaverRunning() && !desktopVisible()) return false;
    wallpaperRecord().active = wallpaperIsOurs() ? 1 : 0;
    if (wallpaperRecord().active) *result = applyWallpaperMode(true);
    return true;
}

void recordProgramFolders(const char* programFolder, const char* dataFolder) {
    ScopedRegKey key;
    if (!registry::createKey(kSettingsKey, kProductName, key.receive())) return;
    registry::writeString(key.get(), kProgramFolderValue, programFolder);
    registry::writeString(key.get(), kDataFolderValue, dataFolder);
}
