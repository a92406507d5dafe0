// Every sub-command that takes a time reads the same forms: each way of
// naming one moment gives the same answer, and a form none accepts is a
// usage error everywhere.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "testing/native_process.h"
#include "testing/temp_folder.h"

namespace {

// Ways of naming 2027-01-15T12:00:00Z.
const char* const kSameMoment[] = {"2027-01-15T12:00:00Z", "2027-01-15T12:00:00", "2027-01-15T12:00Z",
                                   "2027-01-15T12:00", "1800014400"};

struct SubCommand {
    const char* name;
    std::vector<std::string> before;  // the words before the time
    std::vector<std::string> after;
};

std::vector<SubCommand> subCommands(const testing_support::TempFolder& folder) {
    std::vector<SubCommand> commands = {
        {"sun", {"sun"}, {}},
        {"view", {"view", "--mode", "sun", "--time"}, {}},
        {"city", {"city", "label", "1", "--time"}, {}},
    };
#ifdef ORBISCAPE_RENDERS
    commands.push_back(
        {"render", {"render", "--size", "16x8", "--clouds", "off", "-o", folder.file("time.png"), "--time"}, {}});
#else
    (void)folder;
#endif
    return commands;
}

testing_support::ProgramResult run(const SubCommand& command, const std::string& time) {
    std::vector<std::string> words = {ORBISCAPE_PROGRAM};
    words.insert(words.end(), command.before.begin(), command.before.end());
    words.push_back(time);
    words.insert(words.end(), command.after.begin(), command.after.end());
    testing_support::ProgramResult result = testing_support::runProgram(words, {"TZ=UTC0"});
    // The render's duration differs from run to run.
    result.output = std::regex_replace(result.output, std::regex(", [0-9]+ ms"), "");
    return result;
}

}  // namespace

TEST(TimeForms, EveryFormNamesTheSameMomentInEverySubCommand) {
    testing_support::TempFolder folder;
    for (const SubCommand& command : subCommands(folder)) {
        testing_support::ProgramResult first = run(command, kSameMoment[0]);
        ASSERT_EQ(first.exitCode, 0) << command.name << ": " << first.errors;
        ASSERT_FALSE(first.output.empty()) << command.name;
        for (const char* form : kSameMoment) {
            testing_support::ProgramResult again = run(command, form);
            EXPECT_EQ(again.exitCode, 0) << command.name << " " << form << ": " << again.errors;
            EXPECT_EQ(again.output, first.output) << command.name << " " << form;
        }
        // A different moment must give a different answer, or the test proves nothing.
        testing_support::ProgramResult later = run(command, "2027-01-15T18:30");
        EXPECT_EQ(later.exitCode, 0) << command.name;
        EXPECT_NE(later.output, first.output) << command.name;
        EXPECT_EQ(run(command, "now").exitCode, 0) << command.name;
    }
}

// Seconds before 1970 are a form of the help too: a leading minus is part
// of the number, never taken for an option.
TEST(TimeForms, NegativeSecondsNameTheCalendarMomentInEverySubCommand) {
    testing_support::TempFolder folder;
    const std::pair<const char*, const char*> kBefore1970[] = {
        {"-1", "1969-12-31T23:59:59Z"}, {"-86400", "1969-12-31T00:00:00Z"}, {"-315619200", "1960-01-01T00:00:00Z"}};
    for (const SubCommand& command : subCommands(folder)) {
        for (const auto& [seconds, calendar] : kBefore1970) {
            testing_support::ProgramResult negative = run(command, seconds);
            testing_support::ProgramResult named = run(command, calendar);
            ASSERT_EQ(negative.exitCode, 0) << command.name << " " << seconds << ": " << negative.errors;
            EXPECT_EQ(negative.output, named.output) << command.name << " " << seconds;
        }
    }
}

TEST(TimeForms, EverySubCommandRefusesTheSameBadForms) {
    testing_support::TempFolder folder;
    for (const SubCommand& command : subCommands(folder)) {
        for (const char* bad : {"2027-01-15T12:00:00+01:00", "2027-01-15 12:00", "2027-02-29T00:00", "yesterday",
                                "1.8e9", "2027-01-15T12"}) {
            testing_support::ProgramResult result = run(command, bad);
            EXPECT_EQ(result.exitCode, 2) << command.name << " " << bad;
            EXPECT_NE(result.errors.find("orbiscape"), std::string::npos) << command.name << " " << bad;
        }
    }
}
