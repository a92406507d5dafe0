// Takes the pictures of the suite's dialogs for the help pages, from inside
// a desktop where both products are installed and running: the plant's
// welcome and care dialogs, Orbiscape's main, options, cities and camera-path
// dialogs, and the Leafkeeper manager. Each dialog is opened the way a user's action opens it
// and closed again with Cancel, so the settings stay as they were.
//   dialog_pictures FOLDER LEAFKEEPER_EXE
// Writes FOLDER\<name>.bmp for each dialog; exit code 1 names the first
// dialog that did not show.

#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <functional>
#include <string>

#include "globe/app/app_state.h"
#include "globe/cities/cities_dialog_ids.h"
#include "plant/server/drawing_library/scenehook.h"
#include "plant/server/server_state.h"
#include "resources/lkserver_resource.h"
#include "resources/orbiscape_resource.h"
#include "testing/instance_window.h"
#include "testing/program_runner.h"
#include "testing/window_picture.h"

namespace {

using testing_support::waitUntil;

constexpr int kShowWait = 60000;

DWORD processOf(HWND window) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    return processId;
}

// The first visible dialog that passes the test.
HWND findDialog(const std::function<bool(HWND)>& matches) {
    for (HWND window = FindWindowExA(nullptr, nullptr, "#32770", nullptr); window;
         window = FindWindowExA(nullptr, window, "#32770", nullptr))
        if (IsWindowVisible(window) && matches(window)) return window;
    return nullptr;
}

HWND waitForDialog(const std::function<bool(HWND)>& matches) {
    HWND found = nullptr;
    waitUntil([&] { return (found = findDialog(matches)) != nullptr; }, kShowWait);
    return found;
}

bool titled(HWND window, const char* title) {
    char text[128] = "";
    GetWindowTextA(window, text, sizeof text);
    return std::string(text) == title;
}

class PictureTaker {
public:
    explicit PictureTaker(std::string folder) : folder_(std::move(folder)) {}

    // Brings the dialog to the front, lets it settle and saves its picture.
    bool take(HWND dialog, const char* name) {
        if (!dialog) {
            std::fprintf(stderr, "dialog_pictures: the %s dialog did not show\n", name);
            return false;
        }
        SetForegroundWindow(dialog);
        testing_support::pumpFor(700);
        const std::string path = folder_ + "\\" + name + ".bmp";
        if (!testing_support::writeWindowPicture(dialog, path)) {
            std::fprintf(stderr, "dialog_pictures: could not write %s\n", path.c_str());
            return false;
        }
        std::printf("%s\n", path.c_str());
        return true;
    }

private:
    std::string folder_;
};

// Picks the first entry of a list box that starts with the text, and tells
// the dialog as the user's click or double-click does.
void chooseListEntry(HWND dialog, int list, const char* text, WORD notification) {
    HWND box = GetDlgItem(dialog, list);
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(box, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text), SMTO_NORMAL,
                        kShowWait, &answer);
    SendMessageTimeoutA(dialog, WM_COMMAND, MAKEWPARAM(list, notification), reinterpret_cast<LPARAM>(box), SMTO_NORMAL,
                        kShowWait, &answer);
}

// A few cities around the world in the list, and the 80-minute route loaded,
// so that the pictures show the dialogs at work; Cancel keeps neither.
void fillCities(HWND dialog) {
    const char* const cities[][2] = {{"Japan", "Tokyo"},
                                     {"Egypt", "Cairo"},
                                     {"Britain (UK)", "London"},
                                     {"United States", "New York"},
                                     {"Brazil", "Rio de Janeiro"}};
    for (const auto& city : cities) {
        chooseListEntry(dialog, IDC_CITY_COUNTRY_LIST, city[0], LBN_SELCHANGE);
        chooseListEntry(dialog, IDC_CITY_LIST, city[1], LBN_DBLCLK);
    }
}
void loadRoute(HWND dialog) {
    chooseListEntry(dialog, IDC_PATH_PRESETS, "Around the World in 80 Minutes", LBN_DBLCLK);
}

// Posted, as a click is: a modal dialog's loop must not run inside our call.
bool closeWith(HWND dialog, int command) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
    return waitUntil([&] { return !IsWindowVisible(dialog); }, kShowWait);
}

bool plantPictures(PictureTaker& pictures) {
    HWND welcome = waitForDialog([](HWND window) { return titled(window, "Welcome to Leafkeeper"); });
    if (!pictures.take(welcome, "plant-welcome") || !closeWith(welcome, IDOK)) return false;

    // What a double-click on the plant asks of its server.
    HWND server = FindWindowA(kServerWindowClass, nullptr);
    DWORD_PTR answer = 0;
    if (!server || !SendMessageTimeoutA(server, RegisterWindowMessageA(kScenehookMessageName), SH_OPEN_DIALOG, 0,
                                        SMTO_NORMAL, kShowWait, &answer)) {
        std::fprintf(stderr, "dialog_pictures: no plant server answers\n");
        return false;
    }
    const DWORD serverProcess = processOf(server);
    HWND care = waitForDialog([&](HWND window) {
        return processOf(window) == serverProcess && GetDlgItem(window, IDC_PAGE_TABS) != nullptr;
    });
    return pictures.take(care, "plant-care") && closeWith(care, IDCANCEL);
}

bool orbiscapePictures(PictureTaker& pictures) {
    HWND main = testing_support::waitForInstanceWindow(kSettingsKey, kShowWait);
    if (!main) {
        std::fprintf(stderr, "dialog_pictures: Orbiscape is not running\n");
        return false;
    }
    // As the tray icon's "Open" shows it.
    ShowWindow(main, SW_SHOWNORMAL);
    if (!pictures.take(main, "orbiscape-main")) return false;
    PostMessageA(main, WM_COMMAND, MAKEWPARAM(IDC_OPTIONS_BUTTON, BN_CLICKED), 0);
    const DWORD process = processOf(main);
    HWND options =
        waitForDialog([&](HWND window) { return processOf(window) == process && titled(window, "Options"); });
    if (!pictures.take(options, "orbiscape-options") || !closeWith(options, IDCANCEL)) return false;

    // The cities and the camera path as a user reaches them: the layer ticked
    // or the view chosen first. Cancel in the main window undoes both.
    const struct {
        int choice;
        int opener;
        const char* title;
        void (*fill)(HWND dialog);
        const char* name;
    } layers[] = {{IDC_CITIES, IDC_CITIES_ADVANCED, "Cities", fillCities, "orbiscape-cities"},
                  {IDC_VIEW_CAMERA_PATH, IDC_DEFINE_PATH, "Camera path", loadRoute, "orbiscape-camera-path"}};
    for (const auto& layer : layers) {
        DWORD_PTR answer = 0;
        SendMessageTimeoutA(GetDlgItem(main, layer.choice), BM_CLICK, 0, 0, SMTO_NORMAL, kShowWait, &answer);
        PostMessageA(main, WM_COMMAND, MAKEWPARAM(layer.opener, BN_CLICKED), 0);
        HWND dialog =
            waitForDialog([&](HWND window) { return processOf(window) == process && titled(window, layer.title); });
        if (dialog) layer.fill(dialog);
        if (!pictures.take(dialog, layer.name) || !closeWith(dialog, IDCANCEL)) return false;
    }
    return closeWith(main, IDCANCEL);
}

// The manager is started last, as a user opens it, so that its dialog covers
// none of the others.
bool managerPicture(PictureTaker& pictures, const char* managerProgram) {
    testing_support::RunningProgram manager(managerProgram, "");
    if (!manager.started()) {
        std::fprintf(stderr, "dialog_pictures: could not start %s\n", managerProgram);
        return false;
    }
    HWND dialog = waitForDialog(
        [&](HWND window) { return processOf(window) == manager.processId() && titled(window, "Leafkeeper"); });
    return pictures.take(dialog, "leafkeeper-manager") && closeWith(dialog, IDCANCEL);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dialog_pictures FOLDER LEAFKEEPER_EXE\n");
        return 2;
    }
    PictureTaker pictures(argv[1]);
    return plantPictures(pictures) && orbiscapePictures(pictures) && managerPicture(pictures, argv[2]) ? 0 : 1;
}
