// Entry point of Orbiscape.exe: hand a request to a running instance, or
// start up in a fixed order, run the message loop, and shut down.

#include <windows.h>

#include <commctrl.h>

#include "common/program_support.h"
#include "common/registry.h"
#include "common/user_folder.h"
#include "common/win32_handles.h"
#include "globe/app/app_state.h"
#include "globe/app/cloud_wiring.h"
#include "globe/app/command_line.h"
#include "globe/app/desktop_outputs.h"
#include "globe/app/main_dialog.h"
#include "globe/app/map_progress_dialog.h"
#include "globe/app/older_files.h"
#include "globe/app/render_wiring.h"
#include "globe/app/settings_store.h"
#include "globe/app/start_image.h"
#include "globe/app/tray_icon.h"
#include "globe/cities/dst_rules.h"
#include "globe/engine/program_folder.h"
#include "globe/engine/random_table.h"
#include "globe/engine/view_settings.h"
#include "globe/render/map_preparation.h"
#include "globe/render/render_jobs.h"
#include "globe/screensaver/interface/saver_interface.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "resources/orbiscape_resource.h"

namespace {

constexpr int kMainDialogAttempts = 10;
constexpr DWORD kMainDialogRetryMs = 1000;
// Every render polls its abort flag after each pixel, so a few rounds of
// 50 ms are plenty; the bound keeps a stuck disk from holding the shutdown.
constexpr int kShutdownWaitRounds = 100;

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

// The folder an older version published before this start replaces it.
std::string publishedProgramFolder() {
    ScopedRegKey key;
    char stored[MAX_PATH] = "";
    if (!registry::openKeyForReading(kSettingsKey, key.receive()) ||
        !registry::readString(key.get(), kProgramFolderValue, stored, sizeof stored))
        return {};
    std::string folder = stored;
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    return folder;
}

// What the program writes goes to the user's own folder: a standard user may
// change neither the Windows folder nor an all-users program folder.
void chooseDataFolder() {
    programSupport.dataDir = userDataFolder(kProductName);
    if (programSupport.dataDir.empty()) programSupport.dataDir = programSupport.programDir;
    bringOverOlderFiles({publishedProgramFolder(), programSupport.programDir, windowsFolder()}, programSupport.dataDir);
}

void buildPaths() {
    app.wallpaperImagePath = programSupport.dataDir + "Orbiscape.bmp";
    app.screenSaverImagePath = programSupport.dataDir + "OCScrsvr.bmp";
    // Installed beside the program; an older all-users installation put it
    // into the Windows folder.
    app.screenSaverFilePath = programSupport.programDir + "Orbiscape.scr";
    if (!platform::fileExists(app.screenSaverFilePath.c_str()))
        app.screenSaverFilePath = windowsFolder() + "Orbiscape.scr";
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

// Unpacks the map packages that have no map file yet, with the progress
// dialog; 0 or the code shown with string 13.
int prepareMapFiles() {
    RenderContext context{programSupport.programDir, platform::currentTime(), app.options, nullptr};
    context.dataFolder = programSupport.dataDir;
    return prepareMapsWithProgressDialog(context);
}

void shutDown() {
    stopAllRenderJobs(kShutdownWaitRounds);
    restoreUserOutputs();
    clearRunningInstance(kOrbiscapeInstance);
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
    programFolderOfExecutable(executable, programSupport.programDir);

    // The city clocks take February's length of the year they start in.
    decideFebruaryLength(platform::currentTime());
    chooseDataFolder();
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

    chooseOutputSize(app.options.multiMon, GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN),
                     GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), &app.outputWidth, &app.outputHeight);
    // The tray icon and the dialog's window icon show the renders' progress.
    connectRenderJobs(&trayProgressSink);
    connectCloudUpdate();

    app.startupError = writeStartImageIfNeeded();
    if (app.startupError == 0) {
        // The screen saver finds the program and the picture through these.
        recordProgramFolders(programSupport.programDir.c_str(), programSupport.dataDir.c_str());
        installDesktopOutputsAtStart();
        HWND dialog = createMainDialogWithRetries();
        if (!dialog) {
            app.startupError = kErrorMainDialog;
        } else {
            if (options.configureStart) PostMessageA(dialog, WM_COMMAND, IDM_OPTIONS, -1);
            if (!options.startMinimized) ShowWindow(dialog, SW_SHOWNORMAL);
            recordRunningInstance(kOrbiscapeInstance, dialog);
            // Both outputs are wanted; the main dialog's timer starts them.
            queueRenderJobs(2);
            startFirstCloudUpdate();
            runMessageLoop();
        }
    }
    shutDown();
    return 0;
}
