// Fuzz target: any bytes typed as the cloud picture's address or sent by a
// server as a redirect's Location are read without reading outside them; an
// address that is accepted reads back the same from its own text, names a
// host and a port 1..65535, and carries nothing that could end a header line.
// With libFuzzer (clang -fsanitize=fuzzer,address) it is a fuzzer; built
// without it, replay_main.cpp replays the files or folders named.

#include <cstddef>
#include <cstdint>
#include <string>

#include "globe/clouds/web_address.h"

namespace {
void checkAccepted(const WebAddress& address) {
    if (address.host.empty() || address.port < 1 || address.port > 65535) __builtin_trap();
    if (address.path.empty() || address.path[0] != '/') __builtin_trap();
    const std::string text = address.text();
    for (char c : text)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) __builtin_trap();
    WebAddress again;
    if (parseWebAddress(text, &again) != WEB_ADDRESS_OK || again.text() != text || again.secure != address.secure)
        __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    WebAddress address;
    if (parseWebAddress(text, &address) == WEB_ADDRESS_OK) checkAccepted(address);
    // The same bytes as a Location sent from a secure and a plain address.
    for (const char* from : {"https://example.org:8443/a/b/c?x=1", "http://127.0.0.1/data/comp/x.gif"}) {
        WebAddress base, resolved;
        if (parseWebAddress(from, &base) != WEB_ADDRESS_OK) __builtin_trap();
        if (resolveWebReference(base, text, &resolved) == WEB_ADDRESS_OK) checkAccepted(resolved);
    }
    return 0;
}
