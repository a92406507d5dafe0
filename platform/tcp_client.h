#pragma once
// A blocking IPv4 TCP client: one call per step, so that a caller can tell
// which step failed (lookup, socket, connection). No time-outs of its own:
// calls block until the network stack gives up or the peer closes.

#include <cstdint>

namespace platform {

using SocketHandle = std::intptr_t;
inline constexpr SocketHandle kInvalidSocket = -1;

// Starts the sockets library (version 1.1 on Windows); every successful call
// is paired with stopSockets.
bool startSockets();
void stopSockets();

// The first IPv4 address of a host name (or dotted address), in network byte
// order. False when the lookup fails; a name with characters no host name
// can hold is refused without asking any name server.
bool resolveHostIPv4(const char* host, std::uint32_t* address);

SocketHandle createTcpSocket();
// 0 when connected, -1 on failure.
int connectSocket(SocketHandle socket, std::uint32_t address, std::uint16_t port);
// Bytes sent, or 0 or less on failure.
std::int32_t sendBytes(SocketHandle socket, const void* data, std::int32_t count);
// Bytes received; 0 when the peer closed the connection, negative on error.
std::int32_t receiveBytes(SocketHandle socket, void* buffer, std::int32_t capacity);
void closeSocket(SocketHandle socket);

// Letters, digits, '-' and '.', 1 to 253 characters: what a host name or a
// dotted address can hold.
bool plausibleHostName(const char* host);

}  // namespace platform
