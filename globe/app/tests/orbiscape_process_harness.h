#pragma once
// What the tests of the real Orbiscape.exe share: the program copied into a
// fresh folder with the screen-saver module where an installer puts it, the
// desktop and the settings key put back afterwards, and the program started
// and quit through its main dialog.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/registry.h"
#include "common/win32_handles.h"
#include "globe/app/app_state.h"
#include "globe/engine/view_settings.h"
#include "globe/render/tests/render_fixture.h"
#include "resources/orbiscape_resource.h"
#include "testing/desktop_settings.h"
#include "testing/instance_window.h"
#include "testing/program_runner.h"
#include "testing/redirected_app_data.h"
#include "testing/temp_folder.h"

namespace orbiscape_process {

constexpr UINT_PTR kSchedulerTimer = 4096;

// 0 while the file is missing.
inline std::uint64_t writeTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// Makes a file look as old as a cloud run would find it.
inline void setWriteTimeMinutesAgo(const std::string& path, int minutes) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER ticks{{now.dwLowDateTime, now.dwHighDateTime}};
    ticks.QuadPart -= static_cast<ULONGLONG>(minutes) * 60 * 10000000;
    FILETIME then{ticks.LowPart, ticks.HighPart};
    ScopedHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file);
    ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &then));
}

// Day map only: the tests need no night, cloud or city files.
inline ViewSettings plainRecord(OutputIndex output, std::uint8_t active, const char* mapName) {
    ViewSettings record = defaultOutputSettings(output);
    std::snprintf(record.mapName, sizeof record.mapName, "%s", mapName);
    record.active = active;
    record.nightView = 0;
    record.clouds = 0;
    record.cities = 0;
    record.background = 0;
    record.antiAliasing = 0;
    record.urbanAreas = 0;
    return record;
}

// The settings as a program started now sees them: this process's own
// SystemParametersInfo answers may be older.
inline testing_support::DesktopSettings seenByAProgram() {
    return testing_support::DesktopSettings::parse(
        testing_support::outputOf(testing_support::windowsPathOf(DESKTOP_PROBE_EXE)));
}

// Both outputs' records, and no tray icon to leave behind.
inline void storeRecords(const ViewSettings& wallpaper, const ViewSettings& screenSaver) {
    ScopedRegKey key;
    ASSERT_TRUE(registry::createKey(kSettingsKey, kProductName, key.receive()));
    registry::writeBinary(key.get(), "Options0", &wallpaper, sizeof wallpaper);
    registry::writeBinary(key.get(), "Options1", &screenSaver, sizeof screenSaver);
    const std::int32_t trayIcon = 0;
    registry::writeBinary(key.get(), "TrayIcon", &trayIcon, sizeof trayIcon);
}

// A dialog of the process with this title, or nullptr.
inline HWND processDialog(DWORD processId, const char* title) {
    for (HWND window = FindWindowA("#32770", title); window; window = FindWindowExA(nullptr, window, "#32770", title)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == processId) return window;
    }
    return nullptr;
}

// GetWindowText does not ask another process's controls; WM_GETTEXT does.
inline std::string controlText(HWND window, int id) {
    char buffer[300] = "";
    SendMessageA(GetDlgItem(window, id), WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

class InstalledProgram : public ::testing::Test {
protected:
    void SetUp() override {
        desktop = testing_support::DesktopSettings::capture();
        RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
        data = testing_support::FolderFiles(appData.productDir(kProductName));
        program = folder.file("Orbiscape.exe");
        ASSERT_TRUE(CopyFileA(testing_support::windowsPathOf(ORBISCAPE_EXE).c_str(), program.c_str(), FALSE));
        // Beside the program, where the installer puts it.
        module = folder.file("Orbiscape.scr");
        ASSERT_TRUE(CopyFileA(testing_support::windowsPathOf(ORBISCAPE_SCR).c_str(), module.c_str(), TRUE));
    }
    void TearDown() override {
        if (running && running->running() && dialog) {
            PostMessageA(dialog, WM_COMMAND, IDM_QUIT, 0);
            running->waitForExit(20000);
        }
        running.reset();
        desktop.restore();
        RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
    }

    // A day map in the user's data folder, coloured so that a picture of it is no flat field.
    void writeDayMap(const char* name, int width, int height) {
        auto colour = [](int x, int y) {
            return std::vector<std::uint8_t>{static_cast<std::uint8_t>(40 + x % 200), static_cast<std::uint8_t>(90 + y),
                                             160};
        };
        data.write(name, render_testing::colourMap(width, height, colour));
    }

    // Returns once the main dialog is named in the instance record.
    void start(const char* arguments, WORD show) {
        running = std::make_unique<testing_support::RunningProgram>(program, arguments, show);
        ASSERT_TRUE(running->started());
        dialog = testing_support::waitForInstanceWindow(kSettingsKey);
        ASSERT_TRUE(IsWindow(dialog)) << "no main dialog";
    }

    // The program's folder, as installed, and the folder it writes into.
    testing_support::TempFolder folder;
    testing_support::RedirectedLocalAppData appData;
    testing_support::FolderFiles data;
    testing_support::DesktopSettings desktop;
    std::string program;
    std::string module;
    std::unique_ptr<testing_support::RunningProgram> running;
    HWND dialog = nullptr;
};

}  // namespace orbiscape_process
