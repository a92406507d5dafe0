// The desktop choice, end to end: a session's environment and the commands it
// has installed give the command lines that run. Each desktop's command is a
// fake that records its arguments, run for real through runChild.

#include "cli/orbiscape/wallpaper/desktop_choice.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "cli/orbiscape/wallpaper/child_process.h"
#include "testing/temp_folder.h"

namespace {

// The space in the name is there on purpose: it must become %20 in a URI and must not split the
// path into two arguments.
const char kPicture[] = "/home/ana/.cache/orbiscape/wallpaper 1.png";

// A folder of fake commands, each appending "NAME ARG|ARG|..." to calls.log;
// the fake xfconf-query lists two workspaces of two monitors when asked with -l.
class FakeCommands {
public:
    explicit FakeCommands(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            // The bar after each argument shows where it ends: "feh a" and "b c" would otherwise
            // look the same as three separate words. A call without arguments leaves just the
            // name.
            std::string script = "#!/bin/sh\nprintf '%s' '" + name +
                                 "' >> \"${0%/*}/calls.log\"\n"
                                 "for a in \"$@\"; do printf ' %s|' \"$a\" >> \"${0%/*}/calls.log\"; done\n"
                                 "echo >> \"${0%/*}/calls.log\"\n";
            // The third argument is -l only when the properties are listed; when one is set it is
            // -p, and nothing is printed. The image-style line is there to be passed over, since
            // only last-image takes a picture.
            if (name == "xfconf-query")
                script +=
                    "[ \"$3\" = -l ] && printf '%s\\n' /backdrop/screen0/monitorHDMI-1/workspace0/last-image "
                    "/backdrop/screen0/monitorHDMI-1/workspace0/image-style "
                    "/backdrop/screen0/monitoreDP-1/workspace1/last-image\n";
            // Without this the script would end with the status of the [ test above, so that
            // setting an XFCE property would count as a failure.
            script += "exit 0\n";
            // The unnamed stream is closed at the end of this statement, so the script is
            // complete, and no longer open for writing, before it is run.
            std::ofstream(folder_.file(name)) << script;
            chmod(folder_.file(name).c_str(), 0755);
        }
    }
    std::string path() const { return folder_.dir(); }
    // Gives "" when no fake has run, as there is no log to read then.
    std::string calls() const {
        std::ifstream log(folder_.file("calls.log"));
        std::stringstream text;
        text << log.rdbuf();
        return text.str();
    }

private:
    testing_support::TempFolder folder_;
};

// Chooses and runs as the wallpaper command does: the property list first
// (XFCE), then every command line; returns what the fakes recorded.
std::string chooseAndRun(const std::map<std::string, std::string>& variables, const FakeCommands& fakes,
                         const std::string& setCommand, std::string& description, std::string& error) {
    // Both answers come from the test's own data: a variable not in the map reads as unset, and a
    // command is looked for in the fakes' folder only, so the desktop and tools of the machine
    // running the tests make no difference.
    DesktopEnvironment environment{
        [&](const char* name) {
            auto it = variables.find(name);
            return it == variables.end() ? std::string() : it->second;
        },
        [&](const std::string& command) { return !findExecutable(command, fakes.path()).empty(); }};
    WallpaperSetter setter;
    // On failure nothing is run and the description stays as it was; the reason is left in error
    // for the caller to check.
    if (!chooseWallpaperSetter(environment, setCommand, setter, error)) return "";
    description = setter.description;
    StopSignals signals;
    const char* oldPath = std::getenv("PATH");
    // Copied before setenv, which may change the text that getenv's pointer refers to.
    std::string savedPath = oldPath ? oldPath : "";
    // From here bare names such as gsettings lead to the fakes, so that no real command changes
    // the wallpaper of whoever runs the tests.
    setenv("PATH", fakes.path().c_str(), 1);
    std::string properties;
    std::vector<std::string> list = propertyListCommand(setter);
    // This must run before wallpaperCommands, which takes its output. The list is empty for
    // methods other than XFCE's, and properties then stays "".
    if (!list.empty()) EXPECT_EQ(runChild(list, signals, &properties), 0);
    for (const CommandLine& line : wallpaperCommands(setter, kPicture, properties))
        EXPECT_EQ(runChild(line.words, signals), 0) << line.words[0];
    // The checks above are EXPECT, which carries on after a failure, so PATH is put back for the
    // tests that follow.
    setenv("PATH", savedPath.c_str(), 1);
    return fakes.calls();
}

}  // namespace

TEST(DesktopChoice, EachDesktopGetsItsOwnCommandLines) {
    // GNOME and Cinnamon are given this URI with the space encoded; MATE's picture-filename and
    // the other tools get the plain path.
    const std::string uri = "file:///home/ana/.cache/orbiscape/wallpaper%201.png";
    const std::string picture = kPicture;
    // With all of these installed, it has to be the session's variables that decide, not which
    // command happens to be found.
    const std::vector<std::string> everything = {
        "gsettings", "plasma-apply-wallpaperimage", "xfconf-query", "swaymsg", "feh", "xwallpaper"};
    const std::string gnomeCalls =
        "gsettings set| org.gnome.desktop.background| picture-options| spanned|\n"
        "gsettings set| org.gnome.desktop.background| picture-uri| " +
        uri +
        "|\n"
        "gsettings set| org.gnome.desktop.background| picture-uri-dark| " +
        uri + "|\n";
    // A few rows settle a precedence: GNOME stays with gsettings when both displays are set, MATE
    // is known from DESKTOP_SESSION alone, sway from SWAYSOCK, and xwallpaper goes before feh when
    // both are there.
    struct Case {
        const char* what;
        std::map<std::string, std::string> variables;
        std::vector<std::string> installed;
        std::string description;
        // The whole log, in order. In sway's row the quotes around the picture belong to the
        // argument itself, because sway splits the command text it receives once more.
        std::string calls;
    } cases[] = {
        {"GNOME",
         {{"XDG_CURRENT_DESKTOP", "GNOME"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
         everything,
         "GNOME (gsettings)",
         gnomeCalls},
        {"Ubuntu's GNOME",
         {{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}, {"DISPLAY", ":0"}},
         {"gsettings"},
         "GNOME (gsettings)",
         gnomeCalls},
        {"Budgie",
         {{"XDG_CURRENT_DESKTOP", "Budgie:GNOME"}, {"DISPLAY", ":0"}},
         everything,
         "GNOME (gsettings)",
         gnomeCalls},
        {"Cinnamon",
         {{"XDG_CURRENT_DESKTOP", "X-Cinnamon"}, {"DISPLAY", ":0"}},
         everything,
         "Cinnamon (gsettings)",
         "gsettings set| org.cinnamon.desktop.background| picture-options| spanned|\n"
         "gsettings set| org.cinnamon.desktop.background| picture-uri| " +
             uri + "|\n"},
        {"MATE named only by its session",
         {{"DESKTOP_SESSION", "mate"}, {"DISPLAY", ":0"}},
         everything,
         "MATE (gsettings)",
         "gsettings set| org.mate.background| picture-options| spanned|\n"
         "gsettings set| org.mate.background| picture-filename| " +
             picture + "|\n"},
        {"KDE Plasma",
         {{"XDG_CURRENT_DESKTOP", "KDE"}, {"WAYLAND_DISPLAY", "wayland-0"}},
         everything,
         "KDE Plasma (plasma-apply-wallpaperimage)",
         "plasma-apply-wallpaperimage " + picture + "|\n"},
        {"XFCE: every monitor and workspace it lists",
         {{"XDG_CURRENT_DESKTOP", "XFCE"}, {"DISPLAY", ":0.0"}},
         everything,
         "XFCE (xfconf-query)",
         "xfconf-query -c| xfce4-desktop| -l|\n"
         "xfconf-query -c| xfce4-desktop| -p| /backdrop/screen0/monitorHDMI-1/workspace0/last-image| -s| " +
             picture +
             "|\n"
             "xfconf-query -c| xfce4-desktop| -p| /backdrop/screen0/monitoreDP-1/workspace1/last-image| -s| " +
             picture + "|\n"},
        {"sway by its socket",
         {{"SWAYSOCK", "/run/user/1000/sway-ipc.sock"}, {"WAYLAND_DISPLAY", "wayland-1"}},
         everything,
         "sway (swaymsg)",
         "swaymsg output| *| bg| \"" + picture + "\"| fill|\n"},
        {"another X11 desktop with both root setters",
         {{"XDG_CURRENT_DESKTOP", "i3"}, {"DISPLAY", ":0"}},
         everything,
         "X11 root window (xwallpaper)",
         "xwallpaper --no-randr| --zoom| " + picture + "|\n"},
        {"another X11 desktop with feh only",
         {{"DISPLAY", ":1"}},
         {"feh"},
         "X11 root window (feh)",
         "feh --no-fehbg| --no-xinerama| --bg-fill| " + picture + "|\n"},
    };
    for (const Case& c : cases) {
        // A new folder for each case gives an empty log and just the commands of that row, so an
        // extra, missing or reordered call shows up in the comparison.
        FakeCommands fakes(c.installed);
        std::string description, error;
        EXPECT_EQ(chooseAndRun(c.variables, fakes, "", description, error), c.calls) << c.what << ": " << error;
        EXPECT_EQ(description, c.description) << c.what;
    }
}

TEST(DesktopChoice, TheUsersCommandWinsAndGetsThePictureAsOneArgument) {
    const std::string picture = kPicture;
    struct Case {
        const char* command;
        // In the last row the words are feh, "{};", rm, -rf and ~. The braces are replaced inside
        // their word, which makes "PICTURE;" one argument, and the rest are handed to feh as plain
        // text.
        std::string calls;
    } cases[] = {
        {"feh --bg-center {}", "feh --bg-center| " + picture + "|\n"},
        {"xwallpaper --output 'HDMI 1' --zoom {}", "xwallpaper --output| HDMI 1| --zoom| " + picture + "|\n"},
        {"feh --bg-max", "feh --bg-max| " + picture + "|\n"},  // no {}: the picture goes last
        {"feh \"--title=at {}\"", "feh --title=at " + picture + "|\n"},
        {"feh {}; rm -rf ~", "feh " + picture + ";| rm| -rf| ~|\n"},  // no shell, so nothing more runs
    };
    for (const Case& c : cases) {
        // The session is GNOME but gsettings is not installed, so going by the desktop would fail
        // here; the rows pass only because the user's command is looked at first.
        FakeCommands fakes({"feh", "xwallpaper"});
        std::string description, error;
        EXPECT_EQ(chooseAndRun({{"XDG_CURRENT_DESKTOP", "GNOME"}}, fakes, c.command, description, error), c.calls)
            << c.command << ": " << error;
    }
    // Blanks alone and an unfinished quote are errors rather than a reason to fall back on the
    // desktop, so a mistyped command is reported instead of being passed over.
    for (const char* bad : {"", "   ", "feh 'unfinished"}) {
        std::string error;
        WallpaperSetter setter;
        // DISPLAY is set and every command counts as installed, so the desktop's own choice
        // succeeds and only the user's text can make a row fail.
        DesktopEnvironment environment{[](const char* name) { return std::string(name) == "DISPLAY" ? ":0" : ""; },
                                       [](const std::string&) { return true; }};
        // An empty text is no command: the desktop is chosen instead.
        bool chosen = chooseWallpaperSetter(environment, bad, setter, error);
        EXPECT_EQ(chosen, std::string(bad).empty()) << '"' << bad << '"';
    }
}

// When the choice fails no command may run, and the message must name the reason and point to
// --set-command as the way out.
TEST(DesktopChoice, SaysWhyNothingFits) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> variables;
        // What is installed here is often a tool for some other desktop: feh does not stand in for
        // a missing gsettings under GNOME, nor for an unknown Wayland desktop even though DISPLAY
        // is set too.
        std::vector<std::string> installed;
        const char* says;
    } cases[] = {
        {"GNOME without gsettings",
         {{"XDG_CURRENT_DESKTOP", "GNOME"}, {"DISPLAY", ":0"}},
         {"feh"},
         "GNOME (gsettings), but gsettings is not installed"},
        {"KDE without its tool", {{"XDG_CURRENT_DESKTOP", "KDE"}}, {"gsettings"}, "plasma-apply-wallpaperimage is not"},
        {"an unknown Wayland desktop",
         {{"XDG_CURRENT_DESKTOP", "Hyprland"}, {"WAYLAND_DISPLAY", "wayland-1"}, {"DISPLAY", ":1"}},
         {"feh", "xwallpaper"},
         "the Wayland desktop \"hyprland\""},
        {"X11 without a root setter", {{"DISPLAY", ":0"}}, {"gsettings"}, "install xwallpaper or feh"},
        {"no desktop at all", {}, {"feh"}, "neither DISPLAY nor WAYLAND_DISPLAY"},
    };
    for (const Case& c : cases) {
        FakeCommands fakes(c.installed);
        std::string description, error;
        EXPECT_EQ(chooseAndRun(c.variables, fakes, "", description, error), "") << c.what;
        // Only a part of the message is compared, so the wording around it may change; the
        // desktop's name is expected in lower case.
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find("--set-command"), std::string::npos) << c.what;
    }
}

// Quotes may begin and end inside a word: 'it''s' joins to its, while '' alone still makes an
// empty word. In the second row a tab separates words too, and \" inside double quotes gives a
// plain quote mark.
TEST(DesktopChoice, SplitsCommandsAsAShellSplitsWords) {
    struct Case {
        const char* text;
        bool ok;
        std::vector<std::string> words;
    } cases[] = {
        {"a b  c", true, {"a", "b", "c"}},
        {"  a\t'b c' \"d \\\"e\\\"\" f\\ g", true, {"a", "b c", "d \"e\"", "f g"}},
        {"a '' b", true, {"a", "", "b"}},
        {"'it''s'", true, {"its"}},
        {"'open", false, {}},
        {"\"open", false, {}},
        {"", false, {}},
        {" \t ", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words;
        EXPECT_EQ(splitCommandWords(c.text, words), c.ok) << c.text;
        // After a failure the words are not compared, so callers should not count on what is left
        // in them.
        if (c.ok) EXPECT_EQ(words, c.words) << c.text;
    }
}

// A setter that hangs is ended once its time is up, asked first and then
// made to if it will not go; one within its time is waited for as before.
TEST(ChildProcess, AChildBeyondItsTimeIsEnded) {
    testing_support::TempFolder folder;
    const std::string stubborn = folder.file("stubborn");
    {
        // The inner block closes the file before it is run; a script still open for writing can be
        // refused by the system.
        std::ofstream script(stubborn);
        // The empty trap makes the shell ignore SIGTERM, and the loop starts a new sleep each time
        // one ends, so asking alone never ends this child.
        script << "#!/bin/sh\ntrap '' TERM\nwhile :; do sleep 1; done\n";
    }
    chmod(stubborn.c_str(), 0755);
    StopSignals signals;
    struct Case {
        std::vector<std::string> words;
        int limit;
        // A child that ends in time gives its own exit code, here 3 or 0. The limit of -1 must not
        // be taken for time already used up.
        int result;
    } cases[] = {
        {{"sleep", "600"}, 300, CHILD_TIMED_OUT},
        {{stubborn}, 300, CHILD_TIMED_OUT},  // ignores SIGTERM
        {{"sh", "-c", "exit 3"}, 60000, 3},
        {{"true"}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words[0]);
        EXPECT_EQ(runChild(c.words, signals, nullptr, c.limit), c.result);
    }
    // Ending a child must not look like a request to stop the command itself; the same signals
    // object has served all the cases.
    EXPECT_FALSE(signals.stopRequested());
}
