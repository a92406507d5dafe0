#pragma once
// A program folder for the plant manager's tests: real LKServer.exe and
// Scenehook.dll copies beside a Data folder with the shipped plants, and a
// watcher that answers the message boxes and file dialogs the manager shows.

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/program_runner.h"
#include "testing/redirected_app_data.h"
#include "testing/temp_folder.h"

namespace manager_testing {

inline std::string shippedPlant(const char* name) {
    return testing_support::windowsPathOf(std::string(SHIPPED_PLANT_DIR) + "/" + name);
}

// A program folder with the servers and the given shipped plants.
class ProgramFolder {
public:
    explicit ProgramFolder(const std::vector<const char*>& plants)
        : plantFolder_(appData_.productDir("Leafkeeper") + "Data\\") {
        CreateDirectoryA(folder_.file("Data").c_str(), nullptr);
        CreateDirectoryA(plantFolder_.c_str(), nullptr);
        CopyFileA(testing_support::windowsPathOf(LKSERVER_EXE).c_str(), folder_.file("LKServer.exe").c_str(), FALSE);
        CopyFileA(testing_support::windowsPathOf(SCENEHOOK_DLL).c_str(), folder_.file("Scenehook.dll").c_str(), FALSE);
        // As shipped, and as the user's plants after the first start.
        for (const char* plant : plants) {
            CopyFileA(shippedPlant(plant).c_str(), folder_.file(std::string("Data\\") + plant).c_str(), FALSE);
            CopyFileA(shippedPlant(plant).c_str(), plantPath(plant).c_str(), FALSE);
        }
    }
    std::string dir() const { return folder_.dir(); }
    std::string file(const std::string& name) const { return folder_.file(name); }
    // The user's plant folder, where the manager keeps and the servers grow the plants.
    const std::string& plantFolder() const { return plantFolder_; }
    std::string plantPath(const std::string& name) const { return plantFolder_ + name; }
    bool exists(const std::string& path) const { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

private:
    testing_support::TempFolder folder_;
    testing_support::RedirectedLocalAppData appData_;
    std::string plantFolder_;
};

// Watches this process's dialogs owned by `owner` (nullptr: unowned ones)
// from a thread of its own and answers each with `answer` (which gets the box
// and may fill it in); records the texts of message boxes, empty for others.
class DialogAnswerer {
public:
    using Answer = std::function<void(HWND box)>;
    DialogAnswerer(HWND owner, Answer answer) : owner_(owner), answer_(std::move(answer)) {
        thread_ = std::thread([this] { watch(); });
    }
    ~DialogAnswerer() {
        stop_ = true;
        thread_.join();
    }
    std::vector<std::string> texts() {
        std::lock_guard<std::mutex> lock(mutex_);
        return texts_;
    }

private:
    void watch() {
        std::vector<HWND> answered;
        while (!stop_) {
            for (HWND box = FindWindowExA(nullptr, nullptr, "#32770", nullptr); box;
                 box = FindWindowExA(nullptr, box, "#32770", nullptr)) {
                DWORD processId = 0;
                GetWindowThreadProcessId(box, &processId);
                if (processId != GetCurrentProcessId() || GetWindow(box, GW_OWNER) != owner_ || !IsWindowVisible(box))
                    continue;
                bool seen = false;
                for (HWND done : answered) seen |= done == box;
                if (seen) continue;
                answered.push_back(box);
                char text[1024] = "";
                if (HWND message = GetDlgItem(box, 0xFFFF)) GetWindowTextA(message, text, sizeof text);
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    texts_.push_back(text);
                }
                answer_(box);
            }
            Sleep(50);
        }
    }
    HWND owner_;
    Answer answer_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> texts_;
    std::thread thread_;
};

inline DialogAnswerer::Answer pressButton(int id) {
    return [id](HWND box) { PostMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); };
}

// Types a file name into an open-file dialog and confirms it.
inline DialogAnswerer::Answer chooseFile(const std::string& path) {
    // The dialog fills its controls after it shows and may overwrite a name
    // typed too early, so the name is typed again until the dialog takes it.
    return [path](HWND box) {
        for (int attempt = 0; attempt < 10 && IsWindow(box); ++attempt) {
            Sleep(300);
            for (int control : {0x47C, 0x480}) {  // the name's combo box and edit control
                if (HWND field = GetDlgItem(box, control))
                    SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
            }
            PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            for (int wait = 0; wait < 10 && IsWindow(box); ++wait) Sleep(100);
        }
    };
}

}  // namespace manager_testing
