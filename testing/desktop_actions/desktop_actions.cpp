// What a user and other programs do to a desktop on which plants are shown,
// for scripts/plants-in-virtual-desktop; one action per run:
//   desktop_actions wallpaper PATH      sets the wallpaper, as any program may
//   desktop_actions orbiscape COMMAND   posts a menu command (40034 "Update
//                                       now", 40032 "Quit") to Orbiscape
//   desktop_actions cover L T R B       shows a window over that screen area,
//                                       then moves it away and ends
//   desktop_actions display W H         switches the screen to W x H pixels
//   desktop_actions close-plant FILE    closes the server showing that plant
//                                       file, as the plant manager does
//   desktop_actions witness FILE        until ended, adds a line to FILE for
//                                       every wallpaper change announced,
//                                       after a first line "ready"
// Exit status 0 when done, 1 when it could not be done, 2 on a wrong call.
// With --done FILE first, a line "ACTION STATUS" is added to FILE at the end:
// a script that starts it in a Wine desktop cannot wait for it otherwise.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plant/server/drawing_library/scenehook.h"
#include "testing/instance_window.h"

namespace {

int setWallpaper(const char* path) {
    const BOOL done =
        SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(path), SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
    return done ? 0 : 1;
}

int commandOrbiscape(const char* command) {
    const long id = std::strtol(command, nullptr, 10);
    HWND dialog = testing_support::waitForInstanceWindow("Software\\Tandemix\\Orbiscape");
    if (id <= 0 || !dialog) return 1;
    return PostMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(id), 0) ? 0 : 1;
}

LRESULT CALLBACK coverProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) {
        RECT client;
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        return 1;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int coverAndMoveAway(const RECT& area) {
    WNDCLASSA windowClass;
    std::memset(&windowClass, 0, sizeof windowClass);
    windowClass.lpfnWndProc = coverProcedure;
    windowClass.lpszClassName = "DesktopActionsCover";
    if (!RegisterClassA(&windowClass)) return 1;
    HWND window =
        CreateWindowExA(WS_EX_TOOLWINDOW, windowClass.lpszClassName, "Cover", WS_POPUP | WS_VISIBLE, area.left,
                        area.top, area.right - area.left, area.bottom - area.top, nullptr, nullptr, nullptr, nullptr);
    if (!window) return 1;
    // Long enough for everybody to paint what lies under and over it.
    testing_support::pumpFor(1500);
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    testing_support::pumpFor(500);
    DestroyWindow(window);
    return 0;
}

int switchDisplay(const char* width, const char* height) {
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof mode);
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = static_cast<DWORD>(std::atoi(width));
    mode.dmPelsHeight = static_cast<DWORD>(std::atoi(height));
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    return ChangeDisplaySettingsA(&mode, 0) == DISP_CHANGE_SUCCESSFUL ? 0 : 1;
}

// The plant found by its file through the library's shared block, then
// closed with WM_CLOSE; done once its window is gone.
int closePlant(const char* file) {
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, kScenehookSharedMemoryName);
    if (!mapping) return 1;
    auto* block = static_cast<SharedDrawBlock*>(MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
    HWND found = nullptr;
    if (block) {
        const UINT message = RegisterWindowMessageA(kScenehookMessageName);
        std::memset(block->lookupPath, 0, sizeof block->lookupPath);
        std::strncpy(block->lookupPath, file, sizeof block->lookupPath - 1);
        const std::uint32_t count = block->plantCount < kScenehookMaxPlants ? block->plantCount : kScenehookMaxPlants;
        for (std::uint32_t i = 0; i < count && !found; ++i) {
            HWND plant = windowFromStoredHandle(block->plants[i]);
            DWORD_PTR answer = 1;
            if (IsWindow(plant) &&
                SendMessageTimeoutA(plant, message, SH_MATCH_FILE, 0, SMTO_ABORTIFHUNG, 5000, &answer) && answer == 0)
                found = plant;
        }
        UnmapViewOfFile(block);
    }
    CloseHandle(mapping);
    if (!found) return 1;
    PostMessageA(found, WM_CLOSE, 0, 0);
    return testing_support::waitUntil([&] { return !IsWindow(found); }, 30000) ? 0 : 1;
}

const char* witnessFile = nullptr;

LRESULT CALLBACK witnessProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETTINGCHANGE && wParam == SPI_SETDESKWALLPAPER) {
        if (FILE* file = std::fopen(witnessFile, "a")) {
            std::fprintf(file, "wallpaper %lu\n", GetTickCount());
            std::fclose(file);
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A hidden top-level window: the announcement goes to every one.
int witnessWallpaperChanges(const char* file) {
    witnessFile = file;
    WNDCLASSA windowClass;
    std::memset(&windowClass, 0, sizeof windowClass);
    windowClass.lpfnWndProc = witnessProcedure;
    windowClass.lpszClassName = "DesktopActionsWitness";
    if (!RegisterClassA(&windowClass)) return 1;
    if (!CreateWindowExA(0, windowClass.lpszClassName, "Witness", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                         nullptr))
        return 1;
    // The first line says that it listens.
    if (FILE* log = std::fopen(file, "a")) {
        std::fprintf(log, "ready\n");
        std::fclose(log);
    }
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    return 0;
}

int act(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "wallpaper") == 0) return setWallpaper(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "orbiscape") == 0) return commandOrbiscape(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "close-plant") == 0) return closePlant(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "display") == 0) return switchDisplay(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "witness") == 0) return witnessWallpaperChanges(argv[2]);
    if (argc == 6 && std::strcmp(argv[1], "cover") == 0) {
        const RECT area{std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5])};
        return coverAndMoveAway(area);
    }
    std::fprintf(
        stderr,
        "usage: desktop_actions [--done FILE] wallpaper PATH | orbiscape COMMAND | cover LEFT TOP RIGHT BOTTOM |\n"
        "       display WIDTH HEIGHT | close-plant FILE | witness FILE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* doneFile = nullptr;
    if (argc >= 3 && std::strcmp(argv[1], "--done") == 0) {
        doneFile = argv[2];
        argv[2] = argv[0];
        argv += 2;
        argc -= 2;
    }
    const int status = act(argc, argv);
    if (doneFile) {
        if (FILE* file = std::fopen(doneFile, "a")) {
            std::fprintf(file, "%s %d\n", argc > 1 ? argv[1] : "-", status);
            std::fclose(file);
        }
    }
    return status;
}
