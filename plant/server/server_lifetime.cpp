/*
 * Runs the plant server from start to exit code. runServer fills the shared server state step by
 * step, runs the message loop, then has shutdownServer save the plant and finish take down what is
 * left. A start that fails once the plant is loaded goes straight to finish, which therefore meets
 * half-built state. The plant header is the main thread's until the worker starts and again once
 * it has stopped, so it is written here only outside that span.
 */
#include "plant/server/server_lifetime.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>

#include "common/program_support.h"
#include "plant/engine/plant_image.h"
#include "plant/server/command_line.h"
#include "plant/server/plant_clock.h"
#include "plant/server/plant_dialog.h"
#include "plant/server/plant_window_icon.h"
#include "plant/server/server_state.h"
#include "plant/server/server_window.h"
#include "plant/server/welcome_dialog.h"
#include "platform/clock.h"
#include "resources/lkserver_resource.h"

ServerState server;

namespace {

constexpr char kProductName[] = "Leafkeeper";
// The dialog closes on OK at once; one that does not is not waited for longer.
constexpr int kDialogCloseRounds = 50;
// With 50 rounds the sleeps add up to about five seconds at most.
constexpr DWORD kDialogClosePollMilliseconds = 100;

std::string folderOf(const char* path) {
    std::string folder = path;
    const std::size_t slash = folder.find_last_of("\\/");
    // The separator stays: "C:\A\B.exe" gives "C:\A\", and a bare file name gives an empty string.
    folder.erase(slash == std::string::npos ? 0 : slash + 1);
    return folder;
}

std::string programFolder() {
    char executable[MAX_PATH] = "";
    const DWORD length = GetModuleFileNameA(nullptr, executable, MAX_PATH);
    // A length of MAX_PATH means the name was cut, so it counts as a failure like 0 does, and the
    // folder is left empty.
    return length > 0 && length < MAX_PATH ? folderOf(executable) : std::string();
}

DisplayMode currentDisplayMode() {
    ScopedWindowDC desktop(GetDesktopWindow());
    // The colour depth is part of the comparison of modes, so a change of depth alone makes a
    // different mode. Without a device context it is 0.
    return DisplayMode{desktop ? GetDeviceCaps(desktop.get(), BITSPIXEL) : 0, GetSystemMetrics(SM_CXSCREEN),
                       GetSystemMetrics(SM_CYSCREEN)};
}

// The plant file's message: caption "Leafkeeper: Error", no owner.
void showPlantFileError(const std::string& path, int code) {
    char pattern[1024] = "", caption[128] = "", text[1024] = "";
    LoadStringA(server.instance, IDS_PLANT_FILE_FAILED, pattern, sizeof pattern);
    LoadStringA(server.instance, IDS_ERROR_CAPTION, caption, sizeof caption);
    // The resource text is the format string: it has to take a string first and an int second,
    // matching these arguments.
    std::snprintf(text, sizeof text, pattern, path.c_str(), code);
    MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONERROR);
}

bool registerMainWindowClass() {
    WNDCLASSEXA windowClass;
    std::memset(&windowClass, 0, sizeof windowClass);
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = serverWindowProcedure;
    windowClass.hInstance = server.instance;
    windowClass.hIcon = server.plantIcon.get();
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kServerWindowClass;
    return RegisterClassExA(&windowClass) != 0;
}

std::string eventName() {
    const std::string& file = server.plant.fileName;
    // Only the last part of the path is used, because a backslash is not allowed inside an event's
    // name. "C:\Data\A.PLT" gives "LeafkeeperEvent_A.PLT".
    const std::size_t slash = file.find_last_of('\\');
    char name[MAX_PATH + 32] = "";
    std::snprintf(name, sizeof name, kServerEventPattern,
                  (slash == std::string::npos ? file : file.substr(slash + 1)).c_str());
    return name;
}

int runMessageLoop() {
    MSG message;
    BOOL got;
    // GetMessageA returns 0 for WM_QUIT and -1 for an error. Both end the loop, but only WM_QUIT
    // carries an exit code.
    while ((got = GetMessageA(&message, nullptr, 0, 0)) > 0) {
        // Read anew for each message, since handling the previous one may have opened or closed
        // the dialog. Accelerators come first, as IsDialogMessageA could take their keys for
        // itself.
        if (HWND dialog = server.plantDialog) {
            if (server.accelerators && TranslateAcceleratorA(dialog, server.accelerators, &message)) continue;
            if (IsDialogMessageA(dialog, &message)) continue;
        }
        if (server.welcomeDialog && IsDialogMessageA(server.welcomeDialog, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return got == 0 ? static_cast<int>(message.wParam) : 0;
}

void leaveLibrary() {
    // On a normal exit both shutdownServer and finish come here; the flag keeps the second call
    // from unregistering again.
    if (!server.registered) return;
    Scenehook_Unregister(server.mainWindow);
    server.registered = false;
}

// What start-up made, in reverse, for every way out.
void finish() {
    // Reached both before the worker was ever started and after shutdownServer has stopped it, so
    // these steps also run on things never made or already gone.
    leaveLibrary();
    server.worker.stop();
    // Given up only after the worker has stopped and, on a normal exit, the plant is saved: while
    // the event exists, a second server for the same file gives up.
    server.plantEvent.reset();
    server.view.release();
    if (server.mainWindow) DestroyWindow(server.mainWindow);
    server.mainWindow = nullptr;
    // The window has to be destroyed first, as a class with a live window cannot be unregistered.
    // The class in turn goes before the icon it refers to.
    UnregisterClassA(kServerWindowClass, server.instance);
    // programSupport only borrows the font, so its copy is cleared before the owner deletes it.
    programSupport.boldDialogFont = nullptr;
    server.boldDialogFont.reset();
    server.plantIcon.reset();
    server.smallPlantIcon.reset();
}

void waitForDialogToClose() {
    for (int round = 0; round < kDialogCloseRounds && server.plantDialog && IsWindow(server.plantDialog); ++round) {
        MSG message;
        // The main message loop is not running during this wait, so messages queued for the dialog
        // are dispatched here.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(kDialogClosePollMilliseconds);
    }
}

}  // namespace

void shutdownServer(bool windowsEnding) {
    // WM_QUERYENDSESSION and the end of runServer both call this; whichever comes second finds
    // shutDown set and saves nothing again.
    if (server.shutDown || !server.mainWindow) return;
    // The dialog's changes are saved with the plant.
    const bool dialogOpen = server.plantDialog != nullptr;
    closePlantDialog();
    if (dialogOpen) waitForDialogToClose();
    // Set only after the wait for the dialog: from here on the window procedure ignores library
    // messages and plant updates, including SH_DIALOG_CLOSED.
    server.shutDown = true;
    KillTimer(server.mainWindow, kStepTimer);
    server.worker.stop();
    if (!windowsEnding) leaveLibrary();
    const ScreenRect rect = server.view.rect();
    const RECT area = toRECT(rect);
    Scenehook_Update(&area);

    // The worker has ended: the header is the main thread's again.
    PlantHeader& h = server.plant.header();
    const PlantPlacement placement = server.view.placement();
    h.plantScale = placement.scale;
    h.anchorX = placement.anchorX;
    h.anchorY = placement.anchorY;
    h.flags |= PF_CLEAN_SHUTDOWN;
    // Keeps the low 32 bits of the time: 3000000000 is stored as -1294967296, and a reader gets it
    // back by converting to unsigned.
    h.lastStepTime = static_cast<std::int32_t>(static_cast<std::uint32_t>(platform::currentTime()));
    // The picture first, so that the file says whether there is one to show
    // at the next start.
    if (server.view.savePicture(server.plant) == PIM_OK)
        h.flags |= PF_HAS_IMAGE;
    else
        h.flags &= ~PF_HAS_IMAGE;
    const ViewSnapshot snapshot = server.view.snapshot();
    // The rectangle is saved with the size of the screen it belongs to, which is not the current
    // one while the plant is not drawn in the current mode.
    const PlantScreenPlacement stored{
        rect.left, rect.top, rect.right, rect.bottom, snapshot.rectScreenWidth, snapshot.rectScreenHeight};
    savePlantFile(server.plant, &stored);
    server.view.release();
    programSupport.boldDialogFont = nullptr;
    server.boldDialogFont.reset();
}

int runServer(HINSTANCE instance, const char* commandLine) {
    server.instance = instance;
    programSupport.instance = instance;
    programSupport.productName = kProductName;
    programSupport.programDir = programFolder();
    programSupport.helpStyle = HelpPathStyle::QuotedLongPath;

    // Needs programDir, set just above, as the folder to fall back on.
    server.setupPath = readSetupPath(programSupport.programDir);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_TAB_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    server.accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDA_PLANT_DIALOG));

    server.startMode = currentDisplayMode();
    server.options = readPlantOptions();

    const std::string path = plantPathFromCommandLine(commandLine);
    // A longer path would be cut to another file's name; it is no plant file.
    const int loaded = path.size() > kMaxPlantPathChars ? PLANT_MISSING : loadPlantFile(server.plant, path.c_str());
    if (loaded != PLANT_OK) {
        showPlantFileError(path, loaded);
        // No finish here: neither the class, the window nor the worker exists yet.
        return 1;
    }
    // Drawn while the main thread still owns the plant, and before the class is registered, which
    // takes the large icon's handle.
    server.plantIcon.reset(createPlantIcon(server.plant, GetSystemMetrics(SM_CXICON)));
    server.smallPlantIcon.reset(createPlantIcon(server.plant, 16));

    if (!registerMainWindowClass()) {
        finish();
        return 0;
    }
    // Never shown: style 0, no size, no owner.
    server.mainWindow = CreateWindowExA(0, kServerWindowClass, kServerWindowTitle, 0, 0, 0, 0, 0, nullptr, nullptr,
                                        server.instance, nullptr);
    if (!server.mainWindow) {
        finish();
        return 1;
    }
    server.boldDialogFont.reset(CreateFontA(15, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                            "MS Sans Serif"));
    programSupport.boldDialogFont = server.boldDialogFont.get();

    PlantHeader& h = server.plant.header();
    const ScreenRect rect = startRect(h, server.startMode.width, server.startMode.height);

    const std::int64_t now = platform::currentTime();
    const std::uint32_t due = startPlantClock(h, now);
    // The window handle is mixed in so that servers started at the same time value still get
    // different seeds.
    server.plant.random.seed(static_cast<std::uint32_t>(now) +
                             static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(server.mainWindow)));

    // Obtained before registering, so that the window procedure already recognises the library's
    // messages when the first one can arrive.
    server.libraryMessage = RegisterWindowMessageA(kScenehookMessageName);
    server.registered = Scenehook_Register(server.mainWindow, server.plant.fileName.c_str()) != FALSE;
    if (!server.registered) {
        finish();
        return 1;
    }

    // Set before the worker owns the header, so that its first save keeps it.
    const bool welcome = (h.flags & PF_WELCOMED) == 0;
    h.flags |= PF_WELCOMED;

    // The repaired values go back into the header as well as to the view, so both start from the
    // same usable numbers.
    const PlantPlacement placement = usablePlacement({h.plantScale, h.anchorX, h.anchorY});
    h.plantScale = placement.scale;
    h.anchorX = placement.anchorX;
    h.anchorY = placement.anchorY;
    server.view.configure(server.startMode, server.options.followScreen != 0, server.options.compatibilityMode != 0,
                          h.unitHeight, Scenehook_SharedMem, server.mainWindow);
    server.view.setPlacement(placement);
    server.stepSeconds = h.stepSeconds;
    // One server per plant: a second one for the same file ends here.
    SetLastError(ERROR_SUCCESS);
    // Only the event's existence matters; nothing here waits on it. CreateEventA also succeeds
    // when the name is taken, so the last error, cleared beforehand, has to tell the two cases
    // apart.
    server.plantEvent.reset(CreateEventA(nullptr, TRUE, TRUE, eventName().c_str()));
    // The order counts: a duplicate server stops at the second test, before it shows pictures or
    // starts a worker on the same plant.
    if (!server.plantEvent || GetLastError() == ERROR_ALREADY_EXISTS ||
        !server.view.showStartPictures(rect, server.plant) ||
        !server.worker.start(server.plant, server.workerHost, server.options.processorTime != 0, due)) {
        finish();
        return 1;
    }

    const RECT area = toRECT(server.view.rect());
    Scenehook_Update(&area);
    server.worker.wake(0, CMD_REDRAW);
    SetTimer(server.mainWindow, kStepTimer, kStepTimerMilliseconds, nullptr);
    if (welcome) showWelcomeDialog();

    const int exitCode = runMessageLoop();
    shutdownServer(false);
    finish();
    return exitCode;
}
