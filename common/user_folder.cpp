#include "common/user_folder.h"

#include <windows.h>

#include <shlobj.h>

#include <vector>

namespace {

constexpr char kMakerFolder[] = "Tandemix\\";

// The shell's answer in the ANSI code page the programs use; a name with
// characters outside it takes its short form, which is plain ASCII.
std::string ansiPathOf(const wchar_t* path) {
    BOOL lossy = FALSE;
    int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path, -1, nullptr, 0, nullptr, &lossy);
    if (length > 0 && !lossy) {
        std::string result(static_cast<size_t>(length), '\0');
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path, -1, result.data(), length, nullptr, nullptr);
        result.resize(static_cast<size_t>(length - 1));
        return result;
    }
    wchar_t shortPath[MAX_PATH];
    DWORD shortLength = GetShortPathNameW(path, shortPath, MAX_PATH);
    if (shortLength == 0 || shortLength >= MAX_PATH) return {};
    char narrow[MAX_PATH * 2];
    lossy = FALSE;
    if (!WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, shortPath, -1, narrow, sizeof narrow, nullptr, &lossy) ||
        lossy)
        return {};
    return narrow;
}

std::string localAppData() {
    PWSTR path = nullptr;
    std::string result;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &path)) && path)
        result = ansiPathOf(path);
    CoTaskMemFree(path);
    if (!result.empty() && result.back() != '\\') result += '\\';
    return result;
}

bool makeFolder(const std::string& folder) {
    return CreateDirectoryA(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace

std::string productFolderBelow(const std::string& base, const char* productName) {
    if (base.empty()) return {};
    std::string maker = base + kMakerFolder;
    std::string product = maker + productName + "\\";
    // The longest names the programs build inside it must still fit in 260.
    if (product.size() + 40 >= MAX_PATH) return {};
    if (!makeFolder(maker) || !makeFolder(product)) return {};
    return product;
}

std::string userDataFolder(const char* productName) {
    return productFolderBelow(localAppData(), productName);
}

int bringOverFiles(const std::string& fromFolder, const char* pattern, const std::string& toFolder, bool keepSources) {
    if (fromFolder.empty() || toFolder.empty()) return 0;
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((fromFolder + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);

    int arrived = 0;
    for (const std::string& name : names) {
        const std::string from = fromFolder + name;
        const std::string to = toFolder + name;
        if (GetFileAttributesA(to.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
        // A move within one volume is a rename; across volumes the system
        // copies and then deletes. A source it may not delete stays a copy.
        bool done = !keepSources && MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_COPY_ALLOWED);
        if (!done) done = CopyFileA(from.c_str(), to.c_str(), TRUE);
        if (done) {
            // The copy of an installed file is the user's to change.
            DWORD attributes = GetFileAttributesA(to.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
                SetFileAttributesA(to.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
            ++arrived;
        }
    }
    return arrived;
}

bool isFileInFolder(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.size() <= folder.size()) return false;
    if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                       static_cast<int>(folder.size())) != CSTR_EQUAL)
        return false;
    return path.find_first_of("\\/", folder.size()) == std::string::npos;
}
