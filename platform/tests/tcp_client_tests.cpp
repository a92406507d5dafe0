#include "platform/tcp_client.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/loopback_server.h"

namespace {
using namespace platform;

// Port 80 is what the cloud download uses; the tests run as root.
constexpr std::uint16_t kPort = 80;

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
    ASSERT_TRUE(server.start(kPort, {{"first", "second"}, 150, false})) << server.error();
    SocketsScope sockets;
    ASSERT_TRUE(sockets.started);
    std::uint32_t address = 0;
    ASSERT_TRUE(resolveHostIPv4("127.0.0.1", &address));
    SocketHandle s = createTcpSocket();
    ASSERT_NE(s, kInvalidSocket);
    ASSERT_EQ(connectSocket(s, address, kPort), 0);
    std::string request = "HELLO\r\n\r\n";
    EXPECT_EQ(sendBytes(s, request.data(), static_cast<std::int32_t>(request.size())), 9);
    std::string received;
    char buffer[64];
    std::int32_t n;
    int receives = 0;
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
    ASSERT_TRUE(server.start(kPort, {{"data"}, 300, true})) << server.error();
    SocketsScope sockets;
    std::uint32_t address = 0;
    ASSERT_TRUE(resolveHostIPv4("127.0.0.1", &address));
    SocketHandle s = createTcpSocket();
    ASSERT_EQ(connectSocket(s, address, kPort), 0);
    sendBytes(s, "\r\n\r\n", 4);
    char buffer[64];
    EXPECT_EQ(receiveBytes(s, buffer, sizeof buffer), 4);
    EXPECT_LT(receiveBytes(s, buffer, sizeof buffer), 0);
    closeSocket(s);
}

TEST(TcpClient, ConnectionRefusedAndBadNames) {
    SocketsScope sockets;
    std::uint32_t address = 0;
    ASSERT_TRUE(resolveHostIPv4("127.0.0.1", &address));
    EXPECT_EQ(address, htonl(INADDR_LOOPBACK));
    // Nothing listens on port 9 of the loopback interface.
    SocketHandle s = createTcpSocket();
    ASSERT_NE(s, kInvalidSocket);
    EXPECT_EQ(connectSocket(s, address, 9), -1);
    closeSocket(s);
    for (const char* name : {"", "127.0.0.1:80", "host name", "a/b", "x\xC3\xA9"}) {
        EXPECT_FALSE(plausibleHostName(name)) << name;
        EXPECT_FALSE(resolveHostIPv4(name, &address)) << name;
    }
    for (const char* name : {"localhost", "www.example-host.org", "127.0.0.1"}) EXPECT_TRUE(plausibleHostName(name));
}

}  // namespace
