#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/path_pattern.h"

namespace platform {

namespace {
// 1970-01-01 as a Windows file time.
constexpr std::int64_t kUnixEpochAsFileTime = 116444736000000000LL;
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
        if (put <= 0) return done > 0 ? done : -1;
        done += static_cast<std::int32_t>(put);
    }
    return done;
}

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

bool copyFile(const char* source, const char* destination) {
    int in = ::open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    // Write beside the destination and rename, so that a reader never sees
    // half a file and a failed copy leaves the old destination intact.
    std::string temporary = std::string(destination) + ".copy-tmp";
    int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        return false;
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0 || writeFile(out, buffer, static_cast<std::int32_t>(got)) != got) {
            ok = false;
            break;
        }
    }
    ::close(in);
    if (::close(out) != 0) ok = false;
    if (ok) ok = ::rename(temporary.c_str(), destination) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

bool replaceFile(const char* source, const char* destination) {
    return ::rename(source, destination) == 0;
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
    std::string folder(path, static_cast<size_t>(length));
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
