#include "globe/clouds/download.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "globe/clouds/status_line.h"
#include "platform/file.h"
#include "platform/tcp_client.h"

namespace {
constexpr int kBufferSize = 4096;
constexpr char kLengthHeader[] = "Content-Length: ";
constexpr int kLengthHeaderSize = 16;
constexpr std::uint16_t kHttpPort = 80;

// Position of needle in the first size bytes, or -1 (the buffer holds no
// terminating zero and may hold zeros).
int findBytes(const char* haystack, int size, const char* needle, int needleSize) {
    for (int i = 0; i + needleSize <= size; ++i)
        if (std::memcmp(haystack + i, needle, static_cast<std::size_t>(needleSize)) == 0) return i;
    return -1;
}

// Leading blanks, an optional sign, then digits up to the first other byte
// or the end of the chunk; saturates instead of overflowing.
std::int32_t parseLength(const char* text, int size) {
    int i = 0;
    while (i < size && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < size && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < size && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT32_MAX) value = INT32_MAX;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

bool startsWithHttp(const std::string& url) {
    static const char kPrefix[] = "http://";
    for (int i = 0; i < 7; ++i) {
        char c = url[static_cast<std::size_t>(i)];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kPrefix[i]) return false;
    }
    return true;
}

// The first line of the response, collected across receives until its end.
struct StatusLine {
    std::string text;
    bool complete = false;

    void add(const char* bytes, int size) {
        for (int i = 0; i < size && !complete; ++i) {
            if (bytes[i] == '\n' || text.size() >= 128) {
                complete = true;
            } else {
                text += bytes[i];
            }
        }
    }
    // "HTTP/<version> 2xx ..." is the only answer whose body is the file.
    bool success() const {
        if (text.compare(0, 5, "HTTP/") != 0) return false;
        std::size_t blank = text.find(' ');
        return blank != std::string::npos && blank + 3 < text.size() && text[blank + 1] == '2' &&
               text[blank + 2] >= '0' && text[blank + 2] <= '9' && text[blank + 3] >= '0' && text[blank + 3] <= '9';
    }
};
}  // namespace

int downloadFile(const char* url, const char* targetPath) {
    reportStatus("Downloading cloud data", 0);

    std::string work(url);
    if (work.size() < 7 || !startsWithHttp(work)) return DOWNLOAD_BAD_SCHEME;
    work.erase(0, 7);
    std::size_t slash = work.find('/');
    if (slash == std::string::npos) return DOWNLOAD_NO_PATH;
    std::string host = work.substr(0, slash);
    std::string path = work.substr(slash + 1);

    int result = 0;
    std::int32_t contentLength = -1;
    std::int32_t received = 0;
    StatusLine statusLine;
    bool anyResponse = false;
    bool socketsStarted = platform::startSockets();
    platform::SocketHandle socket = platform::kInvalidSocket;
    std::uint32_t address = 0;
    if (!platform::resolveHostIPv4(host.c_str(), &address)) {
        result = DOWNLOAD_LOOKUP_FAILED;
    } else if ((socket = platform::createTcpSocket()) == platform::kInvalidSocket) {
        result = DOWNLOAD_NO_SOCKET;
    } else if ((result = platform::connectSocket(socket, address, kHttpPort)) == 0) {
        // A file that cannot be created goes unnoticed: the writes then fail
        // quietly and the network steps alone decide the result.
        platform::FileHandle file = platform::openFile(targetPath, platform::OpenMode::CreateTruncate);
        char buffer[kBufferSize];
        std::string request = "GET /" + path + " HTTP/1.0\r\n\r\n";
        // One buffer serves the request as well, so a longer one cannot be sent.
        if (request.size() > static_cast<std::size_t>(kBufferSize)) request.resize(kBufferSize);
        std::memcpy(buffer, request.data(), request.size());
        if (platform::sendBytes(socket, buffer, static_cast<std::int32_t>(request.size())) > 0) {
            bool headerDone = false;
            for (;;) {
                std::int32_t n = platform::receiveBytes(socket, buffer, kBufferSize);
                if (n <= 0) break;
                anyResponse = true;
                const char* body = buffer;
                std::int32_t bodySize = n;
                if (!headerDone) {
                    int at = findBytes(buffer, n, kLengthHeader, kLengthHeaderSize);
                    if (at >= 0)
                        contentLength = parseLength(buffer + at + kLengthHeaderSize, n - at - kLengthHeaderSize);
                    int end = findBytes(buffer, n, "\r\n\r\n", 4);
                    statusLine.add(buffer, end >= 0 ? end : n);
                    if (end >= 0) {
                        headerDone = true;
                        body = buffer + end + 4;
                        bodySize = n - end - 4;
                    } else {
                        bodySize = 0;
                    }
                }
                if (bodySize > 0 && file != platform::kInvalidFile) platform::writeFile(file, body, bodySize);
                received += bodySize;
                if (contentLength > 0)
                    reportStatus(nullptr, static_cast<std::int32_t>(std::int64_t{received} * 100 / contentLength));
            }
        }
        if (file != platform::kInvalidFile) platform::closeFile(file);
    }
    platform::closeSocket(socket);
    if (socketsStarted) platform::stopSockets();

    // An error page is no composite, whatever its length says.
    if (result == 0 && anyResponse && !statusLine.success()) result = DOWNLOAD_HTTP_ERROR;
    if (result == 0 && contentLength >= 0 && contentLength != received) result = DOWNLOAD_LENGTH_MISMATCH;
    reportStatus(result == 0 ? "Download complete" : "Download failed", 0);
    return result;
}
