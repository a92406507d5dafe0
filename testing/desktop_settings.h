/*
 * Reads and writes wallpaper and screen-saver state kept in three places: registry values under
 * the desktop key, the boot section of SYSTEM.INI, and the parameters behind SystemParametersInfo.
 * DesktopSettings::capture gathers them into one value, and restore writes them back through the
 * same helpers that imitate a user's choice. DesktopSettings::parse fills the same type from text,
 * so a state printed by another program can be compared with a captured one. The readers report no
 * errors: a failed read shows up as an empty, zero, false or absent value.
 */
#pragma once
// The user's desktop settings that the wallpaper and screen-saver hand-over
// touches, captured before a test and put back after it, so that tests under
// Wine leave the prefix as they found it.

#include <windows.h>

#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>

namespace testing_support {

inline constexpr char kDesktopKey[] = "Control Panel\\Desktop";
// DesktopSettings::values runs parallel to this list, so an entry's position here is its index
// there.
inline constexpr const char* kDesktopValues[] = {"Wallpaper", "WallpaperStyle", "TileWallpaper", "WallpaperOriginX",
                                                 "WallpaperOriginY"};

// Gives nullopt both when the key cannot be opened and when the value cannot be read; a value that
// exists but is empty comes back as an empty string.
inline std::optional<std::string> desktopValue(const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    char text[MAX_PATH + 1] = "";
    // The size offered is one byte less than the zero-filled buffer, so text stored without its
    // terminator still ends in a zero. Longer data makes the query fail and counts as absent.
    DWORD size = MAX_PATH, type = 0;
    LONG status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return std::string(text);
}

inline void setDesktopValue(const char* name, const std::optional<std::string>& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    // An absent value is deleted rather than written empty, so what did not exist at capture does
    // not exist after this call. The size includes the terminating zero, which REG_SZ data is
    // meant to carry.
    if (value)
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value->c_str()),
                       static_cast<DWORD>(value->size() + 1));
    else
        RegDeleteValueA(key, name);
    RegCloseKey(key);
}

inline std::string systemWallpaper() {
    char path[MAX_PATH] = "";
    SystemParametersInfoA(SPI_GETDESKWALLPAPER, MAX_PATH, path, 0);
    return path;
}

inline std::string systemScreenSaver() {
    char path[MAX_PATH] = "";
    GetPrivateProfileStringA("boot", "SCRNSAVE.EXE", "", path, MAX_PATH, "SYSTEM.INI");
    return path;
}

inline UINT screenSaverTimeout() {
    UINT seconds = 0;
    SystemParametersInfoA(SPI_GETSCREENSAVETIMEOUT, 0, &seconds, 0);
    return seconds;
}

inline bool screenSaverSwitchedOn() {
    BOOL active = FALSE;
    SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
    return active != FALSE;
}

// What a user does in the display settings.
inline void chooseWallpaper(const std::string& path) {
    SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(path.c_str()),
                          SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
}
inline void chooseScreenSaver(const std::string& path, UINT seconds, bool on = true) {
    // An empty path leaves an empty entry instead of removing it; systemScreenSaver reads both as
    // an empty string.
    WritePrivateProfileStringA("boot", "SCRNSAVE.EXE", path.c_str(), "SYSTEM.INI");
    SystemParametersInfoA(SPI_SETSCREENSAVETIMEOUT, seconds, nullptr, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, on, nullptr, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
}

struct DesktopSettings {
    std::string wallpaper;
    std::string screenSaver;
    UINT timeout = 0;
    bool screenSaverOn = false;
    std::optional<std::string> values[std::size(kDesktopValues)];

    static DesktopSettings capture() {
        DesktopSettings settings;
        settings.wallpaper = systemWallpaper();
        settings.screenSaver = systemScreenSaver();
        settings.timeout = screenSaverTimeout();
        settings.screenSaverOn = screenSaverSwitchedOn();
        for (std::size_t i = 0; i < std::size(kDesktopValues); ++i)
            settings.values[i] = desktopValue(kDesktopValues[i]);
        return settings;
    }
    void restore() const {
        chooseScreenSaver(screenSaver, timeout, screenSaverOn);
        // The registry values go in before the wallpaper is set, because Windows takes style and
        // tiling from them at that moment; the other way round, the picture could be shown with
        // the old layout.
        for (std::size_t i = 0; i < std::size(kDesktopValues); ++i) setDesktopValue(kDesktopValues[i], values[i]);
        chooseWallpaper(wallpaper);
    }
    // Compares every member, so an absent registry value differs from an empty one.
    bool operator==(const DesktopSettings&) const = default;

    // From the "name=value" lines of the desktop probe program.
    static DesktopSettings parse(const std::string& text) {
        // Settings without a line keep their defaults, unknown names are ignored, and of two lines
        // with the same name the later wins.
        DesktopSettings settings;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            // A last line without a newline has end at text.size(), so start moves past it and the
            // loop stops.
            start = end + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Splitting at the first equals sign lets the value contain further ones.
            std::size_t equals = line.find('=');
            if (equals == std::string::npos) continue;
            std::string name = line.substr(0, equals), value = line.substr(equals + 1);
            // Names are case-sensitive: "wallpaper" sets the path the system reports, while
            // "Wallpaper" sets the registry value in values[0].
            if (name == "wallpaper") settings.wallpaper = value;
            if (name == "screensaver") settings.screenSaver = value;
            if (name == "timeout") settings.timeout = static_cast<UINT>(std::strtoul(value.c_str(), nullptr, 10));
            if (name == "active") settings.screenSaverOn = value == "1";
            for (std::size_t i = 0; i < std::size(kDesktopValues); ++i)
                if (name == kDesktopValues[i]) settings.values[i] = value;
        }
        return settings;
    }
};

}  // namespace testing_support
