/*
 * Compares whole URLs for paths with spaces, reserved characters and bytes above 127.
 */
#include "base/file_url.h"

#include <gtest/gtest.h>

TEST(FileUrl, OfWindowsPaths) {
    struct Case {
        const char* path;
        const char* url;
    } cases[] = {
        {"C:\\Program Files\\Leafkeeper\\Leafkeeper.htm", "file:///C:/Program%20Files/Leafkeeper/Leafkeeper.htm"},
        {"Z:\\tmp\\a#b%c\\Leafkeeper.htm", "file:///Z:/tmp/a%23b%25c/Leafkeeper.htm"},
        {"D:\\Pflanzen\\\xE9t\xE9\\Leafkeeper.htm", "file:///D:/Pflanzen/%E9t%E9/Leafkeeper.htm"},
    };
    // A lone 0xE9 is not valid UTF-8, yet it must come out as %E9, since bytes are encoded singly.
    for (const Case& c : cases) EXPECT_EQ(fileUrlOfPath(c.path), c.url);
}
