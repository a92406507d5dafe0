// orbiscape: the globe engine from the command line. This file only picks the
// sub-command; each one lives in its own file.

#include <cstdio>
#include <cstring>

#include "cli/orbiscape/command_line.h"
#include "cli/orbiscape/commands.h"

namespace {

// One row of the command table: name is matched against the command line, summary is printed in
// the usage text, and run gets the arguments after the name.
struct Command {
    const char* name;
    const char* summary;
    int (*run)(int argc, char** argv);
};

// The usage text lists the commands in this order. Names longer than ten characters would push
// their summary out of its column.
const Command kCommands[] = {
    {"sun", "print the point where the Sun stands overhead at a time", sunCommand},
    {"view", "show where a view looks: rectangles and centre that setupView computes", viewCommand},
    {"city", "find cities in the city tables and show their labels", cityCommand},
    {"prepare", "unpack the map packages of a folder into map files", prepareCommand},
    {"clouds", "download the cloud composite, transform it, make cloud maps", cloudsCommand},
    {"render", "render a picture of the Earth as lit now (or at a time) into a BMP, PNG or JPEG file", renderCommand},
    {"wallpaper", "keep a live picture of the Earth as the desktop wallpaper", wallpaperCommand},
};

// Names must match exactly, without abbreviations; nullptr means that there is no such command.
const Command* findCommand(const char* name) {
    for (const Command& command : kCommands)
        if (std::strcmp(command.name, name) == 0) return &command;
    return nullptr;
}

// Goes to stdout when help was asked for and to stderr after a mistake, so that piped output stays
// free of it.
void printUsage(std::FILE* out) {
    std::fprintf(out, "Usage: orbiscape COMMAND [OPTIONS]\n\nCommands:\n");
    for (const Command& command : kCommands) std::fprintf(out, "  %-10s %s\n", command.name, command.summary);
    std::fprintf(out,
                 "\n'orbiscape COMMAND --help' or 'orbiscape help COMMAND' explains a command;\n"
                 "'orbiscape --version' prints the version.\n");
}

int unknownCommand(const char* name) {
    std::fprintf(stderr, "orbiscape: unknown command \"%s\"\n", name);
    printUsage(stderr);
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        printUsage(stderr);
        return kExitUsage;
    }
    const char* name = argv[1];
    if (isHelpOption(name) || std::strcmp(name, "help") == 0) {
        if (argc < 3) {
            printUsage(stdout);
            return kExitSuccess;
        }
        const Command* command = findCommand(argv[2]);
        if (!command) return unknownCommand(argv[2]);
        // The command prints its own help because it is run with "--help" as its only argument.
        // The text is an array, not a literal, because argv elements are pointers to writable
        // characters, and the list ends in nullptr as a real argv does.
        char help[] = "--help";
        char* arguments[] = {help, nullptr};
        return command->run(1, arguments);
    }
    if (std::strcmp(name, "--version") == 0) {
        std::printf("orbiscape %s\n", ORBISCAPE_VERSION);
        return kExitSuccess;
    }
    // Comes after the help and version options, so anything else with a leading dash is reported
    // as an option and not as an unknown command.
    if (name[0] == '-') {
        std::fprintf(stderr, "orbiscape: unknown option %s\n", name);
        printUsage(stderr);
        return kExitUsage;
    }
    const Command* command = findCommand(name);
    if (!command) return unknownCommand(name);
    // Skips the program and the command name: "orbiscape sun --time now" has argc 4 and runs
    // sunCommand with 2 arguments, the first being "--time".
    return command->run(argc - 2, argv + 2);
}
