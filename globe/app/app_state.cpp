#include "globe/app/app_state.h"

AppState app;

// Any fixed value serves; it only has to differ from the plant manager's.
const InstanceGuard kOrbiscapeInstance = {kSettingsKey, kProductName, 0x4F524253u /* "ORBS" */, false, true};

const AutostartShortcut kOrbiscapeAutostart = {kProductName, "-MINIMIZE", 0, 58, 57, 59, 57};

void pumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        // A quit during a wait belongs to the message loop: put it back and
        // stop, or the program would never end.
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void chooseOutputSize(std::int32_t multiMon, int virtualWidth, int virtualHeight, int screenWidth, int screenHeight,
                      std::int32_t* width, std::int32_t* height) {
    if (multiMon == 1 && virtualWidth != 0 && virtualHeight != 0) {
        *width = virtualWidth;
        *height = virtualHeight;
    } else {
        *width = screenWidth;
        *height = screenHeight;
    }
}
