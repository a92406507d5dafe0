#pragma once
// The plant server's process-wide state. The main thread owns it; the worker
// owns the plant while it runs (the windows read its snapshot and hand it
// care requests, plant_worker.h) and shares the view.

#include <windows.h>

#include <cstdint>
#include <string>

#include "common/win32_handles.h"
#include "plant/engine/plant_file.h"
#include "plant/server/plant_view.h"
#include "plant/server/plant_worker.h"
#include "plant/server/server_geometry.h"
#include "plant/server/server_settings.h"
#include "plant/server/worker_host.h"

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
    WorkerWindowHost workerHost{view};
    PlantWorker worker;
    // Named after the plant file: while it exists, a server keeps the plant.
    ScopedHandle plantEvent;
    // Fixed while the server runs; taken before the worker owns the plant.
    std::uint32_t stepSeconds = 1;
    HWND mainWindow = nullptr;
    // The plant dialog while it exists; it takes the accelerators.
    HWND plantDialog = nullptr;
    // The welcome dialog while it is shown.
    HWND welcomeDialog = nullptr;
    HACCEL accelerators = nullptr;
    ScopedIcon plantIcon;
    ScopedIcon smallPlantIcon;  // 16 x 16, for the plant dialog
    ScopedGdiObject<HFONT> boldDialogFont;
    UINT libraryMessage = 0;
    // Timer ticks, and the tick of the last step the timer asked for.
    std::uint32_t ticks = 0;
    std::uint32_t lastStepTick = 0;
    bool registered = false;
    bool shutDown = false;
};

extern ServerState server;
