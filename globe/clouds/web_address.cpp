#include "globe/clouds/web_address.h"

#include <vector>

namespace {

char lowered(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool startsWithNoCase(const std::string& text, const char* prefix) {
    std::size_t i = 0;
    for (; prefix[i]; ++i)
        if (i >= text.size() || lowered(text[i]) != prefix[i]) return false;
    return true;
}

// Visible ASCII only: nothing that could end a header line or a request target.
bool visible(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
    return true;
}

bool hostNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool parseHost(const std::string& authority, bool secure, WebAddress* out) {
    if (authority.find('@') != std::string::npos) return false;
    std::string host = authority, port;
    if (!authority.empty() && authority[0] == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos || close < 3) return false;
        host = authority.substr(0, close + 1);
        for (std::size_t i = 1; i < close; ++i) {
            const char c = lowered(authority[i]);
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == ':' || c == '.')) return false;
        }
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') return false;
            port = authority.substr(close + 2);
            if (port.empty()) return false;
        }
    } else {
        const std::size_t colon = authority.find(':');
        if (colon != std::string::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
            if (port.empty()) return false;
        }
        for (char& c : host) {
            c = lowered(c);
            if (!hostNameCharacter(c)) return false;
        }
        if (host.empty() || host[0] == '.' || host[0] == '-') return false;
    }
    std::int32_t number = secure ? 443 : 80;
    if (!port.empty()) {
        if (port.size() > 5) return false;
        number = 0;
        for (char c : port) {
            if (c < '0' || c > '9') return false;
            number = number * 10 + (c - '0');
        }
        if (number < 1 || number > 65535) return false;
    }
    for (char& c : host) c = lowered(c);
    out->host = host;
    out->port = number;
    return true;
}

// Takes "." and ".." segments out of an absolute path, as a browser does.
std::string withoutDotSegments(const std::string& path) {
    const std::size_t queryAt = path.find('?');
    const std::string query = queryAt == std::string::npos ? "" : path.substr(queryAt);
    const std::string plain = path.substr(0, queryAt);
    std::vector<std::string> segments;
    std::size_t at = 1;
    bool endsInFolder = false;
    while (at <= plain.size()) {
        std::size_t next = plain.find('/', at);
        if (next == std::string::npos) next = plain.size();
        const std::string segment = plain.substr(at, next - at);
        endsInFolder = segment == "." || segment == "..";
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
        } else if (segment != ".") {
            segments.push_back(segment);
        }
        at = next + 1;
    }
    std::string result;
    for (const std::string& segment : segments) result += "/" + segment;
    if (result.empty() || endsInFolder) result += "/";
    return result + query;
}

}  // namespace

std::string WebAddress::text() const {
    const bool defaultPort = port == (secure ? 443 : 80);
    return std::string(secure ? "https://" : "http://") + host + (defaultPort ? "" : ":" + std::to_string(port)) + path;
}

int parseWebAddress(const std::string& text, WebAddress* address) {
    WebAddress result;
    std::size_t rest;
    if (startsWithNoCase(text, "http://")) {
        rest = 7;
    } else if (startsWithNoCase(text, "https://")) {
        result.secure = true;
        rest = 8;
    } else {
        return WEB_ADDRESS_NOT_WEB;
    }
    if (text.size() > kMaxWebAddressLength || !visible(text)) return WEB_ADDRESS_MALFORMED;
    std::string remainder = text.substr(rest);
    remainder = remainder.substr(0, remainder.find('#'));
    const std::size_t pathAt = remainder.find_first_of("/?");
    if (!parseHost(remainder.substr(0, pathAt), result.secure, &result)) return WEB_ADDRESS_MALFORMED;
    std::string path = pathAt == std::string::npos ? "/" : remainder.substr(pathAt);
    if (path[0] == '?') path = "/" + path;
    result.path = withoutDotSegments(path);
    *address = result;
    return WEB_ADDRESS_OK;
}

int resolveWebReference(const WebAddress& base, const std::string& reference, WebAddress* address) {
    std::size_t begin = 0, end = reference.size();
    while (begin < end && (reference[begin] == ' ' || reference[begin] == '\t')) ++begin;
    while (end > begin && (reference[end - 1] == ' ' || reference[end - 1] == '\t')) --end;
    const std::string ref = reference.substr(begin, end - begin);
    if (ref.empty() || ref.size() > kMaxWebAddressLength || !visible(ref)) return WEB_ADDRESS_MALFORMED;
    // A scheme: letters, digits, "+", "-" or "." before a ":" that comes before any "/", "?" or "#".
    const std::size_t colon = ref.find(':');
    if (colon != std::string::npos && colon < ref.find_first_of("/?#")) return parseWebAddress(ref, address);
    const std::string origin =
        std::string(base.secure ? "https://" : "http://") + base.host + ":" + std::to_string(base.port);
    if (ref.compare(0, 2, "//") == 0) return parseWebAddress((base.secure ? "https:" : "http:") + ref, address);
    if (ref[0] == '/') return parseWebAddress(origin + ref, address);
    const std::string basePath = base.path.substr(0, base.path.find('?'));
    if (ref[0] == '?') return parseWebAddress(origin + basePath + ref, address);
    if (ref[0] == '#') return parseWebAddress(origin + base.path, address);
    return parseWebAddress(origin + basePath.substr(0, basePath.rfind('/') + 1) + ref, address);
}
