#pragma once
// The plant server's process-wide state. The main thread owns it; the worker
// shares only the plant (whose header and nodes it owns while it runs), the
// view and its own words (plant_worker.h).

#include <windows.h>

#include <cstdint>
#include <string>

#include "common/win32_handles.h"
#include "plant/engine/plant_file.h"
#include "plant/server/plant_view.h"
#include "plant/server/plant_worker.h"
#include "plant/server/server_geometry.h"
#include "plant/server/server_settings.h"

inline constexpr char kServerWindowClass[] = "LeafkeeperMainWnd";
inline constexpr char kServerWindowTitle[] = "Leafkeeper";
inline constexpr char kServerEventPattern[] = "LeafkeeperEvent_%s";
inline constexpr UINT_PTR kStepTimer = 0x1000;
inline constexpr UINT kStepTimerMilliseconds = 1000;

struct ServerState {
    HINSTANCE instance = nullptr;
    std::string setupPath;  // the product folder, ending in a backslash
    PlantOptions options;
    DisplayMode startMode;
    Plant plant;
    PlantView view;
    PlantWorker worker;
    HWND mainWindow = nullptr;
    // The plant dialog while it exists; it takes the accelerators.
    HWND plantDialog = nullptr;
    // The welcome dialog while it is shown.
    HWND welcomeDialog = nullptr;
    HACCEL accelerators = nullptr;
    ScopedIcon plantIcon;
    ScopedGdiObject<HFONT> boldDialogFont;
    UINT libraryMessage = 0;
    // Timer ticks, and the tick of the last step the timer asked for.
    std::uint32_t ticks = 0;
    std::uint32_t lastStepTick = 0;
    bool registered = false;
    bool shutDown = false;
};

extern ServerState server;
