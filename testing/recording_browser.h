#pragma once
// A stand-in for the user's browser: registers url_recorder (built from
// common/tests/url_recorder.cpp) with the shell for a URL protocol or for a
// file extension, and reads back what it was started with, one line per start.
// Registrations and the variable are undone when it goes.

#include <windows.h>

#include <string>
#include <vector>

#include "testing/program_runner.h"
#include "testing/temp_folder.h"

namespace testing_support {

class RecordingBrowser {
public:
    explicit RecordingBrowser(const std::string& recorderPath)
        : command_("\"" + windowsPathOf(recorderPath) + "\" \"%1\"") {
        // Whatever the shell starts inherits it through the program that asks.
        SetEnvironmentVariableA("URL_RECORDER_FILE", record_.file("opened.txt").c_str());
    }
    ~RecordingBrowser() {
        for (const std::string& key : createdKeys_) RegDeleteTreeA(HKEY_CLASSES_ROOT, key.c_str());
        for (const SavedDefault& saved : savedDefaults_) {
            if (saved.existed)
                RegSetValueA(HKEY_CLASSES_ROOT, saved.key.c_str(), REG_SZ, saved.value.c_str(),
                             static_cast<DWORD>(saved.value.size()));
            else
                RegDeleteTreeA(HKEY_CLASSES_ROOT, saved.key.c_str());
        }
        SetEnvironmentVariableA("URL_RECORDER_FILE", nullptr);
    }
    RecordingBrowser(const RecordingBrowser&) = delete;
    RecordingBrowser& operator=(const RecordingBrowser&) = delete;

    // Opens URLs "protocol:..." with the recorder.
    void handleProtocol(const std::string& protocol) {
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_CLASSES_ROOT, protocol.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        RegSetValueExA(key, "URL Protocol", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
        RegCloseKey(key);
        setCommand(protocol);
        createdKeys_.push_back(protocol);
    }
    // Opens URLs of a protocol the system already knows ("http") with the
    // recorder, as the browser the user chose for web pages; the system's
    // own handler comes back afterwards.
    void replaceProtocolHandler(const std::string& protocol) {
        const std::string key = protocol + "\\shell\\open\\command";
        SavedDefault saved{key, false, {}};
        char value[MAX_PATH * 2] = "";
        LONG size = sizeof value;
        saved.existed = RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), value, &size) == ERROR_SUCCESS;
        saved.value = value;
        savedDefaults_.push_back(saved);
        setCommand(protocol);
    }
    // Opens files ".extension" with the recorder, as the default browser opens pages.
    void handleExtension(const std::string& extension) {
        const std::string progId = "RecordingBrowser" + extension;
        SavedDefault saved{extension, false, {}};
        char value[MAX_PATH] = "";
        LONG size = sizeof value;
        saved.existed = RegQueryValueA(HKEY_CLASSES_ROOT, extension.c_str(), value, &size) == ERROR_SUCCESS;
        saved.value = value;
        savedDefaults_.push_back(saved);
        RegSetValueA(HKEY_CLASSES_ROOT, extension.c_str(), REG_SZ, progId.c_str(), static_cast<DWORD>(progId.size()));
        setCommand(progId);
        createdKeys_.push_back(progId);
    }

    std::vector<std::string> opened() const {
        std::vector<std::string> lines;
        std::string line;
        for (char c : record_.read("opened.txt")) {
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else if (c != '\r') {
                line += c;
            }
        }
        return lines;
    }

private:
    struct SavedDefault {
        std::string key;
        bool existed;
        std::string value;
    };
    void setCommand(const std::string& key) {
        RegSetValueA(HKEY_CLASSES_ROOT, (key + "\\shell\\open\\command").c_str(), REG_SZ, command_.c_str(),
                     static_cast<DWORD>(command_.size()));
    }
    TempFolder record_;
    std::string command_;
    std::vector<std::string> createdKeys_;
    std::vector<SavedDefault> savedDefaults_;
};

}  // namespace testing_support
