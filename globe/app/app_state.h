#pragma once
// Process-wide state of Orbiscape.exe, owned by the user-interface thread.

#include <windows.h>

#include <cstdint>
#include <string>

#include "common/autostart.h"
#include "common/dialog_fields.h"
#include "common/single_instance.h"
#include "globe/engine/view_settings.h"

inline constexpr char kProductName[] = "Orbiscape";
inline constexpr char kSettingsKey[] = "Software\\Tandemix\\Orbiscape";

extern const InstanceGuard kOrbiscapeInstance;
extern const AutostartShortcut kOrbiscapeAutostart;

// Private messages of the main dialog.
inline constexpr UINT MSG_TRAY_NOTIFY = 0x8003;
inline constexpr UINT MSG_RENDER_REQUEST = 0x8005;

// Result codes of the start-up shown with string 10.
inline constexpr int kErrorMainDialog = 50;

struct AppState {
    HINSTANCE instance = nullptr;
    HWND mainDialog = nullptr;
    // The records and options the registry keeps and the dialogs edit; the
    // render jobs copy from them when they start.
    ViewSettings outputSettings[OUTPUT_COUNT] = {defaultOutputSettings(OUTPUT_WALLPAPER),
                                                 defaultOutputSettings(OUTPUT_SCREENSAVER)};
    ViewSettings mapPreviewSettings = defaultMapPreviewSettings();
    ProgramOptions options;
    // The REG_SZ "CloudURL": the cloud picture the user chose; empty for the
    // default composite (on the "CloudServer" host when one is set).
    std::string cloudUrl;
    std::string wallpaperImagePath;    // the user's data folder + "Orbiscape.bmp"
    std::string screenSaverImagePath;  // the user's data folder + "OCScrsvr.bmp"
    // "Orbiscape.scr" beside the program (an older installation's in the
    // Windows folder), short form when it exists.
    std::string screenSaverFilePath;
    std::int32_t outputWidth = 0;
    std::int32_t outputHeight = 0;
    std::int32_t startupError = 0;
};
extern AppState app;

// Handles every waiting message of the thread, without dialog processing, so
// that windows stay alive while a wait loop polls its flags.
void pumpMessages();

// The size of the wallpaper and screen-saver images: the virtual screen when
// "MultiMon" is 1 and the system reports one, else the primary screen.
void chooseOutputSize(std::int32_t multiMon, int virtualWidth, int virtualHeight, int screenWidth, int screenHeight,
                      std::int32_t* width, std::int32_t* height);
