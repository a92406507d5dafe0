#pragma once
// The folders `orbiscape wallpaper` keeps its files in, the lock that keeps
// it to one instance per user, and the alternating picture names.

#include <functional>
#include <string>

// $XDG_CACHE_HOME/orbiscape/ (an absolute XDG_CACHE_HOME only), else
// $HOME/.cache/orbiscape/; "" without either. Ends in '/'.
std::string userCacheFolder(const std::function<std::string(const char*)>& variable);

// The lock of the service, in the cache folder: one place for every
// instance of a user, started by systemd, a login, cron or ssh alike.
inline constexpr char kWallpaperLockFile[] = "orbiscape-wallpaper.lock";

// Makes `folder` ready to work in. A missing folder is created, with its
// missing parents, readable by the user only. An existing one (or the folder
// a link there points to) is used as it is, its permissions untouched, when
// it belongs to the user; one of another user is refused. False with a
// message for the user in `error`.
bool useUserFolder(const std::string& folder, std::string& error);

// Makes `workFolder` a program folder for the renderer: each file of
// `dataFolder` (map packages and maps, Clouds.int, city tables) that it
// lacks is linked there. The cloud files the update writes are never
// linked, so that writing them cannot reach into the data folder, nor are
// temporary files and locks.
void linkProgramData(const std::string& dataFolder, const std::string& workFolder);

// Removes what an interrupted render, conversion or cloud step leaves:
// "*.tmp" and unfinished frames.
void removeLeftovers(const std::string& workFolder);

// The name for the next picture: "wallpaper-1.EXT" and "wallpaper-2.EXT" in
// turn, since some desktops keep a picture they have seen by its path. The
// one that is not `previous`; at the first (previous "") the missing or the
// older one.
std::string nextWallpaperPath(const std::string& workFolder, const char* extension, const std::string& previous);

// Held for the life of the object; a second holder is refused.
class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // False when another process holds it: `holder` then names that process
    // (its id as it wrote it), or the reason the lock could not be made.
    bool acquire(const std::string& path, std::string& holder);

private:
    int descriptor_ = -1;
};
