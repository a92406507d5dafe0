/*
 * Works out how the wallpaper of the current session can be set and builds the commands for it,
 * without running them. chooseWallpaperSetter comes first: it tries the user's command, then the
 * known desktops, then the X11 tools, and fills a WallpaperSetter or an error text.
 * wallpaperCommands turns that setter and a picture path into lists of words. For XFCE there is a
 * step in between, as the output of propertyListCommand tells wallpaperCommands which properties
 * to set.
 */
#include "cli/orbiscape/wallpaper/desktop_choice.h"

#include <cctype>
#include <sstream>

namespace {

std::string lowered(std::string text) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char above 127 may have.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The desktop names of the session, lower case: XDG_CURRENT_DESKTOP is a
// colon-separated list ("Budgie:GNOME"); older sessions only name it in
// XDG_SESSION_DESKTOP or DESKTOP_SESSION.
std::vector<std::string> desktopNames(const DesktopEnvironment& environment) {
    std::vector<std::string> names;
    for (const char* variable : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION"}) {
        std::stringstream list(lowered(environment.variable(variable)));
        for (std::string name; std::getline(list, name, ':');)
            if (!name.empty()) names.push_back(name);
        // The first variable that yields a name decides, and the older ones are not mixed in. A
        // value of only colons yields none, so the next variable is tried.
        if (!names.empty()) break;
    }
    return names;
}

// A name also matches with "x-" before it, so "X-Cinnamon", lowered to "x-cinnamon", is found as
// "cinnamon". The wanted names must be in lower case, because the session's names are.
bool named(const std::vector<std::string>& names, std::initializer_list<const char*> wanted) {
    for (const std::string& name : names)
        for (const char* w : wanted)
            if (name == w || name == std::string("x-") + w) return true;
    return false;
}

// One row of a table that is searched from the top, where the first match wins. The command is the
// program that must be installed, and the description appears in messages as well as in the chosen
// setter.
struct KnownDesktop {
    std::initializer_list<const char*> names;
    WallpaperMethod method;
    const char* command;
    const char* description;
};

// Cinnamon and MATE first: their sessions may name GNOME after their own.
const KnownDesktop kKnownDesktops[] = {
    {{"cinnamon"}, WallpaperMethod::CinnamonSettings, "gsettings", "Cinnamon (gsettings)"},
    {{"mate"}, WallpaperMethod::MateSettings, "gsettings", "MATE (gsettings)"},
    {{"kde", "plasma"},
     WallpaperMethod::Plasma,
     "plasma-apply-wallpaperimage",
     "KDE Plasma (plasma-apply-wallpaperimage)"},
    {{"xfce"}, WallpaperMethod::Xfce, "xfconf-query", "XFCE (xfconf-query)"},
    {{"sway"}, WallpaperMethod::Sway, "swaymsg", "sway (swaymsg)"},
    {{"gnome", "budgie", "budgie-desktop", "unity", "ubuntu", "gnome-classic"},
     WallpaperMethod::GnomeSettings,
     "gsettings",
     "GNOME (gsettings)"},
};

std::string fileUri(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    // Unsigned, so that c >> 4 stays within 0 to 15 as an index into kHex for bytes above 127 as
    // well.
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

// sway reads its command as one line of its own syntax.
std::string swayQuoted(const std::string& path) {
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

bool isXfceImageProperty(const std::string& property) {
    // /backdrop/screen0/monitorNAME/workspaceN/last-image
    const std::string end = "/last-image";
    // rfind from position 0 is a test of the beginning only. The size check must come before the
    // subtraction, which would wrap round for a property shorter than the ending.
    return property.rfind("/backdrop/screen", 0) == 0 && property.size() > end.size() &&
           property.compare(property.size() - end.size(), end.size(), end) == 0 &&
           property.find("/monitor") != std::string::npos && property.find("/workspace") != std::string::npos;
}

CommandLine gsettings(const char* schema, const char* key, const std::string& value, bool optional = false) {
    return {{"gsettings", "set", schema, key, value}, optional};
}

}  // namespace

// Splits much as a shell does, but expands nothing: feh "a b" 'c'd gives the three words feh, a b
// and cd. Single quotes keep everything as it is; within double quotes a backslash escapes only a
// double quote or another backslash. On an unfinished quote the result is false and `words` may
// already hold the words before it.
bool splitCommandWords(const std::string& text, std::vector<std::string>& words) {
    words.clear();
    std::string word;
    // Kept apart from `word` because a word can be empty and still count: '' must give an empty
    // argument, while a run of spaces must give none.
    bool inWord = false;
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quote) {
            if (c == quote) {
                // Closing a quote does not end the word; only white space outside quotes or the
                // end of the text does.
                quote = 0;
            } else if (c == '\\' && quote == '"' && i + 1 < text.size() &&
                       (text[i + 1] == '"' || text[i + 1] == '\\')) {
                word += text[++i];
            } else {
                word += c;
            }
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (c == '\\' && i + 1 < text.size()) {
            // A backslash that is the last character does not come here; it is kept as an ordinary
            // character below.
            word += text[++i];
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quote) return false;
    if (inWord) words.push_back(word);
    return !words.empty();
}

// Use `setter` only after a true result: a user command that cannot be read has already changed
// its method. On false, `error` holds the reason to show.
bool chooseWallpaperSetter(const DesktopEnvironment& environment, const std::string& setCommand,
                           WallpaperSetter& setter, std::string& error) {
    if (!setCommand.empty()) {
        setter.method = WallpaperMethod::UserCommand;
        if (!splitCommandWords(setCommand, setter.userWords)) {
            error = "cannot read the command \"" + setCommand + "\" (an unfinished quote, or no words)";
            return false;
        }
        // The first word exists, because splitCommandWords returns false when it finds none.
        setter.description = "your command (" + setter.userWords[0] + ")";
        return true;
    }
    const std::vector<std::string> names = desktopNames(environment);
    for (const KnownDesktop& desktop : kKnownDesktops) {
        // A set SWAYSOCK is enough to recognise sway, whatever the session calls itself. Rows
        // above sway's are still tried first, and the GNOME row comes after it.
        bool sway = desktop.method == WallpaperMethod::Sway && !environment.variable("SWAYSOCK").empty();
        if (!sway && !named(names, desktop.names)) continue;
        // A recognised desktop without its program ends the search here; falling through could
        // pick an X11 tool that paints behind what the desktop itself draws.
        if (!environment.hasCommand(desktop.command)) {
            error = std::string("this looks like ") + desktop.description + ", but " + desktop.command +
                    " is not installed; install it or give --set-command 'COMMAND {}'";
            return false;
        }
        setter.method = desktop.method;
        setter.description = desktop.description;
        return true;
    }
    const bool x11 = !environment.variable("DISPLAY").empty();
    const bool wayland = !environment.variable("WAYLAND_DISPLAY").empty();
    // Tested before DISPLAY, since a Wayland session with Xwayland sets both variables and would
    // otherwise be taken for plain X11.
    if (wayland) {
        // An unknown compositor does not show what X11 tools paint on its Xwayland root.
        std::string which =
            names.empty() ? std::string("this Wayland desktop") : "the Wayland desktop \"" + names[0] + "\"";
        error = "no known way to set the wallpaper of " + which + "; give --set-command 'COMMAND {}'";
        return false;
    }
    if (!x11) {
        error =
            "no desktop found (neither DISPLAY nor WAYLAND_DISPLAY is set); give --set-command 'COMMAND {}' to "
            "set the picture some other way";
        return false;
    }
    // xwallpaper first: it paints the root window of every X server we tried,
    // where feh left an Xvfb root black.
    if (environment.hasCommand("xwallpaper")) {
        setter.method = WallpaperMethod::Xwallpaper;
        setter.description = "X11 root window (xwallpaper)";
        return true;
    }
    if (environment.hasCommand("feh")) {
        setter.method = WallpaperMethod::Feh;
        setter.description = "X11 root window (feh)";
        return true;
    }
    error =
        "no way to set the wallpaper of this X11 desktop: install xwallpaper or feh, or give --set-command "
        "'COMMAND {}'";
    return false;
}

// An empty list means that the method needs no query before wallpaperCommands.
std::vector<std::string> propertyListCommand(const WallpaperSetter& setter) {
    if (setter.method != WallpaperMethod::Xfce) return {};
    return {"xfconf-query", "-c", "xfce4-desktop", "-l"};
}

std::vector<CommandLine> wallpaperCommands(const WallpaperSetter& setter, const std::string& picture,
                                           const std::string& propertyList) {
    switch (setter.method) {
        case WallpaperMethod::UserCommand: {
            CommandLine line;
            bool placed = false;
            // Each word is copied, so the setter keeps its placeholders and can be used again for
            // another picture.
            for (std::string word : setter.userWords) {
                for (std::size_t at; (at = word.find("{}")) != std::string::npos; placed = true)
                    word.replace(at, 2, picture);
                line.words.push_back(word);
            }
            // Without a placeholder the picture goes last: "feh --bg-fill" becomes "feh --bg-fill
            // PICTURE".
            if (!placed) line.words.push_back(picture);
            return {line};
        }
        case WallpaperMethod::GnomeSettings: {
            const char* schema = "org.gnome.desktop.background";
            // The dark key came with GNOME 42; an older GNOME has only the light one.
            return {gsettings(schema, "picture-options", "spanned"), gsettings(schema, "picture-uri", fileUri(picture)),
                    gsettings(schema, "picture-uri-dark", fileUri(picture), true)};
        }
        case WallpaperMethod::CinnamonSettings: {
            const char* schema = "org.cinnamon.desktop.background";
            return {gsettings(schema, "picture-options", "spanned"),
                    gsettings(schema, "picture-uri", fileUri(picture))};
        }
        case WallpaperMethod::MateSettings: {
            const char* schema = "org.mate.background";
            // MATE's key takes a plain path, unlike the URI that the GNOME and Cinnamon keys above
            // expect.
            return {gsettings(schema, "picture-options", "spanned"), gsettings(schema, "picture-filename", picture)};
        }
        case WallpaperMethod::Plasma:
            return {{{"plasma-apply-wallpaperimage", picture}}};
        case WallpaperMethod::Xfce: {
            std::vector<CommandLine> lines;
            std::stringstream list(propertyList);
            for (std::string property; std::getline(list, property);) {
                // White space left at the end of a line would make the test for "/last-image"
                // fail.
                while (!property.empty() && std::isspace(static_cast<unsigned char>(property.back())))
                    property.pop_back();
                // Each monitor and workspace has a property of its own, so two workspaces on one
                // monitor give two commands.
                if (isXfceImageProperty(property))
                    lines.push_back({{"xfconf-query", "-c", "xfce4-desktop", "-p", property, "-s", picture}});
            }
            // A desktop that never had a picture set lists none: make the first one.
            if (lines.empty())
                lines.push_back(
                    {{"xfconf-query", "-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitor0/workspace0/last-image",
                      "-n", "-t", "string", "-s", picture}});
            return lines;
        }
        case WallpaperMethod::Sway:
            // The path is quoted although it is a word of its own, because swaymsg joins its
            // arguments into one line, where a space would split it again.
            return {{{"swaymsg", "output", "*", "bg", swayQuoted(picture), "fill"}}};
        case WallpaperMethod::Feh:
            // The picture covers the whole virtual screen, not each monitor.
            return {{{"feh", "--no-fehbg", "--no-xinerama", "--bg-fill", picture}}};
        case WallpaperMethod::Xwallpaper:
            // As with feh, one picture covers all monitors together: --no-randr stops xwallpaper
            // from treating them separately.
            return {{{"xwallpaper", "--no-randr", "--zoom", picture}}};
    }
    // Reached only by a method without a case above; the empty list then means there is nothing to
    // run.
    return {};
}
