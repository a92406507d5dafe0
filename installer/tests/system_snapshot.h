#pragma once
// What an install and its uninstall may change, as one sorted list of lines:
// the keys and values under HKCU\Software, the uninstall entries, the files
// of Program Files, the Windows folder, the Startup folder and both Start
// menus, and the desktop's wallpaper and screen saver. Two lists compare as
// text, so a failure names exactly what was left behind.

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace installer_testing {

inline std::string specialFolder(int csidl) {
    char path[MAX_PATH] = "";
    if (FAILED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
    return path;
}

// Wine keeps its own bookkeeping under these keys while programs run; it
// says nothing about what an installer left.
inline bool isWineBookkeeping(const std::string& keyPath) {
    static const char* const kNoise[] = {"HKCU\\Software\\Wine",
                                         "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer"};
    for (const char* prefix : kNoise)
        if (keyPath.compare(0, strlen(prefix), prefix) == 0) return true;
    return false;
}

inline void listKey(HKEY root, const std::string& rootName, const std::string& path, std::vector<std::string>& lines) {
    std::string keyPath = rootName + "\\" + path;
    if (isWineBookkeeping(keyPath)) return;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    lines.push_back("key " + keyPath);
    char name[16384];
    for (DWORD index = 0;; ++index) {
        DWORD length = sizeof name;
        if (RegEnumValueA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        lines.push_back("value " + keyPath + " : " + name);
    }
    std::vector<std::string> children;
    for (DWORD index = 0;; ++index) {
        DWORD length = sizeof name;
        if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        children.emplace_back(name);
    }
    RegCloseKey(key);
    for (const std::string& child : children) listKey(root, rootName, path + "\\" + child, lines);
}

inline void listFolder(const std::string& folder, bool recursive, std::vector<std::string>& lines) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    std::vector<std::string> subfolders;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        std::string path = folder + "\\" + name;
        bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        lines.push_back((isFolder ? "folder " : "file ") + path);
        if (isFolder && recursive) subfolders.push_back(path);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    for (const std::string& subfolder : subfolders) listFolder(subfolder, true, lines);
}

// The files (not folders) a pattern such as "C:\\Folder\\*" matches, with their folder.
inline std::vector<std::string> filesMatching(const std::string& pattern) {
    std::vector<std::string> files;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return files;
    const std::string folder = pattern.substr(0, pattern.find_last_of('\\') + 1);
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(folder + found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return files;
}

// Read from the registry: Wine answers SPI_GETDESKWALLPAPER from what this
// process saw first, not from what other programs set since.
inline std::string desktopWallpaper() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    char path[MAX_PATH + 1] = "";
    DWORD size = MAX_PATH;
    LONG status = RegQueryValueExA(key, "Wallpaper", nullptr, nullptr, reinterpret_cast<BYTE*>(path), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? path : "";
}

inline std::string desktopScreenSaver() {
    char path[MAX_PATH] = "";
    GetPrivateProfileStringA("boot", "SCRNSAVE.EXE", "", path, MAX_PATH, "SYSTEM.INI");
    return path;
}

inline std::vector<std::string> takeSnapshot() {
    std::vector<std::string> lines;
    listKey(HKEY_CURRENT_USER, "HKCU", "Software", lines);
    listKey(HKEY_LOCAL_MACHINE, "HKLM", "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", lines);
    listFolder(specialFolder(CSIDL_PROGRAM_FILES), true, lines);
    listFolder(specialFolder(CSIDL_WINDOWS), false, lines);
    listFolder(specialFolder(CSIDL_STARTUP), true, lines);
    listFolder(specialFolder(CSIDL_PROGRAMS), true, lines);
    listFolder(specialFolder(CSIDL_COMMON_PROGRAMS), true, lines);
    // A per-user installation and what the programs write for the user.
    listFolder(specialFolder(CSIDL_LOCAL_APPDATA) + "\\Programs", true, lines);
    listFolder(specialFolder(CSIDL_LOCAL_APPDATA) + "\\Tandemix", true, lines);
    lines.push_back("wallpaper " + desktopWallpaper());
    lines.push_back("screen saver " + desktopScreenSaver());
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The lines only one side has, "+" for those of `after`, "-" for those of `before`.
inline std::string differences(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    std::vector<std::string> added, removed;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(removed));
    std::string text;
    for (const std::string& line : added) text += "+ " + line + "\n";
    for (const std::string& line : removed) text += "- " + line + "\n";
    return text;
}

}  // namespace installer_testing
