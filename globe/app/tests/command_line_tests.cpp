#include "globe/app/command_line.h"

#include <gtest/gtest.h>

TEST(CommandLine, SetsTheFlagsOfTheWordsItFinds) {
    struct Case {
        const char* text;
        bool minimized, screenSaver, configure;
    } cases[] = {
        {"", false, false, false},
        {"-MINIMIZE", true, false, false},
        {"-minimize", true, false, false},
        {"  -MiNiMiZe  ", true, false, false},
        {"-SCREEENSAVER", false, true, false},
        {"-SCREENSAVER", false, false, false},  // the word has three E
        {"-CONFIGURESS", false, false, true},
        {"-MINIMIZE-CONFIGURESS", true, false, true},
        {"-MINIMIZE -SCREEENSAVER -CONFIGURESS", true, true, true},
        {"-OTHER -MINIMIZE", false, false, false},  // an unknown word ends the parsing
        {"MINIMIZE", false, false, false},
        {"-MINIMIZ", false, false, false},  // too short to be the word
        {"-", false, false, false},
        {"-MINIMIZEX", true, false, false},  // the rest is not a minus sign
        {"/MINIMIZE", false, false, false},
    };
    for (const Case& c : cases) {
        StartOptions options;
        parseCommandLine(c.text, options);
        EXPECT_EQ(options.startMinimized, c.minimized) << '"' << c.text << '"';
        EXPECT_EQ(options.screenSaverStart, c.screenSaver) << '"' << c.text << '"';
        EXPECT_EQ(options.configureStart, c.configure) << '"' << c.text << '"';
    }
}

TEST(CommandLine, KeepsFlagsSetBefore) {
    StartOptions options;
    options.startMinimized = true;  // from a show command other than SW_SHOWNORMAL
    parseCommandLine("-CONFIGURESS", options);
    EXPECT_TRUE(options.startMinimized);
    EXPECT_TRUE(options.configureStart);
    parseCommandLine(nullptr, options);
}
