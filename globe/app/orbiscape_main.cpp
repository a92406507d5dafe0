// Entry point of Orbiscape.exe: hand a request to a running instance, or
// start up in a fixed order, run the message loop, and shut down.

#include <windows.h>
#include <commctrl.h>

#include "common/program_support.h"
#include "globe/app/app_state.h"
#include "globe/app/command_line.h"
#include "globe/app/desktop_outputs.h"
#include "globe/app/main_dialog.h"
#include "globe/app/settings_store.h"
#include "globe/app/startup_steps.h"
#include "globe/engine/program_folder.h"
#include "globe/engine/random_table.h"
#include "globe/engine/view_settings.h"
#include "resources/orbiscape_resource.h"

namespace {

constexpr int kMainDialogAttempts = 10;
constexpr DWORD kMainDialogRetryMs = 1000;

void handOver(HWND running, const StartOptions& options) {
    if (options.screenSaverStart)
        PostMessageA(running, MSG_RENDER_REQUEST, 1, 1);
    else
        PostMessageA(running, WM_COMMAND, IDM_OPTIONS, options.configureStart ? -1 : 0);
}

std::string windowsFolder() {
    char folder[MAX_PATH] = "";
    UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
    std::string path = (length > 0 && length < MAX_PATH) ? folder : "C:\\Windows";
    if (path.back() != '\\') path += '\\';
    return path;
}

void buildPaths() {
    std::string windows = windowsFolder();
    app.wallpaperImagePath = windows + "Orbiscape.bmp";
    app.screenSaverImagePath = std::string(programDir) + "OCScrsvr.bmp";
    app.screenSaverFilePath = windows + "Orbiscape.scr";
    char shortPath[MAX_PATH];
    DWORD length = GetShortPathNameA(app.screenSaverFilePath.c_str(), shortPath, MAX_PATH);
    if (length > 0 && length < MAX_PATH) app.screenSaverFilePath = shortPath;
}

HWND createMainDialogWithRetries() {
    for (int attempt = 0; attempt < kMainDialogAttempts; ++attempt) {
        if (attempt > 0) Sleep(kMainDialogRetryMs);
        if (HWND dialog = createMainDialog()) return dialog;
    }
    return nullptr;
}

void runMessageLoop() {
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (app.mainDialog && IsDialogMessageA(app.mainDialog, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void shutDown() {
    stopRenderJobs();
    restoreUserDesktop();
    clearRunningInstance(kOrbiscapeInstance);
    removeTrayIcon();
    saveSettings();
    if (app.startupError != 0) showMessage(IDS_MAIN_WINDOW_FAILED, MB_ICONHAND, app.startupError);
    if (programSupport.boldDialogFont) DeleteObject(programSupport.boldDialogFont);
    programSupport.boldDialogFont = nullptr;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand) {
    StartOptions options;
    // SW_SHOWDEFAULT is what a start without any show request (a command
    // prompt, a script) brings; it asks for nothing, so it shows the dialog too.
    options.startMinimized = showCommand != SW_SHOWNORMAL && showCommand != SW_SHOWDEFAULT;
    parseCommandLine(commandLine, options);

    if (HWND running = findRunningInstance(kOrbiscapeInstance)) {
        handOver(running, options);
        return 0;
    }

    app.instance = instance;
    programSupport.instance = instance;
    programSupport.productName = kProductName;
    char executable[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, executable, MAX_PATH);
    setProgramDirFromExecutable(executable);
    programSupport.programDir = programDir;

    setUpCityFiles();
    buildPaths();

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_TAB_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    buildRandomTable(-1);
    programSupport.boldDialogFont = createBoldDialogFont();
    loadSettings();

    if (int code = prepareMapFiles()) {
        showMessage(IDS_MAP_FILE_FAILED, MB_ICONHAND, code);
        if (programSupport.boldDialogFont) DeleteObject(programSupport.boldDialogFont);
        return 0;
    }

    chooseOutputSize(programOptions.multiMon, GetSystemMetrics(SM_CXVIRTUALSCREEN),
                     GetSystemMetrics(SM_CYVIRTUALSCREEN), GetSystemMetrics(SM_CXSCREEN),
                     GetSystemMetrics(SM_CYSCREEN), &app.outputWidth, &app.outputHeight);
    connectRenderJobs();

    app.startupError = writeStartImageIfNeeded();
    if (app.startupError == 0) {
        recordProgramFolder(programDir);
        installDesktopOutputs();
        HWND dialog = createMainDialogWithRetries();
        if (!dialog) {
            app.startupError = kErrorMainDialog;
        } else {
            if (options.configureStart) PostMessageA(dialog, WM_COMMAND, IDM_OPTIONS, -1);
            if (!options.startMinimized) ShowWindow(dialog, SW_SHOWNORMAL);
            recordRunningInstance(kOrbiscapeInstance, dialog);
            requestFirstRenders();
            startFirstCloudUpdate();
            runMessageLoop();
        }
    }
    shutDown();
    return 0;
}
