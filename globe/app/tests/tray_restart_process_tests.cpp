// The tray icon after the shell restarts: Orbiscape runs in a Wine virtual
// desktop with its explorer's taskbar. A restarted taskbar knows no icon and
// announces itself with "TaskbarCreated"; the program then adds its own
// again. Wine's explorer cannot be started a second time for a desktop that
// is still in use, so the test makes the taskbar forget the icon, as a new
// one would have, and announces the new taskbar as Windows' Explorer does.

#include <windows.h>

#include <gtest/gtest.h>
#include <shellapi.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "globe/app/tests/orbiscape_process_harness.h"

using testing_support::waitUntil;

namespace {

constexpr char kDesktop[] = "OrbiscapeTrayTest";

// A process started on the test's desktop, ended when it goes (Wine's
// explorer makes the desktop when it is started for it).
class DesktopProcess {
public:
    DesktopProcess(const std::string& program, const std::string& arguments, bool onTestDesktop = true) {
        std::string commandLine = "\"" + program + "\" " + arguments;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        std::string desktop = kDesktop;
        if (onTestDesktop) startup.lpDesktop = desktop.data();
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

// The probe's answer from the test's desktop; only a program started there
// sees that desktop's taskbar.
int probe(const std::string& argument) {
    DesktopProcess run(testing_support::windowsPathOf(TRAY_PROBE_EXE), argument);
    if (!run.started()) return -1;
    if (WaitForSingleObject(run.handle(), 30000) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(run.handle(), &code);
    return static_cast<int>(code);
}

bool taskbarShowsIcon(HWND owner) {
    return probe(std::to_string(reinterpret_cast<std::uintptr_t>(owner))) == 0;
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
    const std::string shell = "/desktop=" + std::string(kDesktop) + ",800x600";
    auto explorer = std::make_unique<DesktopProcess>(explorerPath(), shell, false);
    ASSERT_TRUE(explorer->started());
    ASSERT_TRUE(waitUntil([] { return probe("taskbar") == 0; }, 60000)) << "the virtual desktop has no taskbar";

    DesktopProcess program(this->program, "-MINIMIZE");
    ASSERT_TRUE(program.started());
    HWND dialog = testing_support::waitForInstanceWindow(kSettingsKey, 60000);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(waitUntil([&] { return taskbarShowsIcon(dialog); }, 30000)) << "no icon on the first taskbar";

    // The shell's list of icons is lost, as with a new taskbar.
    ASSERT_EQ(probe("forget " + std::to_string(reinterpret_cast<std::uintptr_t>(dialog))), 0);
    EXPECT_FALSE(taskbarShowsIcon(dialog)) << "the taskbar knows no icon";
    EXPECT_EQ(probe("announce"), 0);
    EXPECT_TRUE(waitUntil([&] { return taskbarShowsIcon(dialog); }, 30000)) << "the icon did not come back";

    PostMessageA(dialog, WM_COMMAND, IDM_QUIT, 0);
    WaitForSingleObject(program.handle(), 30000);
    explorer->end();
}
