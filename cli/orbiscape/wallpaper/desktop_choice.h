#pragma once
// Which desktop runs and how it takes a new wallpaper: from the environment
// and the commands installed, a method and the command lines it runs. Kept
// apart from running anything, so that every desktop can be tried in a test.

#include <functional>
#include <string>
#include <vector>

// What the choice reads: environment variables and whether a command is on
// the search path.
struct DesktopEnvironment {
    std::function<std::string(const char* name)> variable;  // "" when unset
    std::function<bool(const std::string& command)> hasCommand;
};

enum class WallpaperMethod {
    UserCommand,    // --set-command
    GnomeSettings,  // GNOME, Budgie, Unity: gsettings, light and dark keys
    CinnamonSettings,
    MateSettings,
    Plasma,  // plasma-apply-wallpaperimage
    Xfce,    // xfconf-query, every monitor and workspace
    Sway,    // swaymsg
    Feh,     // other X11 desktops
    Xwallpaper,
};

struct WallpaperSetter {
    WallpaperMethod method = WallpaperMethod::Feh;
    std::string description;             // what the user is told, e.g. "GNOME (gsettings)"
    std::vector<std::string> userWords;  // UserCommand: the words, "{}" where the picture goes
};

// One command line; an optional one may fail without failing the whole.
struct CommandLine {
    std::vector<std::string> words;
    bool optional = false;
};

// The setter for this session. `setCommand` (the user's own command, "" for
// none) wins over everything. False with `error` set when none fits.
bool chooseWallpaperSetter(const DesktopEnvironment& environment, const std::string& setCommand,
                           WallpaperSetter& setter, std::string& error);

// The command that lists XFCE's desktop properties (its output is handed to
// wallpaperCommands), or none for every other method.
std::vector<std::string> propertyListCommand(const WallpaperSetter& setter);

// The command lines that make `picture` (an absolute path) the wallpaper.
std::vector<CommandLine> wallpaperCommands(const WallpaperSetter& setter, const std::string& picture,
                                           const std::string& propertyList = "");

// Splits a command the way a shell splits plain words and quotes ('...',
// "..." and \x), without running one, so that the picture's name is always
// exactly one argument. False for an unfinished quote or no words.
bool splitCommandWords(const std::string& text, std::vector<std::string>& words);
