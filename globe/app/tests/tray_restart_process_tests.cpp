// The tray icon after the shell restarts: Orbiscape runs in a Wine virtual
// desktop whose explorer (the desktop and its taskbar) is ended and started
// again; the icons the old taskbar knew are gone, and the program adds its
// own again when the new taskbar announces itself with "TaskbarCreated".

#include <windows.h>

#include <gtest/gtest.h>
#include <shellapi.h>

#include <cstring>
#include <string>
#include <thread>

#include "globe/app/tests/orbiscape_process_harness.h"

using testing_support::waitUntil;

namespace {

constexpr char kDesktop[] = "OrbiscapeTrayTest";

// A process started on the test's desktop, ended when it goes.
class DesktopProcess {
public:
    DesktopProcess(const std::string& program, const std::string& arguments) {
        std::string commandLine = "\"" + program + "\" " + arguments;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        std::string desktop = kDesktop;
        startup.lpDesktop = desktop.data();
        started_ = CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                  &startup, &process_) != FALSE;
    }
    ~DesktopProcess() { end(); }
    DesktopProcess(const DesktopProcess&) = delete;
    DesktopProcess& operator=(const DesktopProcess&) = delete;
    bool started() const { return started_; }
    void end() {
        if (!started_) return;
        TerminateProcess(process_.hProcess, 1);
        WaitForSingleObject(process_.hProcess, 10000);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
        started_ = false;
    }
    HANDLE handle() const { return process_.hProcess; }

private:
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

std::string explorerPath() {
    char windows[MAX_PATH] = "";
    GetWindowsDirectoryA(windows, MAX_PATH);
    return std::string(windows) + "\\explorer.exe";
}

// The shell answers a change to an icon it knows, and refuses one to an
// icon it does not: the way to ask whether the taskbar shows it.
bool trayShows(HWND owner) {
    NOTIFYICONDATAA data{};
    data.cbSize = NOTIFYICONDATAA_V1_SIZE;
    data.hWnd = owner;
    data.uID = 0x8003;
    data.uFlags = NIF_TIP;
    std::strcpy(data.szTip, "Orbiscape");
    return Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
}

class TrayRestart : public orbiscape_process::InstalledProgram {
protected:
    void SetUp() override {
        InstalledProgram::SetUp();
        auto grey = [](int, int) { return std::vector<std::uint8_t>{100, 110, 120}; };
        data.write("Photographic (10 km).map", render_testing::colourMap(320, 160, grey));
        data.write("Photographic (144 km).map", render_testing::colourMap(300, 150, grey));
        ViewSettings wallpaper = orbiscape_process::plainRecord(OUTPUT_WALLPAPER, 0, "Photographic (10 km)");
        ViewSettings screenSaver = orbiscape_process::plainRecord(OUTPUT_SCREENSAVER, 0, "Photographic (10 km)");
        orbiscape_process::storeRecords(wallpaper, screenSaver);
        ScopedRegKey key;
        ASSERT_TRUE(registry::createKey(kSettingsKey, kProductName, key.receive()));
        const std::int32_t trayIcon = 1;
        registry::writeBinary(key.get(), "TrayIcon", &trayIcon, sizeof trayIcon);
    }
};

}  // namespace

TEST_F(TrayRestart, TheIconComesBackWhenTheShellsTaskbarIsCreatedAgain) {
    // Everything that looks at windows runs on a thread of the test's desktop.
    std::thread onDesktop([&] {
        HDESK desktop = CreateDesktopA(kDesktop, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
        ASSERT_NE(desktop, nullptr);
        ASSERT_TRUE(SetThreadDesktop(desktop));
        const std::string shell = "/desktop=" + std::string(kDesktop) + ",800x600";
        auto explorer = std::make_unique<DesktopProcess>(explorerPath(), shell);
        ASSERT_TRUE(explorer->started());
        ASSERT_TRUE(waitUntil([] { return FindWindowA("Shell_TrayWnd", nullptr) != nullptr; }, 30000))
            << "the virtual desktop has no taskbar";

        DesktopProcess program(this->program, "-MINIMIZE");
        ASSERT_TRUE(program.started());
        HWND dialog = testing_support::waitForInstanceWindow(kSettingsKey, 60000);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(waitUntil([&] { return trayShows(dialog); }, 30000)) << "no icon on the first taskbar";

        // The shell ends (a crash, an update) and starts again.
        explorer->end();
        EXPECT_TRUE(waitUntil([] { return FindWindowA("Shell_TrayWnd", nullptr) == nullptr; }, 30000));
        explorer = std::make_unique<DesktopProcess>(explorerPath(), shell);
        ASSERT_TRUE(explorer->started());
        ASSERT_TRUE(waitUntil([] { return FindWindowA("Shell_TrayWnd", nullptr) != nullptr; }, 30000));
        EXPECT_FALSE(trayShows(dialog)) << "a new taskbar knows no icon yet";
        // Windows' Explorer announces its new taskbar to every top-level
        // window; Wine's does not, so the test says it as Explorer does.
        SendNotifyMessageA(HWND_BROADCAST, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
        EXPECT_TRUE(waitUntil([&] { return trayShows(dialog); }, 30000)) << "the icon did not come back";

        PostMessageA(dialog, WM_COMMAND, IDM_QUIT, 0);
        WaitForSingleObject(program.handle(), 30000);
        explorer->end();
        CloseDesktop(desktop);
    });
    onDesktop.join();
}
