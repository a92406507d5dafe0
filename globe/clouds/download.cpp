#include "globe/clouds/download.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/ensure.h"
#include "globe/clouds/http_response.h"
#include "globe/clouds/status_line.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/tcp_client.h"

namespace {
constexpr int kBufferSize = 4096;
constexpr std::uint16_t kHttpPort = 80;

bool startsWithHttp(const std::string& url) {
    static const char kPrefix[] = "http://";
    if (url.size() < 7) return false;
    for (int i = 0; i < 7; ++i) {
        char c = url[static_cast<std::size_t>(i)];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kPrefix[i]) return false;
    }
    return true;
}

// The sockets library and one socket, released on every way out.
class Connection {
public:
    Connection() : started_(platform::startSockets()) {}
    ~Connection() {
        platform::closeSocket(socket_);
        if (started_) platform::stopSockets();
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // 0, DOWNLOAD_LOOKUP_FAILED, DOWNLOAD_NO_SOCKET or DOWNLOAD_CONNECT_FAILED.
    int open(const std::string& hostAndPort) {
        std::string host;
        std::uint16_t port = 0;
        std::uint32_t address = 0;
        if (!platform::parseHostPort(hostAndPort.c_str(), kHttpPort, &host, &port) ||
            !platform::resolveHostIPv4(host.c_str(), &address))
            return DOWNLOAD_LOOKUP_FAILED;
        socket_ = platform::createTcpSocket();
        if (socket_ == platform::kInvalidSocket) return DOWNLOAD_NO_SOCKET;
        return platform::connectSocket(socket_, address, port) == 0 ? 0 : DOWNLOAD_CONNECT_FAILED;
    }
    bool sendAll(const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            std::int32_t n =
                platform::sendBytes(socket_, bytes.data() + sent,
                                    static_cast<std::int32_t>(std::min<std::size_t>(bytes.size() - sent, kBufferSize)));
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }
    // As receiveBytes, waiting at most timeoutMs for the first byte.
    std::int32_t receive(char* buffer, std::int32_t timeoutMs) {
        if (!platform::setReceiveTimeout(socket_, timeoutMs)) return -1;
        return platform::receiveBytes(socket_, buffer, kBufferSize);
    }

private:
    bool started_;
    platform::SocketHandle socket_ = platform::kInvalidSocket;
};

// The body's file beside the target: it takes the target's place only when
// the whole body is there, and is removed on every other way out.
class TemporaryFile {
public:
    explicit TemporaryFile(const char* targetPath) : target_(targetPath), path_(target_ + ".tmp") {}
    ~TemporaryFile() {
        file_.close();
        if (created_) platform::deleteFile(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool create() {
        file_ = platform::File(path_.c_str(), platform::OpenMode::CreateTruncate);
        created_ = static_cast<bool>(file_);
        return created_;
    }
    bool write(const void* bytes, std::size_t count) {
        return count == 0 || platform::writeFile(file_.get(), bytes, static_cast<std::int32_t>(count)) ==
                                 static_cast<std::int32_t>(count);
    }
    bool replaceTarget() {
        file_.close();
        if (!platform::replaceFile(path_.c_str(), target_.c_str())) return false;
        created_ = false;
        return true;
    }

private:
    std::string target_;
    std::string path_;
    platform::File file_;
    bool created_ = false;
};

// How the receiving ended.
enum class End { Closed, Broken, TimedOut };

int fetch(const std::string& hostAndPort, const std::string& path, const char* targetPath,
          const DownloadLimits& limits) {
    Connection connection;
    int result = connection.open(hostAndPort);
    if (result != 0) return result;
    if (!connection.sendAll("GET /" + path + " HTTP/1.0\r\n\r\n")) return DOWNLOAD_BAD_RESPONSE;

    const std::int64_t deadline = platform::monotonicMilliseconds() + limits.transferTimeoutMs;
    std::vector<std::uint8_t> head;
    HttpResponseHead response;
    bool headDone = false;
    std::int64_t received = 0;
    TemporaryFile body(targetPath);
    char buffer[kBufferSize];
    End end;
    for (;;) {
        const std::int64_t left = deadline - platform::monotonicMilliseconds();
        if (left <= 0) return DOWNLOAD_TIMED_OUT;
        const std::int32_t n = connection.receive(
            buffer, static_cast<std::int32_t>(std::min<std::int64_t>(left, limits.receiveTimeoutMs)));
        if (n <= 0) {
            end = n == 0 ? End::Closed : n == platform::kReceiveTimedOut ? End::TimedOut : End::Broken;
            break;
        }
        const std::uint8_t* part = reinterpret_cast<const std::uint8_t*>(buffer);
        std::size_t partSize = static_cast<std::size_t>(n);
        if (!headDone) {
            // The head may arrive split at any byte: it is read from all that came so far.
            head.insert(head.end(), part, part + partSize);
            switch (parseHttpResponseHead(head.data(), head.size(), &response)) {
                case HTTP_HEAD_INCOMPLETE:
                    continue;
                case HTTP_HEAD_BAD_STATUS:
                    return DOWNLOAD_HTTP_ERROR;
                case HTTP_HEAD_BAD_FIELDS:
                    return DOWNLOAD_BAD_RESPONSE;
                default:
                    break;
            }
            if (response.status < 200 || response.status > 299) return DOWNLOAD_HTTP_ERROR;
            if (response.status == 204 || response.contentLength == 0) return DOWNLOAD_EMPTY_BODY;
            if (response.contentLength > kMaxDownloadBytes) return DOWNLOAD_TOO_LARGE;
            if (!body.create()) return DOWNLOAD_FILE_FAILED;
            headDone = true;
            part = head.data() + response.size;
            partSize = head.size() - response.size;
        }
        if (partSize == 0) continue;
        received += static_cast<std::int64_t>(partSize);
        if (response.contentLength >= 0 && received > response.contentLength) return DOWNLOAD_LENGTH_MISMATCH;
        if (received > kMaxDownloadBytes) return DOWNLOAD_TOO_LARGE;
        if (!body.write(part, partSize)) return DOWNLOAD_FILE_FAILED;
        if (response.contentLength > 0)
            reportStatus(nullptr, static_cast<std::int32_t>(received * 100 / response.contentLength));
    }

    if (!headDone) return end == End::TimedOut ? DOWNLOAD_TIMED_OUT : DOWNLOAD_BAD_RESPONSE;
    if (response.contentLength >= 0) {
        // All the declared bytes are there: how the connection ended after them changes nothing.
        if (received != response.contentLength)
            return end == End::TimedOut ? DOWNLOAD_TIMED_OUT : DOWNLOAD_LENGTH_MISMATCH;
    } else {
        // Without a length only an orderly close says that the body is whole.
        if (end == End::TimedOut) return DOWNLOAD_TIMED_OUT;
        if (end == End::Broken) return DOWNLOAD_BAD_RESPONSE;
        if (received == 0) return DOWNLOAD_EMPTY_BODY;
    }
    return body.replaceTarget() ? DOWNLOAD_OK : DOWNLOAD_FILE_FAILED;
}
}  // namespace

int downloadFile(const char* url, const char* targetPath, const DownloadLimits& limits) {
    ENSURE(limits.receiveTimeoutMs > 0 && limits.transferTimeoutMs > 0);
    reportStatus("Downloading cloud data", 0);

    std::string work(url);
    if (!startsWithHttp(work)) return DOWNLOAD_BAD_SCHEME;
    work.erase(0, 7);
    std::size_t slash = work.find('/');
    if (slash == std::string::npos) return DOWNLOAD_NO_PATH;

    int result = fetch(work.substr(0, slash), work.substr(slash + 1), targetPath, limits);
    reportStatus(result == DOWNLOAD_OK ? "Download complete" : "Download failed", 0);
    return result;
}
