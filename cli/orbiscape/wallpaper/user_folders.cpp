#include "cli/orbiscape/wallpaper/user_folders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// What the cloud update writes in the work folder; Clouds.int is only read.
bool isWrittenCloudFile(const std::string& name) {
    return name.rfind("Clouds", 0) == 0 && name != "Clouds.int";
}

}  // namespace

std::string userCacheFolder(const std::function<std::string(const char*)>& variable) {
    std::string base = variable("XDG_CACHE_HOME");
    if (base.empty() || base[0] != '/') {
        std::string home = variable("HOME");
        if (home.empty() || home[0] != '/') return "";
        base = home + "/.cache";
    }
    return base + "/orbiscape/";
}

bool useUserFolder(const std::string& folder, std::string& error) {
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // Only what is created here gets the user-only permissions: a folder the
    // user made or shares keeps the ones it has.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) == 0) {
            chmod(part.c_str(), 0700);  // whatever the umask took away, and no more
        } else if (errno != EEXIST) {
            error = "cannot create the cache folder " + part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos) break;
    }
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        error = "the cache folder " + path + " is not a folder";
        return false;
    }
    if (status.st_uid != geteuid()) {
        error = "the cache folder " + path + " belongs to another user (uid " + std::to_string(status.st_uid) +
                "); orbiscape wallpaper keeps its pictures and maps only in a folder of your own: remove it, or "
                "set XDG_CACHE_HOME to another folder";
        return false;
    }
    return true;
}

void linkProgramData(const std::string& dataFolder, const std::string& workFolder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder, error)) {
        const std::string name = entry.path().filename().string();
        // Locks belong to the folder they lie in: a link to another folder's
        // lock would be refused, or worse, shared.
        if (!entry.is_regular_file(error) || isWrittenCloudFile(name) || endsWith(name, ".tmp") ||
            endsWith(name, ".lock"))
            continue;
        const std::filesystem::path link = workFolder + name;
        if (std::filesystem::exists(std::filesystem::symlink_status(link, error))) {
            // A link whose target went away (a rebuilt data folder) is made again.
            if (!std::filesystem::is_symlink(link, error) || std::filesystem::exists(link, error)) continue;
            std::filesystem::remove(link, error);
        }
        std::filesystem::create_symlink(std::filesystem::absolute(entry.path(), error), link, error);
    }
}

void removeLeftovers(const std::string& workFolder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(workFolder, error)) {
        const std::string name = entry.path().filename().string();
        if (endsWith(name, ".tmp") || endsWith(name, ".frame.bmp")) std::filesystem::remove(entry.path(), error);
    }
}

std::string nextWallpaperPath(const std::string& workFolder, const char* extension, const std::string& previous) {
    const std::string first = workFolder + "wallpaper-1." + extension;
    const std::string second = workFolder + "wallpaper-2." + extension;
    if (previous == first) return second;
    if (previous == second) return first;
    std::error_code firstError, secondError;
    auto firstTime = std::filesystem::last_write_time(first, firstError);
    auto secondTime = std::filesystem::last_write_time(second, secondError);
    if (firstError) return first;
    if (secondError) return second;
    return secondTime < firstTime ? second : first;
}

InstanceLock::~InstanceLock() {
    if (descriptor_ >= 0) close(descriptor_);
}

bool InstanceLock::acquire(const std::string& path, std::string& holder) {
    // O_NOFOLLOW: in a shared folder a planted link must not redirect the lock.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        holder = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        char text[32] = {};
        ssize_t n = pread(fd, text, sizeof text - 1, 0);
        holder = n > 0 ? "process " + std::string(text, static_cast<std::size_t>(n)) : "another process";
        while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
        close(fd);
        return false;
    }
    std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        // The lock holds without the note of its holder.
    }
    descriptor_ = fd;
    return true;
}
