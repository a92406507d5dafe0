/*
 * Checks that plantPathFromCommandLine takes the whole line as one path, dropping surrounding
 * blanks and one enclosing pair of quotes but keeping inner spaces.
 */
#include "plant/server/command_line.h"

#include <gtest/gtest.h>

TEST(PlantServerCommandLine, TheWholeLineIsThePath) {
    struct Case {
        const char* line;
        const char* path;
    } cases[] = {
        {"C:\\Leafkeeper\\Data\\ROVUZ10E.PLT", "C:\\Leafkeeper\\Data\\ROVUZ10E.PLT"},
        {"C:\\My Plants\\Rubber tree.PLT", "C:\\My Plants\\Rubber tree.PLT"},  // the manager never quotes
        {"  C:\\Data\\A.PLT \t", "C:\\Data\\A.PLT"},
        {"\"C:\\My Plants\\A.PLT\"", "C:\\My Plants\\A.PLT"},
        {" \"C:\\A.PLT\" ", "C:\\A.PLT"},
        {"\"", "\""},  // no pair of quotes
        {"", ""},
        {"   ", ""},
        {nullptr, ""},
    };
    // Streaming a null char pointer is undefined, so the null case is given a printable name.
    for (const Case& c : cases) EXPECT_EQ(plantPathFromCommandLine(c.line), c.path) << (c.line ? c.line : "(null)");
}
