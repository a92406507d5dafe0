/*
 * Wraps blocking IPv4 TCP sockets in a small set of free functions. A caller resolves a host name
 * to an address, creates a socket, connects it and then sends and receives; the handle is the one
 * piece of state and belongs to the caller until closeSocket. A receive timeout set on the socket
 * shows up later as kReceiveTimedOut from receiveBytes.
 */
#include "platform/tcp_client.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

bool startSockets() {
    return true;
}
void stopSockets() {}

// Yields the first IPv4 address in network byte order, which connectSocket expects; *address is
// unchanged on failure.
bool resolveHostIPv4(const char* host, std::uint32_t* address) {
    if (!plausibleHostName(host)) return false;
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return false;
    bool ok = false;
    for (addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
            *address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
            ok = true;
            break;
        }
    }
    freeaddrinfo(found);
    return ok;
}

SocketHandle createTcpSocket() {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    return s < 0 ? kInvalidSocket : s;
}

int connectSocket(SocketHandle socket, std::uint32_t address, std::uint16_t port) {
    sockaddr_in target;
    std::memset(&target, 0, sizeof target);
    target.sin_family = AF_INET;
    // The port arrives in host order and is swapped here, while the address is already in network
    // order.
    target.sin_port = htons(port);
    target.sin_addr.s_addr = address;
    return ::connect(static_cast<int>(socket), reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0 ? 0 : -1;
}

// Returns what send accepted, which may be less than count, or -1 on error.
std::int32_t sendBytes(SocketHandle socket, const void* data, std::int32_t count) {
    // A peer that has gone must give an error, not a signal that ends the process.
    return static_cast<std::int32_t>(::send(static_cast<int>(socket), data, static_cast<size_t>(count), MSG_NOSIGNAL));
}

// Returns 0 once the peer has closed its side, given a capacity above zero.
std::int32_t receiveBytes(SocketHandle socket, void* buffer, std::int32_t capacity) {
    for (;;) {
        ssize_t n = ::recv(static_cast<int>(socket), buffer, static_cast<size_t>(capacity), 0);
        if (n >= 0) return static_cast<std::int32_t>(n);
        // A signal that interrupts the wait is no answer from the peer.
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? kReceiveTimedOut : -1;
    }
}

bool setReceiveTimeout(SocketHandle socket, std::int32_t milliseconds) {
    // A zero timeout would mean waiting for ever to the system, so it is refused.
    if (milliseconds < 1) return false;
    timeval timeout;
    timeout.tv_sec = milliseconds / 1000;
    // 1500 ms becomes 1 s and 500000 microseconds; tv_usec has to stay below one million.
    timeout.tv_usec = (milliseconds % 1000) * 1000;
    return ::setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) == 0;
}

void closeSocket(SocketHandle socket) {
    if (socket != kInvalidSocket) ::close(static_cast<int>(socket));
}

}  // namespace platform
