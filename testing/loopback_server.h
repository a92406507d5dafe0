#pragma once
// A one-connection TCP server on 127.0.0.1 for tests of network clients:
// it reads the request up to its blank line, then plays a script of chunks
// with pauses between them (so that each arrives in its own receive),
// optionally holds the connection open in silence, and closes normally or
// with a reset.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#endif

namespace testing_support {

struct ServerScript {
    std::vector<std::string> chunks;
    int pauseMs = 150;
    bool resetAtEnd = false;  // abortive close instead of an orderly one
    // After the chunks, wait this long in silence (or until the client
    // closes, whichever comes first) before closing.
    int holdMs = 0;
};

class LoopbackServer {
public:
    LoopbackServer() {
#ifdef _WIN32
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
#endif
    }
    ~LoopbackServer() {
        join();
        closeHandle(listener_);
#ifdef _WIN32
        WSACleanup();
#endif
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Binds 127.0.0.1:port (0: any free port, see port()) and serves one
    // connection on a thread. False, with error() telling why, when the port
    // cannot be had.
    bool start(std::uint16_t port, ServerScript script) {
        listener_ = static_cast<Handle>(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        if (listener_ == kNone) return fail("socket");
        int yes = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
        sockaddr_in address;
        std::memset(&address, 0, sizeof address);
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return fail("bind 127.0.0.1:" + std::to_string(port));
        socklen_t length = sizeof address;
        if (::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return fail("getsockname");
        port_ = ntohs(address.sin_port);
        if (::listen(listener_, 1) != 0) return fail("listen");
        thread_ = std::thread([this, script] { serve(script); });
        return true;
    }

    void join() {
        if (thread_.joinable()) thread_.join();
    }
    // What the client sent, complete after join().
    const std::string& request() const {
        return request_;
    }
    const std::string& error() const {
        return error_;
    }
    // The port bound by start().
    std::uint16_t port() const {
        return port_;
    }

private:
#ifdef _WIN32
    using Handle = SOCKET;
    static constexpr Handle kNone = INVALID_SOCKET;
    static void closeHandle(Handle h) {
        if (h != kNone) closesocket(h);
    }
    static int lastError() {
        return WSAGetLastError();
    }
#else
    using Handle = int;
    static constexpr Handle kNone = -1;
    static void closeHandle(Handle h) {
        if (h != kNone) ::close(h);
    }
    static int lastError() {
        return errno;
    }
#endif
#ifdef MSG_NOSIGNAL
    // A client that has given up must not end the test program with a signal.
    static constexpr int kSendFlags = MSG_NOSIGNAL;
#else
    static constexpr int kSendFlags = 0;
#endif

    bool fail(const std::string& what) {
        error_ = what + " failed, error " + std::to_string(lastError());
        return false;
    }

    void serve(const ServerScript& script) {
        Handle peer = ::accept(listener_, nullptr, nullptr);
        if (peer == kNone) return;
        int yes = 1;
        setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
        char buffer[1024];
        while (request_.find("\r\n\r\n") == std::string::npos) {
            int n = ::recv(peer, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request_.append(buffer, static_cast<size_t>(n));
        }
        for (const std::string& chunk : script.chunks) {
            // A client that has gone ends the script.
            if (::send(peer, chunk.data(), static_cast<int>(chunk.size()), kSendFlags) < 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(script.pauseMs));
        }
        if (script.holdMs > 0) waitForClose(peer, script.holdMs);
        if (script.resetAtEnd) {
            linger hard;
            hard.l_onoff = 1;
            hard.l_linger = 0;
            setsockopt(peer, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof hard);
        }
        closeHandle(peer);
    }

    // Reads (and drops) whatever comes until the client closes or ms pass.
    static void waitForClose(Handle peer, int ms) {
#ifdef _WIN32
        DWORD timeout = static_cast<DWORD>(ms);
#else
        timeval timeout;
        timeout.tv_sec = ms / 1000;
        timeout.tv_usec = (ms % 1000) * 1000;
#endif
        setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        char buffer[256];
        while (std::chrono::steady_clock::now() < end && ::recv(peer, buffer, sizeof buffer, 0) > 0) {
        }
    }

    Handle listener_ = kNone;
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::string request_;
    std::string error_;
};

}  // namespace testing_support
