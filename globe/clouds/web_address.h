#pragma once
// Web addresses as the cloud download takes them: an absolute http:// or
// https:// URL that the user typed or a server sent as a redirect, checked
// before any of it reaches a request, and a redirect's Location resolved
// against the address it came from.

#include <cstdint>
#include <string>

enum WebAddressResult : int {
    WEB_ADDRESS_OK = 0,
    WEB_ADDRESS_NOT_WEB = 1,    // another scheme, or none
    WEB_ADDRESS_MALFORMED = 2,  // no host, a bad port, credentials, spaces or controls, too long
};

// Longer addresses than this are refused.
inline constexpr std::size_t kMaxWebAddressLength = 2048;

struct WebAddress {
    bool secure = false;    // https
    std::string host;       // a name, a dotted address or a bracketed IPv6 literal, lower case
    std::int32_t port = 0;  // the scheme's own port when none was given
    std::string path;       // from its "/", with the query, without the fragment

    std::string text() const;  // the absolute URL
};

int parseWebAddress(const std::string& text, WebAddress* address);

// A Location field: absolute, scheme-relative ("//host/..."), absolute path
// or relative path, resolved against base.
int resolveWebReference(const WebAddress& base, const std::string& reference, WebAddress* address);
