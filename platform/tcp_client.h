#pragma once
// A blocking IPv4 TCP client: one call per step, so that a caller can tell
// which step failed (lookup, socket, connection). Receives wait for as long
// as the socket's receive timeout allows (for ever unless one is set); the
// other calls block until the network stack gives up.

#include <cstdint>
#include <string>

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
// What receiveBytes returns when the receive timeout passed without a byte.
inline constexpr std::int32_t kReceiveTimedOut = -2;
// Bytes received; 0 when the peer closed the connection, kReceiveTimedOut,
// or -1 on any other error (a reset among them).
std::int32_t receiveBytes(SocketHandle socket, void* buffer, std::int32_t capacity);
// Later receives give up after this many milliseconds without a byte (1 or
// more). False when the socket does not take it.
bool setReceiveTimeout(SocketHandle socket, std::int32_t milliseconds);
void closeSocket(SocketHandle socket);

// Letters, digits, '-' and '.', 1 to 253 characters: what a host name or a
// dotted address can hold.
bool plausibleHostName(const char* host);

// "host" or "host:port" with a plausible host name and a decimal port of
// 1..65535; the port is defaultPort without one. False for anything else,
// so that such text never reaches a name server.
bool parseHostPort(const char* text, std::uint16_t defaultPort, std::string* host, std::uint16_t* port);

}  // namespace platform
