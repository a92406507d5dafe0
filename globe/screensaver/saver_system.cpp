#include "globe/screensaver/saver_system.h"

#include "common/registry.h"
#include "common/win32_handles.h"
#include "globe/screensaver/interface/saver_interface.h"
#include "globe/screensaver/program_folder_check.h"

namespace {
constexpr char kShowingGuard[] = "OrbiscapeScreenSaverShowing";
}  // namespace

namespace {
std::string registeredFolder(const char* value) {
    ScopedRegKey key;
    if (!registry::openKeyForReading(kSaverProgramKey, key.receive())) return {};
    char stored[MAX_PATH] = "";
    if (!registry::readString(key.get(), value, stored, sizeof stored)) return {};
    return usableProgramFolder(stored);
}
}  // namespace

std::string registeredProgramFolder() {
    return registeredFolder(kProgramFolderValue);
}

std::string registeredDataFolder() {
    return registeredFolder(kDataFolderValue);
}

bool startGlobeProgram(const std::string& folder, const char* option, WORD showCommand) {
    std::string program = folder + kProgramFileName;
    DWORD attributes = GetFileAttributesA(program.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    // The program is named outright, so nothing is looked up along a search
    // path; the quoted copy in the command line is only its first argument.
    std::string commandLine = "\"" + program + "\" " + option;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = showCommand;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

void setScreenSaverActive(bool active) {
    ScopedRegKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSaverProgramKey, 0, KEY_SET_VALUE, key.receive()) != ERROR_SUCCESS) return;
    std::uint32_t value = active ? 1 : 0;
    registry::writeBinary(key.get(), kScreenSaverActiveValue, &value, sizeof value);
}

bool claimShowing() {
    // Left open on purpose: the guard lives exactly as long as the process.
    HANDLE guard = CreateMutexA(nullptr, FALSE, kShowingGuard);
    if (!guard) return false;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(guard);
        return false;
    }
    return true;
}

bool anotherInstanceShows() {
    HANDLE guard = OpenMutexA(SYNCHRONIZE, FALSE, kShowingGuard);
    if (!guard) return false;
    CloseHandle(guard);
    return true;
}

FileStamp pictureFileStamp(const char* path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return {};
    return {static_cast<std::int64_t>((static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                      data.ftLastWriteTime.dwLowDateTime),
            static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow)};
}
