/*
 * Checks host text by its characters alone, without touching the network. parseHostPort splits at
 * the first colon, passes the left part through plausibleHostName and reads the right part as a
 * port; its outputs are written only once everything has passed.
 */
#include "platform/tcp_client.h"

#include <cctype>
#include <cstring>

namespace platform {

bool plausibleHostName(const char* host) {
    std::size_t length = std::strlen(host);
    if (length == 0 || length > 253) return false;
    for (const char* p = host; *p; ++p) {
        // isalnum is undefined for negative values, which a plain char above 127 may have.
        unsigned char c = static_cast<unsigned char>(*p);
        if (!std::isalnum(c) && c != '-' && c != '.') return false;
    }
    return true;
}

bool parseHostPort(const char* text, std::uint16_t defaultPort, std::string* host, std::uint16_t* port) {
    const char* colon = std::strchr(text, ':');
    // Only the first colon splits: in "a:1:2" the second lands among the digits and is refused
    // there.
    std::string name = colon ? std::string(text, static_cast<std::size_t>(colon - text)) : std::string(text);
    if (!plausibleHostName(name.c_str())) return false;
    std::uint32_t value = defaultPort;
    if (colon) {
        const char* digits = colon + 1;
        std::size_t count = std::strlen(digits);
        // Five digits at most, so that the value cannot overflow before the range check.
        if (count == 0 || count > 5) return false;
        value = 0;
        for (const char* p = digits; *p; ++p) {
            if (*p < '0' || *p > '9') return false;
            value = value * 10 + static_cast<std::uint32_t>(*p - '0');
        }
        if (value < 1 || value > 65535) return false;
    }
    *host = name;
    *port = static_cast<std::uint16_t>(value);
    return true;
}

}  // namespace platform
