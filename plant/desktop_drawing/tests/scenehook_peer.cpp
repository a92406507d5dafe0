// The other process of the library's tests.
//   scenehook_peer manager FILE
//     does what the plant manager does to find a running plant, without the
//     library: opens the shared block by name, writes FILE as the lookup path
//     and asks each listed plant with SH_MATCH_FILE. Exit code 100 + the index
//     of the plant that answered 0; 2 no block, 3 no plant answered.
//   scenehook_peer plant FILE READY_EVENT
//     a plant server in miniature: loads Scenehook.dll, registers a plant
//     window of its own that paints a blue square, sets READY_EVENT and runs
//     until the window gets WM_CLOSE, then unregisters. WM_APP sent to the
//     window calls Scenehook_Rehook, repaints the plant and returns Rehook's
//     result. Exit code 0; 2 no library, 3 registration refused.

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "plant/server/drawing_library/scenehook.h"

namespace {

constexpr char kPlantClass[] = "ScenehookPeerPlant";
// The peer's plant, in screen coordinates, and the colour it paints.
constexpr RECT kPeerPlant{600, 300, 700, 400};
constexpr COLORREF kPeerColour = RGB(30, 60, 220);

struct Library {
    decltype(&Scenehook_Register) registerPlant = nullptr;
    decltype(&Scenehook_Unregister) unregisterPlant = nullptr;
    decltype(&Scenehook_Update) update = nullptr;
    decltype(&Scenehook_Rehook) rehook = nullptr;
    SharedDrawBlock** block = nullptr;
};
Library library;
const char* plantFile = "";

int findPlant(const char* file) {
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, kScenehookSharedMemoryName);
    if (!mapping) return 2;
    auto* block = static_cast<SharedDrawBlock*>(
        MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(SharedDrawBlock)));
    if (!block) {
        CloseHandle(mapping);
        return 2;
    }
    std::strncpy(block->lookupPath, file, kScenehookLookupPathSize - 1);
    block->lookupPath[kScenehookLookupPathSize - 1] = '\0';
    int result = 3;
    const std::uint32_t count = block->plantCount < kScenehookMaxPlants ? block->plantCount : kScenehookMaxPlants;
    for (std::uint32_t i = 0; i < count && result == 3; ++i) {
        DWORD_PTR answer = 1;
        if (SendMessageTimeoutA(windowFromStoredHandle(block->plants[i]), block->message, SH_MATCH_FILE, 0,
                                SMTO_NORMAL | SMTO_ABORTIFHUNG, 5000, &answer) &&
            answer == 0)
            result = 100 + static_cast<int>(i);
    }
    UnmapViewOfFile(block);
    CloseHandle(mapping);
    return result;
}

void paintPlant(HWND target) {
    HRGN region = createPaintRegion(**library.block);
    HDC dc = GetDC(target);
    SelectClipRgn(dc, region);
    RECT square = kPeerPlant;
    MapWindowPoints(nullptr, target, reinterpret_cast<POINT*>(&square), 2);
    HBRUSH brush = CreateSolidBrush(kPeerColour);
    FillRect(dc, &square, brush);
    DeleteObject(brush);
    ReleaseDC(target, dc);
    if (region) DeleteObject(region);
}

LRESULT CALLBACK plantProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == RegisterWindowMessageA(kScenehookMessageName)) {
        switch (wParam) {
            case SH_PAINT:
                paintPlant(reinterpret_cast<HWND>(lParam));
                return 0;
            case SH_REPAINT:
                library.update(&kPeerPlant);
                return 0;
            case SH_MATCH_FILE:
                return _strnicmp((*library.block)->lookupPath, plantFile, kScenehookLookupPathSize) == 0 ? 0 : 1;
            default:
                return 0;
        }
    }
    switch (message) {
        case WM_APP: {
            // Rehooks, then paints before answering, so that the asker sees
            // what a painting in this process does to the block.
            const BOOL result = library.rehook(&kPeerPlant);
            library.update(&kPeerPlant);
            MSG paint;
            while (PeekMessageA(&paint, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageA(&paint);
            return result;
        }
        case WM_CLOSE:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

int runPlant(const char* readyEvent) {
    HMODULE module = LoadLibraryA("Scenehook.dll");
    if (!module) return 2;
    library.registerPlant = reinterpret_cast<decltype(library.registerPlant)>(
        reinterpret_cast<void*>(GetProcAddress(module, "Scenehook_Register")));
    library.unregisterPlant = reinterpret_cast<decltype(library.unregisterPlant)>(
        reinterpret_cast<void*>(GetProcAddress(module, "Scenehook_Unregister")));
    library.update =
        reinterpret_cast<decltype(library.update)>(reinterpret_cast<void*>(GetProcAddress(module, "Scenehook_Update")));
    library.rehook =
        reinterpret_cast<decltype(library.rehook)>(reinterpret_cast<void*>(GetProcAddress(module, "Scenehook_Rehook")));
    library.block = reinterpret_cast<SharedDrawBlock**>(GetProcAddress(module, "Scenehook_SharedMem"));
    if (!library.registerPlant || !library.unregisterPlant || !library.update || !library.rehook || !library.block ||
        !*library.block)
        return 2;

    WNDCLASSA windowClass;
    std::memset(&windowClass, 0, sizeof windowClass);
    windowClass.lpfnWndProc = plantProcedure;
    windowClass.lpszClassName = kPlantClass;
    RegisterClassA(&windowClass);
    HWND plant = CreateWindowExA(0, kPlantClass, "Leafkeeper", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (!plant || !library.registerPlant(plant, plantFile)) return 3;
    library.update(&kPeerPlant);
    if (HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, readyEvent)) {
        SetEvent(ready);
        CloseHandle(ready);
    }
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    library.unregisterPlant(plant);
    DestroyWindow(plant);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "manager") == 0) return findPlant(argv[2]);
    if (argc >= 4 && std::strcmp(argv[1], "plant") == 0) {
        plantFile = argv[2];
        return runPlant(argv[3]);
    }
    return 1;
}
