#include "globe/clouds/download.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "globe/clouds/status_line.h"
#include "globe/clouds/tests/status_recorder.h"
#include "platform/file.h"
#include "testing/loopback_server.h"
#include "testing/temp_folder.h"

namespace {
using testing_support::ServerScript;

const char kPath[] = "/data/comp/latest_cmoll.gif";
// The request names its target and host, and the program with its version.
const char kRequestLine[] = "GET /data/comp/latest_cmoll.gif HTTP/1.1\r\n";
// A body with zero bytes in it, as a GIF has.
const std::string kGif = std::string("GIF89a") + std::string("\x02\0\x01\0", 4) + "body";
// What the target holds before each download: the last good composite.
const std::string kOld = "GIF89a the last good composite";
const std::string kOk = "HTTP/1.0 200 OK\r\n";

// These tests are about the transfer: any body is taken as a picture.
bool anyBody(const char*) {
    return true;
}

// Short limits, so that the silent servers end their cases quickly.
DownloadOptions limits(std::int32_t receiveMs, std::int32_t transferMs) {
    DownloadOptions options;
    options.receiveTimeoutMs = receiveMs;
    options.transferTimeoutMs = transferMs;
    options.acceptBody = anyBody;
    return options;
}
const DownloadOptions kTestLimits = limits(1500, 8000);

struct Served {
    int result = 0;
    std::string file;  // the target afterwards
    bool temporaryLeft = false;
    std::string request;
    StatusRecorder status;
};

std::string urlFor(const testing_support::LoopbackServer& server, const std::string& path = kPath) {
    return "http://127.0.0.1:" + std::to_string(server.port()) + path;
}

void expectRequestOfThisProgram(const std::string& request) {
    EXPECT_EQ(request.rfind(kRequestLine, 0), 0u) << request;
    EXPECT_NE(request.find("\r\nHost: 127.0.0.1:"), std::string::npos) << request;
    EXPECT_NE(request.find("\r\nUser-Agent: Orbiscape/1."), std::string::npos) << request;
    EXPECT_EQ(request.find("If-None-Match"), std::string::npos) << request;
}

// Serves one scripted answer on a free port of 127.0.0.1 and downloads it
// over a target that holds kOld.
void serveAndDownload(const ServerScript& script, Served* out, const DownloadOptions& limits = kTestLimits) {
    testing_support::TempFolder folder;
    folder.write("Clouds.net", kOld);
    testing_support::LoopbackServer server;
    ASSERT_TRUE(server.start(0, script)) << server.error();
    out->result = downloadFile(urlFor(server).c_str(), folder.file("Clouds.net").c_str(), limits);
    server.join();
    out->file = folder.read("Clouds.net");
    out->temporaryLeft = platform::fileExists(folder.file("Clouds.net.tmp").c_str());
    out->request = server.request();
}

// The download's view of each kind of answer, well-behaved and not.
TEST(DownloadFile, AnswersAndTheirResults) {
    const std::string head14 = kOk + "Content-Length: 14\r\n\r\n";
    const std::string dripped = kOk + "Content-Length: 5\r\n\r\nbytes";
    std::vector<std::string> drip;
    for (char c : dripped) drip.push_back(std::string(1, c));
    std::vector<std::string> endless(40, "x");  // 8 s of a byte every 200 ms
    endless.insert(endless.begin(), kOk + "\r\n");

    struct Case {
        const char* name;
        ServerScript script;
        int result;
        std::string body = "";  // the new target on success
        DownloadOptions limits = kTestLimits;
    } cases[] = {
        {"header ends in the first chunk", {{head14 + kGif}, 50}, DOWNLOAD_OK, kGif},
        {"header split over receives",
         {{kOk, "Content-Length: 14\r\n", "Server: test\r\n\r\nGIF89a", kGif.substr(6)}, 50},
         DOWNLOAD_OK,
         kGif},
        {"no length, closed after the body", {{kOk + "Server: test\r\n\r\nabc", "def"}, 50}, DOWNLOAD_OK, "abcdef"},
        {"lower-case length", {{kOk + "content-length: 6\r\n\r\nabcdef"}, 50}, DOWNLOAD_OK, "abcdef"},
        {"reset after the whole body", {{kOk + "Content-Length: 4\r\n\r\nbody"}, 50, true}, DOWNLOAD_OK, "body"},
        {"whole body, then silence", {{kOk + "Content-Length: 4\r\n\r\nbody"}, 50, false, 5000}, DOWNLOAD_OK, "body"},
        {"drip, a byte at a time", {drip, 20}, DOWNLOAD_OK, "bytes"},
        {"chunked body", {{kOk + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"}, 50}, DOWNLOAD_OK, "abc"},

        {"body shorter than its length", {{kOk + "Content-Length: 10\r\n\r\nabcd"}, 50}, DOWNLOAD_LENGTH_MISMATCH},
        {"reset in the middle of the body",
         {{kOk + "Content-Length: 10\r\n\r\nabcd"}, 50, true},
         DOWNLOAD_LENGTH_MISMATCH},
        {"not found", {{"HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found"}, 50}, DOWNLOAD_HTTP_ERROR},
        {"server error without length", {{"HTTP/1.1 500 Internal Server Error\r\n\r\noops"}, 50}, DOWNLOAD_HTTP_ERROR},
        {"no content", {{"HTTP/1.1 204 No Content\r\n\r\n"}, 50}, DOWNLOAD_EMPTY_BODY},
        {"length zero", {{kOk + "Content-Length: 0\r\n\r\n"}, 50}, DOWNLOAD_EMPTY_BODY},
        {"no length, no body", {{kOk + "\r\n"}, 50}, DOWNLOAD_EMPTY_BODY},
        {"a redirect without a Location",
         {{"HTTP/1.0 302 Found\r\nContent-Length: 0\r\n\r\n"}, 50},
         DOWNLOAD_BAD_REDIRECT},
        {"a redirect to another scheme",
         {{"HTTP/1.0 301 Moved\r\nLocation: ftp://127.0.0.1/x\r\nContent-Length: 0\r\n\r\n"}, 50},
         DOWNLOAD_BAD_REDIRECT},
        {"a 304 to a question not asked", {{"HTTP/1.0 304 Not Modified\r\n\r\n"}, 50}, DOWNLOAD_HTTP_ERROR},
        {"closed without a byte", {{}, 50}, DOWNLOAD_BAD_RESPONSE},
        {"reset in a body without length", {{kOk + "\r\nabc"}, 50, true}, DOWNLOAD_BAD_RESPONSE},
        {"silence", {{}, 50, false, 6000}, DOWNLOAD_TIMED_OUT},
        {"silence in the header", {{kOk}, 50, false, 6000}, DOWNLOAD_TIMED_OUT},
        {"silence after the header", {{kOk + "Content-Length: 10\r\n\r\nabc"}, 50, false, 6000}, DOWNLOAD_TIMED_OUT},
        {"silence in a body without length", {{kOk + "\r\nabc"}, 50, false, 6000}, DOWNLOAD_TIMED_OUT},
        {"drip beyond the whole transfer's limit", {endless, 200}, DOWNLOAD_TIMED_OUT, "", limits(1500, 2000)},
        {"declared body beyond the bound", {{kOk + "Content-Length: 134217729\r\n\r\nabc"}, 50}, DOWNLOAD_TOO_LARGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Served served;
        serveAndDownload(c.script, &served, c.limits);
        EXPECT_EQ(served.result, c.result);
        EXPECT_EQ(served.file, c.result == DOWNLOAD_OK ? c.body : kOld);
        EXPECT_FALSE(served.temporaryLeft);
        if (!served.request.empty()) expectRequestOfThisProgram(served.request);
        const StatusRecorder& s = served.status;
        ASSERT_GE(s.texts.size(), 2u);
        EXPECT_EQ(s.texts.front(), "Downloading cloud data");
        EXPECT_EQ(s.progress.front(), 0);
        EXPECT_EQ(s.texts.back(), downloadStatusText(c.result));
        EXPECT_EQ(s.progress.back(), 0);
        for (size_t i = 1; i + 1 < s.texts.size(); ++i) {
            EXPECT_EQ(s.texts[i], "Downloading cloud data");  // progress alone keeps the text
            EXPECT_GE(s.progress[i], 0);
            EXPECT_LE(s.progress[i], 100);
        }
    }
}

// The first receive may end anywhere in the head: wherever it does, the
// file holds exactly the body.
TEST(DownloadFile, HeaderSplitAtEveryByte) {
    const std::string response = kOk + "Content-Length: 14\r\n\r\n" + kGif;
    for (std::size_t at = 1; at < response.size(); ++at) {
        SCOPED_TRACE(at);
        Served served;
        serveAndDownload({{response.substr(0, at), response.substr(at)}, 30}, &served);
        EXPECT_EQ(served.result, DOWNLOAD_OK);
        EXPECT_EQ(served.file, kGif);
        // The length is known once its line is in: the last report is 100 %.
        ASSERT_GE(served.status.progress.size(), 3u);
        EXPECT_EQ(served.status.progress[served.status.progress.size() - 2], 100);
    }
}

TEST(DownloadFile, ANewTargetIsCreated) {
    testing_support::TempFolder folder;
    testing_support::LoopbackServer server;
    ASSERT_TRUE(server.start(0, {{kOk + "\r\nfirst"}, 50})) << server.error();
    EXPECT_EQ(downloadFile(urlFor(server).c_str(), folder.file("Clouds.net").c_str(), kTestLimits), DOWNLOAD_OK);
    server.join();
    EXPECT_EQ(folder.read("Clouds.net"), "first");
}

// A body that cannot be stored is a failure, and leaves nothing behind.
TEST(DownloadFile, TargetsThatCannotBeWritten) {
    testing_support::TempFolder folder;
    std::filesystem::create_directory(folder.file("Clouds.net"));
    const std::string targets[] = {folder.file("missing") + platform::kPathSeparator + "Clouds.net",
                                   folder.file("Clouds.net")};
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        testing_support::LoopbackServer server;
        ASSERT_TRUE(server.start(0, {{kOk + "Content-Length: 3\r\n\r\nGIF"}, 50})) << server.error();
        EXPECT_EQ(downloadFile(urlFor(server).c_str(), target.c_str(), kTestLimits), DOWNLOAD_FILE_FAILED);
        server.join();
        EXPECT_FALSE(platform::fileExists((target + ".tmp").c_str()));
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("Clouds.net")));
}

TEST(DownloadFile, UrlFormsBeforeAnyTransfer) {
    struct Case {
        std::string url;
        int result;
        const char* finalText;
    } cases[] = {
        {"ftp://127.0.0.1/x", DOWNLOAD_BAD_SCHEME, "Download failed: only http:// and https:// addresses can be used"},
        {"http:/", DOWNLOAD_BAD_SCHEME, "Download failed: only http:// and https:// addresses can be used"},
        {"127.0.0.1/x", DOWNLOAD_BAD_SCHEME, "Download failed: only http:// and https:// addresses can be used"},
        // Nothing that is no host name with a port 1..65535 reaches a name server.
        {"http://127.0.0.1:0/x", DOWNLOAD_BAD_ADDRESS, "Download failed: the address is not a usable web address"},
        {"http://127.0.0.1:65536/x", DOWNLOAD_BAD_ADDRESS, "Download failed: the address is not a usable web address"},
        {"http://127.0.0.1:/x", DOWNLOAD_BAD_ADDRESS, "Download failed: the address is not a usable web address"},
        {"http://127.0.0.1:8o/x", DOWNLOAD_BAD_ADDRESS, "Download failed: the address is not a usable web address"},
        {"http://127.0.0.1:80:80/x", DOWNLOAD_BAD_ADDRESS, "Download failed: the address is not a usable web address"},
        {"http://user@127.0.0.1/x", DOWNLOAD_BAD_ADDRESS, "Download failed: the address is not a usable web address"},
        {"http:///x", DOWNLOAD_BAD_ADDRESS, "Download failed: the address is not a usable web address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        testing_support::TempFolder folder;
        folder.write("out", kOld);
        reportStatus("Idle", 0);
        EXPECT_EQ(downloadFile(c.url.c_str(), folder.file("out").c_str()), c.result);
        EXPECT_EQ(latestStatusText(), c.finalText);
        EXPECT_EQ(folder.read("out"), kOld);
        EXPECT_FALSE(platform::fileExists(folder.file("out.tmp").c_str()));
    }
}

TEST(DownloadFile, CapitalSchemeIsAcceptedAndPathCanBeMissing) {
    testing_support::TempFolder folder;
    testing_support::LoopbackServer server;
    ASSERT_TRUE(server.start(0, {{"HTTP/1.0 200 OK\r\n\r\nx"}, 50})) << server.error();
    const std::string url = "HTTP://127.0.0.1:" + std::to_string(server.port());
    EXPECT_EQ(downloadFile(url.c_str(), folder.file("out").c_str(), kTestLimits), DOWNLOAD_OK);
    server.join();
    EXPECT_EQ(server.request().rfind("GET / HTTP/1.1\r\n", 0), 0u) << server.request();
    EXPECT_EQ(folder.read("out"), "x");
}

TEST(DownloadFile, RefusedConnectionFailsWithMinusOne) {
    // Nothing listens on port 9 of the loopback interface.
    testing_support::TempFolder folder;
    EXPECT_EQ(downloadFile("http://127.0.0.1:9/x", folder.file("out").c_str()), DOWNLOAD_CONNECT_FAILED);
    EXPECT_EQ(latestStatusText(), "Download failed: no connection to the server");
    EXPECT_EQ(latestStatusProgress(), 0);
    EXPECT_FALSE(platform::fileExists(folder.file("out").c_str()));
}

}  // namespace
