#include "globe/clouds/web_address.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WebAddress, TypedAddressesAndHowTheyRead) {
    struct Case {
        const char* text;
        int result;
        const char* readBack;  // the address as the request names it
    } cases[] = {
        {"http://www.ssec.wisc.edu/data/comp/latest_cmoll.gif", WEB_ADDRESS_OK,
         "http://www.ssec.wisc.edu/data/comp/latest_cmoll.gif"},
        {"HTTPS://Example.ORG/Clouds.JPG", WEB_ADDRESS_OK, "https://example.org/Clouds.JPG"},
        {"https://example.org:443/x", WEB_ADDRESS_OK, "https://example.org/x"},
        {"http://127.0.0.1:8080/x?size=2048#top", WEB_ADDRESS_OK, "http://127.0.0.1:8080/x?size=2048"},
        {"https://example.org", WEB_ADDRESS_OK, "https://example.org/"},
        {"https://example.org?x", WEB_ADDRESS_OK, "https://example.org/?x"},
        {"http://example.org/a/./b/../c", WEB_ADDRESS_OK, "http://example.org/a/c"},
        {"http://[::1]:81/x", WEB_ADDRESS_OK, "http://[::1]:81/x"},
        {"ftp://example.org/x", WEB_ADDRESS_NOT_WEB, ""},
        {"file:///C:/clouds.gif", WEB_ADDRESS_NOT_WEB, ""},
        {"example.org/x", WEB_ADDRESS_NOT_WEB, ""},
        {"", WEB_ADDRESS_NOT_WEB, ""},
        {"http:/example.org/x", WEB_ADDRESS_NOT_WEB, ""},
        {"http:///x", WEB_ADDRESS_MALFORMED, ""},
        {"http://user:secret@example.org/x", WEB_ADDRESS_MALFORMED, ""},
        {"http://example.org:0/x", WEB_ADDRESS_MALFORMED, ""},
        {"http://example.org:65536/x", WEB_ADDRESS_MALFORMED, ""},
        {"http://example.org:/x", WEB_ADDRESS_MALFORMED, ""},
        {"http://example.org:8o/x", WEB_ADDRESS_MALFORMED, ""},
        {"http://exa mple.org/x", WEB_ADDRESS_MALFORMED, ""},
        {"http://example.org/x y", WEB_ADDRESS_MALFORMED, ""},
        {"http://example.org/x\r\nHost: other", WEB_ADDRESS_MALFORMED, ""},
        {"http://[::1/x", WEB_ADDRESS_MALFORMED, ""},
        {"http://-example.org/x", WEB_ADDRESS_MALFORMED, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WebAddress address;
        ASSERT_EQ(parseWebAddress(c.text, &address), c.result);
        if (c.result == WEB_ADDRESS_OK) EXPECT_EQ(address.text(), c.readBack);
    }
    const std::string tooLong = "http://example.org/" + std::string(kMaxWebAddressLength, 'a');
    WebAddress address;
    EXPECT_EQ(parseWebAddress(tooLong, &address), WEB_ADDRESS_MALFORMED);
}

TEST(WebAddress, RedirectLocationsResolvedAgainstWhereTheyCameFrom) {
    WebAddress base;
    ASSERT_EQ(parseWebAddress("https://example.org:8443/data/comp/latest.gif?v=1", &base), WEB_ADDRESS_OK);
    struct Case {
        const char* location;
        int result;
        const char* resolved;
    } cases[] = {
        {"https://mirror.example.net/clouds.jpg", WEB_ADDRESS_OK, "https://mirror.example.net/clouds.jpg"},
        {"http://mirror.example.net/clouds.jpg", WEB_ADDRESS_OK, "http://mirror.example.net/clouds.jpg"},
        {"//mirror.example.net/c.png", WEB_ADDRESS_OK, "https://mirror.example.net/c.png"},
        {"/other/x.gif", WEB_ADDRESS_OK, "https://example.org:8443/other/x.gif"},
        {"x.gif", WEB_ADDRESS_OK, "https://example.org:8443/data/comp/x.gif"},
        {"../x.gif", WEB_ADDRESS_OK, "https://example.org:8443/data/x.gif"},
        {"../../../../x.gif", WEB_ADDRESS_OK, "https://example.org:8443/x.gif"},
        {"?v=2", WEB_ADDRESS_OK, "https://example.org:8443/data/comp/latest.gif?v=2"},
        {"  /spaced.gif ", WEB_ADDRESS_OK, "https://example.org:8443/spaced.gif"},
        {"ftp://example.org/x", WEB_ADDRESS_NOT_WEB, ""},
        {"javascript:alert(1)", WEB_ADDRESS_NOT_WEB, ""},
        {"", WEB_ADDRESS_MALFORMED, ""},
        {"/a\r\nSet-Cookie: x", WEB_ADDRESS_MALFORMED, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        WebAddress resolved;
        ASSERT_EQ(resolveWebReference(base, c.location, &resolved), c.result);
        if (c.result == WEB_ADDRESS_OK) EXPECT_EQ(resolved.text(), c.resolved);
    }
}

}  // namespace
