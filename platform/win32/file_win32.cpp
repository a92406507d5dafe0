/*
 * Puts Win32 file calls behind plain handles and reports failure as -1, false or kInvalidFile.
 * Replacing a file follows a fixed order: createReplacement opens the temporary file and keeps
 * others from reading or writing it, the caller writes and flushes through that handle, then
 * commitReplacement renames it over the target or discardReplacement deletes it, both before the
 * handle is closed. Creation and rename wait out other users of the files by retrying. replaceFile
 * gives the same flush and rename to a file that is already written and closed.
 */
#include "platform/file.h"

#include <windows.h>

#include "platform/path_pattern.h"

namespace platform {

namespace {
HANDLE toHandle(FileHandle file) {
    return reinterpret_cast<HANDLE>(file);
}

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kUnixEpochAsFileTime = 116444736000000000LL;
// A reader holding a file, or a second writer of it, is waited for this long.
constexpr int kReplaceAttempts = 40;
// With 40 attempts this comes to about two seconds: createReplacement sleeps after each failed
// try, 40 x 50 = 2000 ms, while moveIntoPlace does not sleep after its last, 39 x 50 = 1950 ms.
constexpr DWORD kReplaceRetryMilliseconds = 50;
}  // namespace

FileHandle openFile(const char* path, OpenMode mode) {
    DWORD access = GENERIC_READ;
    DWORD disposition = OPEN_EXISTING;
    // ReadWriteKeep creates a missing file but keeps existing contents, CreateTruncate empties
    // them, and plain reading fails when the file is missing.
    if (mode == OpenMode::ReadWriteKeep) {
        access |= GENERIC_WRITE;
        disposition = OPEN_ALWAYS;
    } else if (mode == OpenMode::CreateTruncate) {
        access |= GENERIC_WRITE;
        disposition = CREATE_ALWAYS;
    }
    // Deletion is not shared, so while such a handle is open the file cannot be renamed over;
    // moveIntoPlace retries for that reason.
    HANDLE handle = CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return kInvalidFile;
    return reinterpret_cast<FileHandle>(handle);
}

void closeFile(FileHandle file) {
    if (file != kInvalidFile) CloseHandle(toHandle(file));
}

bool seekFile(FileHandle file, std::int64_t position) {
    if (position < 0) return false;
    LARGE_INTEGER distance;
    distance.QuadPart = position;
    return SetFilePointerEx(toHandle(file), distance, nullptr, FILE_BEGIN) != 0;
}

// Returns 0 at the end of the file, which is how copyFile knows it is done; -1 is kept for errors.
std::int32_t readFile(FileHandle file, void* destination, std::int32_t count) {
    if (count < 0) return -1;
    DWORD got = 0;
    if (!ReadFile(toHandle(file), destination, static_cast<DWORD>(count), &got, nullptr)) return -1;
    return static_cast<std::int32_t>(got);
}

std::int32_t readFileAt(FileHandle file, std::int64_t position, void* destination, std::int32_t count) {
    if (count < 0 || position < 0) return -1;
    // On a handle opened for synchronous use the offset in OVERLAPPED makes
    // this one positioned, blocking read.
    OVERLAPPED at{};
    // The offset goes in as two 32-bit halves: position 0x100000010 gives Offset 0x10 and
    // OffsetHigh 1.
    at.Offset = static_cast<DWORD>(position & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD got = 0;
    // With an OVERLAPPED, reading at or past the end fails with ERROR_HANDLE_EOF instead of
    // succeeding with no bytes; mapping it to 0 gives the same answer as readFile. The handle's
    // own position moves too, so seek before going back to readFile.
    if (!ReadFile(toHandle(file), destination, static_cast<DWORD>(count), &got, &at))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return static_cast<std::int32_t>(got);
}

std::int32_t writeFile(FileHandle file, const void* source, std::int32_t count) {
    if (count < 0) return -1;
    DWORD put = 0;
    if (!WriteFile(toHandle(file), source, static_cast<DWORD>(count), &put, nullptr)) return -1;
    return static_cast<std::int32_t>(put);
}

// Cuts or extends the file at the handle's current position, so seekFile has to come first.
bool setEndOfFile(FileHandle file) {
    return SetEndOfFile(toHandle(file)) != 0;
}

std::int64_t fileSize(FileHandle file) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(toHandle(file), &size)) return -1;
    return size.QuadPart;
}

bool fileExists(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool deleteFile(const char* path) {
    return DeleteFileA(path) != 0;
}

FileHandle createReplacement(const char* path) {
    const std::string temporary = replacementPath(path);
    for (int attempt = 0; attempt < kReplaceAttempts; ++attempt) {
        // Shared only for the rename and the removal this writer does while
        // it holds the file: a second writer of the same file waits here.
        HANDLE handle = CreateFileA(temporary.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) return reinterpret_cast<FileHandle>(handle);
        // Only a sharing violation is taken for another writer that will finish; other errors,
        // such as a missing folder, end the wait at once.
        if (GetLastError() != ERROR_SHARING_VIOLATION) return kInvalidFile;
        Sleep(kReplaceRetryMilliseconds);
    }
    return kInvalidFile;
}

// Has to precede the rename, or a crash could leave the final name on a file whose data never
// reached the disk.
bool flushFile(FileHandle file) {
    return FlushFileBuffers(toHandle(file)) != 0;
}

namespace {

bool moveIntoPlace(const char* source, const char* destination) {
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExA(source, destination, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
        // Read before GetFileAttributesA below, which can overwrite the thread's last error.
        const DWORD error = GetLastError();
        // A reader that holds the file (the plant manager reading a plant's
        // name) or a render that maps it is done within moments; a folder or
        // a read-only file in the way stays.
        const DWORD attributes = GetFileAttributesA(destination);
        // A missing destination yields INVALID_FILE_ATTRIBUTES, whose bits are all set, so it is
        // excluded before the flags are tested.
        const bool lasting = attributes != INVALID_FILE_ATTRIBUTES &&
                             (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED && error != ERROR_LOCK_VIOLATION &&
             error != ERROR_USER_MAPPED_FILE) ||
            lasting || attempt + 1 >= kReplaceAttempts)
            return false;
        Sleep(kReplaceRetryMilliseconds);
    }
}

}  // namespace

// The rename goes by name while the caller still holds the handle, which works because
// createReplacement shared deletion. Readers cannot open the new file until that handle is closed.
bool commitReplacement(FileHandle, const char* path) {
    return moveIntoPlace(replacementPath(path).c_str(), path);
}

// Marked for deletion while still held, so that no second writer can have
// opened it meanwhile; it goes when the caller closes it.
void discardReplacement(FileHandle, const char* path) {
    DeleteFileA(replacementPath(path).c_str());
}

bool replaceFile(const char* source, const char* destination) {
    {
        // Write access is asked for although nothing is written, because FlushFileBuffers requires
        // it.
        HANDLE written = CreateFileA(source, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (written == INVALID_HANDLE_VALUE) return false;
        const bool flushed = FlushFileBuffers(written) != 0;
        // This handle does not share deletion, so it must be closed before the move or it would
        // block the rename itself.
        CloseHandle(written);
        if (!flushed) return false;
    }
    return moveIntoPlace(source, destination);
}

std::int64_t lastWriteTime(const char* path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return -1;
    ULARGE_INTEGER ticks;
    ticks.LowPart = data.ftLastWriteTime.dwLowDateTime;
    ticks.HighPart = data.ftLastWriteTime.dwHighDateTime;
    // Ticks to whole seconds: 116444736010000000 less the epoch is 10000000, which gives 1.
    return (static_cast<std::int64_t>(ticks.QuadPart) - kUnixEpochAsFileTime) / 10000000;
}

// Ticks since 1601, the unit of currentFileTime, not the Unix seconds that lastWriteTime returns.
std::int64_t lastWriteFileTime(FileHandle file) {
    FILETIME written;
    if (!GetFileTime(toHandle(file), nullptr, nullptr, &written)) return -1;
    ULARGE_INTEGER ticks;
    ticks.LowPart = written.dwLowDateTime;
    ticks.HighPart = written.dwHighDateTime;
    return static_cast<std::int64_t>(ticks.QuadPart);
}

bool touchFile(const char* path) {
    // Asking for attribute access alone avoids sharing conflicts with whoever has the contents
    // open.
    HANDLE file = CreateFileA(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const bool done = SetFileTime(file, nullptr, nullptr, &now) != 0;
    CloseHandle(file);
    return done;
}

bool setNormalAttributes(const char* path) {
    return SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL) != 0;
}

std::vector<std::string> listFolder(const char* folder, const char* pattern) {
    std::vector<std::string> names;
    std::string search(folder);
    // An empty folder name stays without a separator, so the search becomes "*" in the current
    // directory.
    if (!search.empty() && !isPathSeparator(search.back())) search += '\\';
    // List everything and match ourselves: the system's own matching also
    // looks at generated short names, so "*.map" would take "x.mapx" too.
    search += '*';
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(search.c_str(), &entry);
    // A folder that cannot be listed gives the same empty result as one without matches.
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (matchesPattern(entry.cFileName, pattern)) names.emplace_back(entry.cFileName);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return names;
}

bool isPathSeparator(char c) {
    return c == '\\' || c == '/';
}

std::string executableFolder() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A path that does not fit is cut and reported with length MAX_PATH, so that value counts as
    // failure too.
    if (length == 0 || length >= MAX_PATH) return ".\\";
    std::string folder(path, length);
    size_t slash = folder.find_last_of('\\');
    if (slash == std::string::npos) return folder + '\\';
    folder.erase(slash + 1);
    return folder;
}

std::string temporaryFolder() {
    char path[MAX_PATH + 1];
    DWORD length = GetTempPathA(sizeof path, path);
    // When the buffer is too small the call returns the size it needs, hence the upper check
    // before the buffer is used.
    if (length == 0 || length > MAX_PATH) return ".\\";
    std::string folder(path, length);
    if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
    return folder;
}

}  // namespace platform
