#pragma once
// Points the user's local application data at a fresh folder for as long as
// it lives, the way a redirected profile folder does: the shell's known-folder
// call of every program started meanwhile answers with it. The programs then
// keep what they write in a folder the test sees and removes.

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "testing/temp_folder.h"

namespace testing_support {

class RedirectedLocalAppData {
public:
    RedirectedLocalAppData() {
        RegCreateKeyExA(HKEY_CURRENT_USER, kShellFolders, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
        char value[MAX_PATH * 2] = "";
        DWORD size = sizeof value - 1;
        hadValue_ =
            RegQueryValueExA(key_, kValue, nullptr, &type_, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS;
        saved_.assign(value, hadValue_ && size > 0 ? size - 1 : 0);
        std::string folder = base_.dir();
        folder.pop_back();
        RegSetValueExA(key_, kValue, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                       static_cast<DWORD>(folder.size() + 1));
    }
    ~RedirectedLocalAppData() {
        if (hadValue_)
            RegSetValueExA(key_, kValue, 0, type_, reinterpret_cast<const BYTE*>(saved_.c_str()),
                           static_cast<DWORD>(saved_.size() + 1));
        else
            RegDeleteValueA(key_, kValue);
        RegCloseKey(key_);
    }
    RedirectedLocalAppData(const RedirectedLocalAppData&) = delete;
    RedirectedLocalAppData& operator=(const RedirectedLocalAppData&) = delete;

    // "<redirected folder>\Tandemix\<product>\", made now, as the program makes it.
    std::string productDir(const char* product) const {
        CreateDirectoryA((base_.dir() + "Tandemix").c_str(), nullptr);
        std::string folder = base_.dir() + "Tandemix\\" + product + "\\";
        CreateDirectoryA(folder.c_str(), nullptr);
        return folder;
    }

private:
    static constexpr char kShellFolders[] =
        "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    static constexpr char kValue[] = "Local AppData";
    TempFolder base_;
    HKEY key_ = nullptr;
    bool hadValue_ = false;
    DWORD type_ = REG_EXPAND_SZ;
    std::string saved_;
};

// The files of one folder by name, as a test reads and writes them.
class FolderFiles {
public:
    explicit FolderFiles(std::string dir = {}) : dir_(std::move(dir)) {}
    const std::string& dir() const { return dir_; }
    std::string file(const std::string& name) const { return dir_ + name; }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string dir_;
};

}  // namespace testing_support
