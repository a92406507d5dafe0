/*
 * Wraps IPv4 TCP over Winsock in plain functions that keep no state of their own. startSockets
 * must succeed before the others can reach Winsock, and each successful start needs its own
 * stopSockets. An address goes from resolveHostIPv4 to connectSocket, on a handle from
 * createTcpSocket that the caller owns until closeSocket.
 */
#include "platform/tcp_client.h"

#include <winsock2.h>

#include <cstring>

namespace platform {

bool startSockets() {
    WSADATA data;
    return WSAStartup(MAKEWORD(1, 1), &data) == 0;
}

void stopSockets() {
    WSACleanup();
}

bool resolveHostIPv4(const char* host, std::uint32_t* address) {
    if (!plausibleHostName(host)) return false;
    const hostent* found = gethostbyname(host);
    if (!found || found->h_addrtype != AF_INET || found->h_length != 4 || !found->h_addr_list || !found->h_addr_list[0])
        return false;
    // The four bytes stay in network order because connectSocket puts them into s_addr unswapped;
    // the port alone is converted there, with htons.
    std::memcpy(address, found->h_addr_list[0], 4);
    return true;
}

SocketHandle createTcpSocket() {
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    return s == INVALID_SOCKET ? kInvalidSocket : static_cast<SocketHandle>(s);
}

int connectSocket(SocketHandle socket, std::uint32_t address, std::uint16_t port) {
    sockaddr_in target;
    std::memset(&target, 0, sizeof target);
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = address;
    return ::connect(static_cast<SOCKET>(socket), reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0 ? 0
                                                                                                                  : -1;
}

std::int32_t sendBytes(SocketHandle socket, const void* data, std::int32_t count) {
    return ::send(static_cast<SOCKET>(socket), static_cast<const char*>(data), count, 0);
}

// Zero means the peer has closed its side in order; a wait that ran out is told apart from other
// failures, which give -1.
std::int32_t receiveBytes(SocketHandle socket, void* buffer, std::int32_t capacity) {
    int n = ::recv(static_cast<SOCKET>(socket), static_cast<char*>(buffer), capacity, 0);
    if (n != SOCKET_ERROR) return n;
    return WSAGetLastError() == WSAETIMEDOUT ? kReceiveTimedOut : -1;
}

bool setReceiveTimeout(SocketHandle socket, std::int32_t milliseconds) {
    // To SO_RCVTIMEO zero means waiting without end, and a negative number would turn into a huge
    // DWORD.
    if (milliseconds < 1) return false;
    DWORD timeout = static_cast<DWORD>(milliseconds);
    return ::setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
                        sizeof timeout) == 0;
}

void closeSocket(SocketHandle socket) {
    if (socket != kInvalidSocket) ::closesocket(static_cast<SOCKET>(socket));
}

}  // namespace platform
