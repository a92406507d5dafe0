#include "platform/tcp_client.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/loopback_server.h"

namespace {
using namespace platform;

// Stops the sockets only if their start succeeded, so the two stay paired even when a failed
// ASSERT leaves the test early.
class SocketsScope {
public:
    SocketsScope() { started = startSockets(); }
    ~SocketsScope() {
        if (started) stopSockets();
    }
    bool started;
};

TEST(TcpClient, ExchangesBytesWithALoopbackServer) {
    testing_support::LoopbackServer server;
    ASSERT_TRUE(server.start(0, {{"first", "second"}, 150, false})) << server.error();
    SocketsScope sockets;
    ASSERT_TRUE(sockets.started);
    std::uint32_t address = 0;
    ASSERT_TRUE(resolveHostIPv4("127.0.0.1", &address));
    SocketHandle s = createTcpSocket();
    ASSERT_NE(s, kInvalidSocket);
    ASSERT_EQ(connectSocket(s, address, server.port()), 0);
    std::string request = "HELLO\r\n\r\n";
    EXPECT_EQ(sendBytes(s, request.data(), static_cast<std::int32_t>(request.size())), 9);
    std::string received;
    char buffer[64];
    std::int32_t n;
    int receives = 0;
    // TCP keeps no message borders and the buffer could hold all 11 bytes, so a count of two needs
    // the first piece read before the second arrives. n outlives the loop to show which end was
    // met.
    while ((n = receiveBytes(s, buffer, sizeof buffer)) > 0) {
        received.append(buffer, static_cast<size_t>(n));
        ++receives;
    }
    EXPECT_EQ(n, 0);  // orderly close
    EXPECT_EQ(received, "firstsecond");
    EXPECT_EQ(receives, 2);
    closeSocket(s);
    server.join();
    EXPECT_EQ(server.request(), request);
}

TEST(TcpClient, AResetIsAnErrorNotAnEnd) {
    testing_support::LoopbackServer server;
    ASSERT_TRUE(server.start(0, {{"data"}, 300, true})) << server.error();
    SocketsScope sockets;
    std::uint32_t address = 0;
    ASSERT_TRUE(resolveHostIPv4("127.0.0.1", &address));
    SocketHandle s = createTcpSocket();
    ASSERT_EQ(connectSocket(s, address, server.port()), 0);
    sendBytes(s, "\r\n\r\n", 4);
    char buffer[64];
    EXPECT_EQ(receiveBytes(s, buffer, sizeof buffer), 4);
    // After the four bytes of "data" the reset gives a negative result, so a cut-off answer can't
    // pass for a complete one, which ends with 0.
    EXPECT_LT(receiveBytes(s, buffer, sizeof buffer), 0);
    closeSocket(s);
}

// A peer that answers once and then stays silent: the receive after the
// answer gives up with its own result instead of waiting for ever.
TEST(TcpClient, ASilentPeerEndsTheReceiveAtTheTimeout) {
    testing_support::LoopbackServer server;
    testing_support::ServerScript script{{"hi"}, 50, false, 20000};
    ASSERT_TRUE(server.start(0, script)) << server.error();
    SocketsScope sockets;
    std::uint32_t address = 0;
    ASSERT_TRUE(resolveHostIPv4("127.0.0.1", &address));
    SocketHandle s = createTcpSocket();
    ASSERT_EQ(connectSocket(s, address, server.port()), 0);
    // Zero is refused: to the socket option SO_RCVTIMEO it means no limit at all.
    EXPECT_FALSE(setReceiveTimeout(s, 0));
    ASSERT_TRUE(setReceiveTimeout(s, 300));
    sendBytes(s, "\r\n\r\n", 4);
    char buffer[64];
    EXPECT_EQ(receiveBytes(s, buffer, sizeof buffer), 2);
    EXPECT_EQ(receiveBytes(s, buffer, sizeof buffer), kReceiveTimedOut);
    closeSocket(s);
    server.join();
}

TEST(TcpClient, HostWithAnOptionalPort) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        std::uint16_t port;
    } cases[] = {
        {"www.example.org", true, "www.example.org", 80},
        {"127.0.0.1:8080", true, "127.0.0.1", 8080},
        {"localhost:1", true, "localhost", 1},
        {"localhost:65535", true, "localhost", 65535},
        {"localhost:00080", true, "localhost", 80},
        {"localhost:0", false, "", 0},
        {"localhost:65536", false, "", 0},
        {"localhost:999999", false, "", 0},
        {"localhost:", false, "", 0},
        {":80", false, "", 0},
        {"localhost:-1", false, "", 0},
        {"localhost:+80", false, "", 0},
        {"localhost:80x", false, "", 0},
        {"localhost: 80", false, "", 0},
        {"localhost:80:81", false, "", 0},
        {"::1", false, "", 0},
        {"a b:80", false, "", 0},
        {"", false, "", 0},
    };
    for (const Case& c : cases) {
        // Neither start value occurs in the table, so a refused text that still wrote to host or
        // port would show. The default of 80 serves only a text without a colon; "localhost:" is
        // refused. Ports run from 1 to 65535, and 65536 would wrap to 0 in 16 bits.
        std::string host = "unchanged";
        std::uint16_t port = 7;
        EXPECT_EQ(parseHostPort(c.text, 80, &host, &port), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        } else {
            EXPECT_EQ(host, "unchanged") << c.text;
            EXPECT_EQ(port, 7) << c.text;
        }
    }
}

TEST(TcpClient, ConnectionRefusedAndBadNames) {
    SocketsScope sockets;
    std::uint32_t address = 0;
    ASSERT_TRUE(resolveHostIPv4("127.0.0.1", &address));
    // Network byte order, as connectSocket takes it: the bytes 127, 0, 0, 1 in memory.
    EXPECT_EQ(address, htonl(INADDR_LOOPBACK));
    // Nothing listens on port 9 of the loopback interface.
    SocketHandle s = createTcpSocket();
    ASSERT_NE(s, kInvalidSocket);
    EXPECT_EQ(connectSocket(s, address, 9), -1);
    closeSocket(s);
    // A name that still carries its port is refused too, so the port has to be split off before
    // resolving.
    for (const char* name : {"", "127.0.0.1:80", "host name", "a/b", "x\xC3\xA9"}) {
        EXPECT_FALSE(plausibleHostName(name)) << name;
        EXPECT_FALSE(resolveHostIPv4(name, &address)) << name;
    }
    for (const char* name : {"localhost", "www.example-host.org", "127.0.0.1"}) EXPECT_TRUE(plausibleHostName(name));
}

}  // namespace
