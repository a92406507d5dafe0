// Entry point of Leafkeeper.exe: hand over to a running manager, or start up
// in a fixed order, run the message loop, and close every plant at the end.

#include <windows.h>

#include <commctrl.h>

#include "common/program_support.h"
#include "common/single_instance.h"
#include "plant/manager/desktop_checks.h"
#include "plant/manager/main_dialog.h"
#include "plant/manager/manager_state.h"
#include "plant/manager/plant_folder.h"
#include "plant/manager/plant_list.h"
#include "plant/manager/plant_servers.h"
#include "resources/leafkeeper_resource.h"

namespace {

// A result of MAX_PATH means the path was cut, and the folder is then empty. The closing backslash
// is kept because callers append names directly: "C:\Leaf\Leafkeeper.exe" has its last backslash
// at index 7, so the first 8 characters, "C:\Leaf\", remain.
std::string programFolder() {
    char executable[MAX_PATH] = "";
    const DWORD length = GetModuleFileNameA(nullptr, executable, MAX_PATH);
    std::string folder(executable, length < MAX_PATH ? length : 0);
    const std::size_t slash = folder.find_last_of('\\');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

void runMessageLoop(HACCEL accelerators) {
    MSG message;
    // GetMessage gives 0 for WM_QUIT and -1 for an error; both end the loop.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        // Read anew for each message, since WM_DESTROY clears it. Accelerators get the message
        // before IsDialogMessage, which would otherwise consume keys for dialog navigation.
        HWND dialog = manager.mainDialog;
        if (dialog && accelerators && TranslateAcceleratorA(dialog, accelerators, &message)) continue;
        if (dialog && IsDialogMessageA(dialog, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    manager.instance = instance;
    programSupport.instance = instance;
    programSupport.productName = kManagerProductName;
    loadManagerSettings(manager.settings, manager.keyPath.c_str());
    warnActiveDesktop();

    // The running manager's dialog may be hidden, so it is shown before it is brought to the
    // front.
    if (HWND running = findRunningInstance(managerInstanceGuard())) {
        ShowWindow(running, SW_SHOW);
        SetForegroundWindow(running);
        BringWindowToTop(running);
        return 0;
    }

    // The dialog template can only create its list view once the common control classes are
    // registered.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    manager.programDir = programFolder();
    programSupport.programDir = manager.programDir;
    manager.plantFolder = userPlantFolder(manager.programDir);
    bringOverPlants(manager.programDir, manager.plantFolder, manager.keyPath.c_str());
    // Image list, bold font and link must exist before createMainDialog, because WM_INITDIALOG
    // already uses them.
    manager.plantImages = ImageList_Create(16, 16, ILC_COLOR8, 0, 1);
    programSupport.boldDialogFont = createBoldDialogFont();
    manager.link = std::make_unique<HyperlinkControl>(instance);

    warnColorDepth();
    ensureWallpaperValue();

    if (HWND dialog = createMainDialog()) {
        // The autostart shortcut starts the manager minimised without
        // activation: the plants come up, the dialog stays hidden.
        if (showCommand == SW_SHOWMINNOACTIVE)
            applyPlants(GetDlgItem(dialog, IDC_PLANT_LIST));
        else
            ShowWindow(dialog, SW_SHOWNORMAL);
        HACCEL accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDA_MAIN));
        runMessageLoop(accelerators);
        // The link object has to be alive here, since WM_DESTROY detaches it from the dialog.
        DestroyWindow(dialog);
    }

    // Reached as well when the dialog could not be created, so the cleanup below copes with either
    // case.
    closePlants(nullptr);
    clearRunningInstance(managerInstanceGuard());
    manager.link.reset();
    if (manager.plantImages) ImageList_Destroy(manager.plantImages);
    manager.plantImages = nullptr;
    if (programSupport.boldDialogFont) DeleteObject(programSupport.boldDialogFont);
    programSupport.boldDialogFont = nullptr;
    return 0;
}
