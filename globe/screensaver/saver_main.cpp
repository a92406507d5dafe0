// Entry point of Orbiscape.scr, the globe program's screen saver: shows the
// program's screen-saver picture full screen or in the display settings'
// preview, and hands "configure" over to the program.

#include <windows.h>

#include <string>

#include "common/stored_handle.h"
#include "globe/screensaver/interface/saver_interface.h"
#include "globe/screensaver/saver_command_line.h"
#include "globe/screensaver/saver_system.h"
#include "globe/screensaver/saver_window.h"
#include "resources/screensaver_resource.h"

namespace {

void sayNotInstalled(HINSTANCE instance, HWND owner) {
    char text[160] = "", caption[64] = "";
    LoadStringA(instance, IDS_NOT_INSTALLED, text, sizeof text);
    LoadStringA(instance, IDS_DESCRIPTION, caption, sizeof caption);
    MessageBoxA(IsWindow(owner) ? owner : nullptr, text, caption, MB_OK | MB_ICONINFORMATION);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    SaverRequest request;
    if (!parseSaverCommandLine(commandLine, &request)) return 0;

    bool showing = request.mode == SaverMode::Show && claimShowing();
    if (request.mode == SaverMode::Show && !showing) return 0;  // one is already on the screen
    // A screen saver that ended abnormally left its flag set; nobody shows now.
    if (!showing && !anotherInstanceShows()) setScreenSaverActive(false);

    std::string folder = registeredProgramFolder();
    if (request.mode == SaverMode::Configure) {
        if (folder.empty() || !startGlobeProgram(folder, kConfigureScreenSaverOption, SW_SHOWNORMAL))
            sayNotInstalled(instance, windowFromStoredHandle(request.window));
        return 0;
    }

    SaverWindowSetup setup;
    setup.mode = request.mode;
    // The picture lies in the user's data folder; an older program kept it
    // in its own folder.
    std::string pictureFolder = registeredDataFolder();
    if (pictureFolder.empty()) pictureFolder = folder;
    if (!pictureFolder.empty()) setup.picturePath = pictureFolder + kScreenSaverImageName;
    if (request.mode == SaverMode::Preview) {
        setup.previewParent = windowFromStoredHandle(request.window);
        if (!IsWindow(setup.previewParent)) return 0;
        runSaverWindow(instance, setup);
        return 0;
    }

    setScreenSaverActive(true);
    // A running program renders a fresh picture; a program that does not run
    // yet starts in the tray and keeps the picture up to date from then on.
    if (!folder.empty()) startGlobeProgram(folder, kRenderScreenSaverOption, SW_SHOWMINNOACTIVE);
    runSaverWindow(instance, setup);
    setScreenSaverActive(false);
    return 0;
}
