// orbiscape prepare [--dir DIR]: unpacks the map packages of a folder into
// map files, previews and cloud maps, as the program does at start-up.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/orbiscape/command_line.h"
#include "cli/orbiscape/commands.h"
#include "globe/clouds/status_line.h"
#include "globe/render/map_preparation.h"
#include "platform/clock.h"
#include "platform/file.h"

namespace {

// Printed as it stands with fputs, so a percent sign in it needs no doubling.
const char kHelp[] =
    "Usage: orbiscape prepare [--dir DIR]\n"
    "\n"
    "Unpacks every map package (*.ocd) of DIR that has no map file yet into\n"
    "its map file, its 300 x 150 preview and the cloud map of its resolution,\n"
    "showing the progress. DIR defaults to the folder of this program.\n"
    "Exit code 1 and the result code when a package cannot be prepared.\n";

// Draws the status line on the terminal: a bar that redraws in place on a
// terminal, one line per tenth of the work elsewhere.
struct TerminalStatus {
    bool interactive = false;
    // The last line printed when the output is no terminal; the start values match no report, so
    // the first one is always printed.
    std::string lastText;
    int lastTenth = -1;
};

void showStatus(void* context, const char* text, std::int32_t progress) {
    auto* terminal = static_cast<TerminalStatus*>(context);
    // A negative progress is no percentage and draws nothing.
    if (progress < 0) return;
    constexpr int kBarWidth = 40;
    // At 55 percent 55 * 40 / 100 gives 22 marks, and the padding fills the other 18 places.
    int filled = progress * kBarWidth / 100;
    if (terminal->interactive) {
        // The text is padded or cut to 28 characters, so each redraw covers the whole of the line
        // before it. The line feed waits until 100 percent, which is why the output is flushed by
        // hand.
        std::printf("\r%-28.28s [%.*s%*s] %3d%%", text, filled, "########################################",
                    kBarWidth - filled, "", progress);
        if (progress >= 100) std::printf("\n");
        std::fflush(stdout);
        return;
    }
    int tenth = progress / 10;
    // Within one text, 30 to 39 percent all fall in tenth 3 and print one line; a new text prints
    // at once even in the same tenth.
    if (terminal->lastText == text && tenth == terminal->lastTenth) return;
    terminal->lastText = text;
    terminal->lastTenth = tenth;
    std::printf("%s: %d%%\n", text, progress);
    std::fflush(stdout);
}

}  // namespace

int prepareCommand(int argc, char** argv) {
    OptionReader options("prepare", argc, argv);
    const char* folder = nullptr;
    // Options take effect in order: a later --dir replaces an earlier one, and --help ends the
    // command before any folder is touched.
    while (const char* option = options.next()) {
        if (isHelpOption(option)) {
            std::fputs(kHelp, stdout);
            return kExitSuccess;
        }
        if (std::strcmp(option, "--dir") == 0) {
            folder = options.value(option);
            if (options.failed()) return kExitUsage;
        } else {
            return usageError("prepare", "unknown option %s", option);
        }
    }
    RenderContext context;
    if (!useDataFolder("prepare", folder, context.programFolder)) return kExitUsage;
    context.now = platform::currentTime();

    TerminalStatus terminal;
    terminal.interactive = isatty(fileno(stdout));
    // The window points at the local terminal object, so it has to be cleared before this function
    // returns. That is why clearStatusWindow() comes ahead of the result check.
    StatusWindow window{showStatus, &terminal};
    setStatusWindow(&window);
    int result = prepareMaps(context, runExtractionAndWait, nullptr);
    clearStatusWindow(&window);
    if (result != 0) {
        std::fprintf(stderr, "orbiscape prepare: the maps could not be prepared (code %d)\n", result);
        // The engine's code is only printed; the exit status stays the shared failure value, since
        // 2 would read as a usage error.
        return kExitFailure;
    }
    std::printf("maps ready in %s\n", context.programFolder.c_str());
    return kExitSuccess;
}
