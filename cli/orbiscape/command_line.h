#pragma once
// What the sub-commands of `orbiscape` share: exit codes, error reporting and
// strict parsing of the values users type.

#include <cstdint>
#include <string>

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Prints "orbiscape COMMAND: MESSAGE" and a pointer to the help on stderr;
// returns kExitUsage.
[[gnu::format(printf, 2, 3)]] int usageError(const char* command, const char* format, ...);

bool isHelpOption(const char* argument);

// The program folder the engine is to read and write: DIR (or, without one,
// the folder of this program) with a separator at its end. Reports a missing
// folder or one whose name is too long and returns false.
bool useDataFolder(const char* command, const char* folder, std::string& programFolder);

// The whole text must be the value; nothing is accepted half.
bool parseNumber(const char* text, double& value);
// "WIDTHxHEIGHT", both 1..65535.
bool parseSize(const char* text, std::int32_t& width, std::int32_t& height);
// `count` numbers separated by commas.
bool parseNumberList(const char* text, double* values, int count);
// The one time syntax of every sub-command, all in UTC: "now" (the given
// clock reading), seconds since 1970, or YYYY-MM-DDTHH:MM[:SS][Z]; every
// field is checked and nothing else is accepted.
bool parseTime(const char* text, std::int64_t now, std::int64_t& seconds);
// How the help texts describe it.
inline constexpr char kTimeFormsHelp[] = "YYYY-MM-DDTHH:MM[:SS][Z] (UTC), seconds since 1970, or now";

// Walks the options of a sub-command: `--name value` pairs and flags.
class OptionReader {
public:
    OptionReader(const char* command, int argc, char** argv) : command_(command), argc_(argc), argv_(argv) {}
    // The next argument, or nullptr at the end.
    const char* next() { return index_ < argc_ ? argv_[index_++] : nullptr; }
    // The value after the option just read; reports it missing otherwise.
    const char* value(const char* option);
    // Set after a failed value(): the caller returns this exit code.
    bool failed() const { return failed_; }

private:
    const char* command_;
    int argc_;
    char** argv_;
    int index_ = 0;
    bool failed_ = false;
};
