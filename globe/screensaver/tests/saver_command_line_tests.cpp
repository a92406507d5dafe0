#include "globe/screensaver/saver_command_line.h"

#include <gtest/gtest.h>

TEST(SaverCommandLine, TheFormsWindowsUses) {
    struct Case {
        const char* text;
        bool accepted;
        SaverMode mode;
        std::uint32_t window;
    } cases[] = {
        {"", true, SaverMode::Configure, 0},
        {"   ", true, SaverMode::Configure, 0},
        {"/s", true, SaverMode::Show, 0},
        {"/S", true, SaverMode::Show, 0},
        {"-s", true, SaverMode::Show, 0},
        {"  /s  ", true, SaverMode::Show, 0},
        {"/c", true, SaverMode::Configure, 0},
        {"/C:4456", true, SaverMode::Configure, 4456},
        {"/c 77", true, SaverMode::Configure, 77},
        {"/p 123456", true, SaverMode::Preview, 123456},
        {"/P:65800", true, SaverMode::Preview, 65800},
        {"/p\t4294967295", true, SaverMode::Preview, 0xFFFFFFFFu},
        {"/p 4294967296", false, SaverMode::Configure, 0},  // more than 32 bits
        {"/p 99999999999999999999999", false, SaverMode::Configure, 0},
        {"/p", false, SaverMode::Configure, 0},
        {"/p -5", false, SaverMode::Configure, 0},
        {"/p 12x", false, SaverMode::Configure, 0},
        {"/p 12 34", false, SaverMode::Configure, 0},
        {"/s 5", false, SaverMode::Configure, 0},
        {"/c:", false, SaverMode::Configure, 0},
        {"/a", false, SaverMode::Configure, 0},
        {"/show", false, SaverMode::Configure, 0},
        {"/", false, SaverMode::Configure, 0},
        {"s", false, SaverMode::Configure, 0},
    };
    for (const Case& c : cases) {
        SaverRequest request;
        request.mode = SaverMode::Preview;
        request.window = 999;
        bool accepted = parseSaverCommandLine(c.text, &request);
        EXPECT_EQ(accepted, c.accepted) << '"' << c.text << '"';
        if (!accepted) {
            EXPECT_EQ(request.window, 999u) << "a refused line leaves the request alone: " << c.text;
            continue;
        }
        EXPECT_EQ(request.mode, c.mode) << c.text;
        EXPECT_EQ(request.window, c.window) << c.text;
    }
    SaverRequest request;
    EXPECT_TRUE(parseSaverCommandLine(nullptr, &request));
    EXPECT_EQ(request.mode, SaverMode::Configure);
}
