#include "globe/clouds/http_response.h"

#include <cstring>

namespace {
constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);
// Eighteen digits always fit a 64-bit length.
constexpr std::size_t kMaxLengthDigits = 18;

std::size_t find(const std::uint8_t* bytes, std::size_t from, std::size_t size, const char* needle) {
    const std::size_t n = std::strlen(needle);
    for (std::size_t i = from; i + n <= size; ++i)
        if (std::memcmp(bytes + i, needle, n) == 0) return i;
    return kNotFound;
}

bool isDigit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}

// Characters of a field name (a token).
bool isTokenChar(std::uint8_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c)) return true;
    return c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// Characters of a field value or a reason phrase: no control characters but
// the tab; bytes of 128 and above pass as opaque text.
bool isTextChar(std::uint8_t c) {
    return c == '\t' || (c >= 0x20 && c != 0x7F);
}

// "HTTP/1.x nnn", then the end or a blank and a reason phrase. With
// complete false, line holds the first bytes of a line still arriving, and
// the answer is whether it can still become a status line.
bool statusLineFits(const std::uint8_t* line, std::size_t length, bool complete) {
    static const char kPattern[] = "HTTP/1.# ###";  // '#': a digit
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t c = line[i];
        if (i < 12) {
            const char p = kPattern[i];
            if (p == '#' ? !isDigit(c) : static_cast<std::uint8_t>(p) != c) return false;
            if (i == 9 && c == '0') return false;  // statuses run from 100
        } else if (i == 12) {
            if (c != ' ') return false;
        } else if (!isTextChar(c)) {
            return false;
        }
    }
    return !complete || length >= 12;
}

bool sameIgnoringCase(const std::uint8_t* text, std::size_t length, const char* lowerName) {
    if (length != std::strlen(lowerName)) return false;
    for (std::size_t i = 0; i < length; ++i) {
        std::uint8_t c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c - 'A' + 'a');
        if (c != static_cast<std::uint8_t>(lowerName[i])) return false;
    }
    return true;
}

// One header line "name: value" without its line end; the length, when it
// names one, goes into *contentLength (which must agree with an earlier one).
bool readField(const std::uint8_t* line, std::size_t length, std::int64_t* contentLength) {
    std::size_t colon = 0;
    while (colon < length && isTokenChar(line[colon])) ++colon;
    if (colon == 0 || colon == length || line[colon] != ':') return false;
    std::size_t start = colon + 1, end = length;
    while (start < end && (line[start] == ' ' || line[start] == '\t')) ++start;
    while (end > start && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
    for (std::size_t i = start; i < end; ++i)
        if (!isTextChar(line[i])) return false;

    // The request is HTTP/1.0: a coded body would be stored with its coding.
    if (sameIgnoringCase(line, colon, "transfer-encoding")) return false;
    if (!sameIgnoringCase(line, colon, "content-length")) return true;
    const std::size_t digits = end - start;
    if (digits == 0 || digits > kMaxLengthDigits) return false;
    std::int64_t value = 0;
    for (std::size_t i = start; i < end; ++i) {
        if (!isDigit(line[i])) return false;
        value = value * 10 + (line[i] - '0');
    }
    if (*contentLength >= 0 && *contentLength != value) return false;
    *contentLength = value;
    return true;
}
}  // namespace

int parseHttpResponseHead(const std::uint8_t* bytes, std::size_t size, HttpResponseHead* head) {
    const std::size_t window = size < kMaxHttpHeadBytes ? size : kMaxHttpHeadBytes;
    const std::size_t end = find(bytes, 0, window, "\r\n\r\n");
    const std::size_t lineEnd = find(bytes, 0, window, "\r\n");

    if (end == kNotFound) {
        std::size_t soFar = lineEnd != kNotFound ? lineEnd : window;
        // A line end may be arriving: its first half is no part of the line.
        if (lineEnd == kNotFound && soFar > 0 && bytes[soFar - 1] == '\r') --soFar;
        if (!statusLineFits(bytes, soFar, lineEnd != kNotFound)) return HTTP_HEAD_BAD_STATUS;
        return size >= kMaxHttpHeadBytes ? HTTP_HEAD_BAD_FIELDS : HTTP_HEAD_INCOMPLETE;
    }

    if (!statusLineFits(bytes, lineEnd, true)) return HTTP_HEAD_BAD_STATUS;
    std::int64_t contentLength = -1;
    for (std::size_t line = lineEnd + 2; line < end + 2;) {
        const std::size_t next = find(bytes, line, end + 2, "\r\n");
        for (std::size_t i = line; i < next; ++i)
            if (bytes[i] == '\r' || bytes[i] == '\n') return HTTP_HEAD_BAD_FIELDS;  // a bare line end
        if (!readField(bytes + line, next - line, &contentLength)) return HTTP_HEAD_BAD_FIELDS;
        line = next + 2;
    }
    head->status = (bytes[9] - '0') * 100 + (bytes[10] - '0') * 10 + (bytes[11] - '0');
    head->contentLength = contentLength;
    head->size = end + 4;
    return HTTP_HEAD_COMPLETE;
}
