#include "platform/tcp_client.h"

#include <cctype>
#include <cstring>

namespace platform {

bool plausibleHostName(const char* host) {
    std::size_t length = std::strlen(host);
    if (length == 0 || length > 253) return false;
    for (const char* p = host; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (!std::isalnum(c) && c != '-' && c != '.') return false;
    }
    return true;
}

}  // namespace platform
