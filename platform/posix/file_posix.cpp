/*
 * Implements file access on POSIX descriptors, from plain reads and writes to folder listings and
 * the replacement of whole files. A replacement runs through createReplacement, writes to its
 * handle, flushFile, then commitReplacement or discardReplacement; the handle is closed last
 * because it carries the lock that keeps other writers out. commitReplacement and replaceFile
 * share the same rename and folder sync. Failed calls are reported through return values such as
 * kInvalidFile, false or -1.
 */
#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/path_pattern.h"

namespace platform {

namespace {
// 1970-01-01 as a Windows file time.
constexpr std::int64_t kUnixEpochAsFileTime = 116444736000000000LL;
// A second writer of the same file is waited for this long.
constexpr int kReplaceAttempts = 40;
// With 40 attempts, createReplacement gives up after about two seconds.
constexpr std::int32_t kReplaceRetryMilliseconds = 50;
}  // namespace

FileHandle openFile(const char* path, OpenMode mode) {
    int flags = O_CLOEXEC;
    switch (mode) {
        case OpenMode::Read:
            flags |= O_RDONLY;
            break;
        case OpenMode::ReadWriteKeep:
            flags |= O_RDWR | O_CREAT;
            break;
        case OpenMode::CreateTruncate:
            flags |= O_RDWR | O_CREAT | O_TRUNC;
            break;
    }
    int fd = ::open(path, flags, 0644);
    if (fd < 0) return kInvalidFile;
    struct stat info;
    // A folder can be opened for reading, so it has to be turned away here.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return kInvalidFile;
    }
    return fd;
}

void closeFile(FileHandle file) {
    if (file != kInvalidFile) ::close(static_cast<int>(file));
}

bool seekFile(FileHandle file, std::int64_t position) {
    if (position < 0) return false;
    return ::lseek(static_cast<int>(file), static_cast<off_t>(position), SEEK_SET) == position;
}

std::int32_t readFile(FileHandle file, void* destination, std::int32_t count) {
    if (count < 0) return -1;
    auto* out = static_cast<char*>(destination);
    std::int32_t done = 0;
    while (done < count) {
        ssize_t got = ::read(static_cast<int>(file), out + done, static_cast<size_t>(count - done));
        // An error after some bytes still reports those bytes, so a short count can mean end of
        // file or a failure.
        if (got < 0) return done > 0 ? done : -1;
        if (got == 0) break;
        done += static_cast<std::int32_t>(got);
    }
    return done;
}

std::int32_t readFileAt(FileHandle file, std::int64_t position, void* destination, std::int32_t count) {
    if (count < 0 || position < 0) return -1;
    auto* out = static_cast<char*>(destination);
    std::int32_t done = 0;
    while (done < count) {
        // pread takes its own offset and leaves the position used by readFile and seekFile alone.
        ssize_t got = ::pread(static_cast<int>(file), out + done, static_cast<size_t>(count - done),
                              static_cast<off_t>(position + done));
        if (got < 0) return done > 0 ? done : -1;
        if (got == 0) break;
        done += static_cast<std::int32_t>(got);
    }
    return done;
}

std::int32_t writeFile(FileHandle file, const void* source, std::int32_t count) {
    if (count < 0) return -1;
    auto* in = static_cast<const char*>(source);
    std::int32_t done = 0;
    while (done < count) {
        ssize_t put = ::write(static_cast<int>(file), in + done, static_cast<size_t>(count - done));
        // A disk that fills midway gives a count below the one asked for, not -1, so callers must
        // compare the two.
        if (put <= 0) return done > 0 ? done : -1;
        done += static_cast<std::int32_t>(put);
    }
    return done;
}

// Cuts or extends the file to the current position: after seekFile to 100, a 300-byte file keeps
// 100 bytes.
bool setEndOfFile(FileHandle file) {
    off_t here = ::lseek(static_cast<int>(file), 0, SEEK_CUR);
    return here >= 0 && ::ftruncate(static_cast<int>(file), here) == 0;
}

std::int64_t fileSize(FileHandle file) {
    struct stat info;
    if (::fstat(static_cast<int>(file), &info) != 0) return -1;
    return info.st_size;
}

bool fileExists(const char* path) {
    struct stat info;
    return ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

bool deleteFile(const char* path) {
    return ::unlink(path) == 0;
}

// Locks the temporary file without blocking. When the lock is taken or the name has moved to
// another file, it closes the descriptor and opens the name afresh, so the handle returned belongs
// to the file that commitReplacement will rename.
FileHandle createReplacement(const char* path) {
    const std::string temporary = replacementPath(path);
    struct stat existing;
    // The rename brings the new file's permissions with it, so those of the old file are copied
    // first.
    const mode_t mode = ::stat(path, &existing) == 0 ? (existing.st_mode & 0777) : 0644;
    for (int attempt = 0; attempt < kReplaceAttempts; ++attempt) {
        // Not truncated on opening: another writer may still be filling it.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, mode);
        if (fd < 0) return kInvalidFile;
        struct stat held, named;
        // Locked, and still the file of that name: a writer that was before
        // us may have renamed it into place meanwhile.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && ::stat(temporary.c_str(), &named) == 0 &&
            held.st_ino == named.st_ino && held.st_dev == named.st_dev && S_ISREG(held.st_mode)) {
            // Emptying waits until the lock is held, since the file may contain leftovers. fchmod
            // is needed because open applies the umask and ignores the mode of an existing file.
            if (::ftruncate(fd, 0) == 0 && ::fchmod(fd, mode) == 0) return fd;
            ::close(fd);
            return kInvalidFile;
        }
        ::close(fd);
        sleepMilliseconds(kReplaceRetryMilliseconds);
    }
    return kInvalidFile;
}

bool flushFile(FileHandle file) {
    return ::fsync(static_cast<int>(file)) == 0;
}

namespace {

bool renameAndSync(const char* source, const char* destination) {
    if (::rename(source, destination) != 0) return false;
    // The new name reaches the disk too, so that a power cut cannot undo it.
    std::string folder(destination);
    const std::size_t slash = folder.find_last_of('/');
    // The slash is kept so that "/a.map" gives "/" and not an empty name.
    folder = slash == std::string::npos ? "." : folder.substr(0, slash + 1);
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The rename has already happened, so a folder that cannot be opened does not turn the result
    // into a failure.
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    return true;
}

}  // namespace

// The lock stays on the file until the caller closes it, after the rename:
// a second writer that opened the name before finds another file under it
// by then, and starts afresh.
bool commitReplacement(FileHandle, const char* path) {
    // The data itself is not synced here; flushFile on the handle must come first for it to
    // survive a power cut.
    return renameAndSync(replacementPath(path).c_str(), path);
}

void discardReplacement(FileHandle, const char* path) {
    ::unlink(replacementPath(path).c_str());
}

bool replaceFile(const char* source, const char* destination) {
    {
        const int fd = ::open(source, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat info;
        // The contents are synced before the rename, so that the new name does not reach the disk
        // ahead of its data.
        const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::fsync(fd) == 0;
        ::close(fd);
        if (!ok) return false;
    }
    return renameAndSync(source, destination);
}

std::int64_t lastWriteTime(const char* path) {
    struct stat info;
    if (::stat(path, &info) != 0) return -1;
    return info.st_mtime;
}

bool touchFile(const char* path) {
    return ::utimensat(AT_FDCWD, path, nullptr, 0) == 0;
}

std::int64_t lastWriteFileTime(FileHandle file) {
    struct stat info;
    if (file == kInvalidFile || ::fstat(static_cast<int>(file), &info) != 0) return -1;
    return kUnixEpochAsFileTime + static_cast<std::int64_t>(info.st_mtim.tv_sec) * 10000000 +
           info.st_mtim.tv_nsec / 100;
}

bool setNormalAttributes(const char* path) {
    struct stat info;
    if (::stat(path, &info) != 0) return false;
    // Adds owner read and write and keeps the other bits: 0444 becomes 0644.
    return ::chmod(path, (info.st_mode & 07777) | S_IRUSR | S_IWUSR) == 0;
}

std::vector<std::string> listFolder(const char* folder, const char* pattern) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(*folder ? folder : ".");
    if (!dir) return names;
    std::string base(folder);
    if (!base.empty() && !isPathSeparator(base.back())) base += kPathSeparator;
    while (dirent* entry = ::readdir(dir)) {
        if (!matchesPattern(entry->d_name, pattern)) continue;
        // Entry names are relative to the folder, hence the joined path; the check drops
        // subfolders, "." and "..".
        if (fileExists((base + entry->d_name).c_str())) names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

bool isPathSeparator(char c) {
    return c == '/' || c == '\\';
}

std::string executableFolder() {
    char path[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "./";
    // readlink adds no terminating zero, so the length has to be passed.
    std::string folder(path, static_cast<size_t>(length));
    // Keeps the last slash: "/opt/app/tool" becomes "/opt/app/".
    folder.erase(folder.find_last_of('/') + 1);
    return folder;
}

std::string temporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    std::string path = (folder && *folder) ? folder : "/tmp";
    if (path.back() != '/') path += '/';
    return path;
}

}  // namespace platform
