#include "globe/clouds/download.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "globe/clouds/status_line.h"
#include "testing/loopback_server.h"
#include "testing/temp_folder.h"

namespace {
using testing_support::ServerScript;

// Every status the download shows, as a registered dialog would see it.
struct Recorder {
    std::vector<std::string> texts;
    std::vector<int> progress;
    StatusWindow sink{[](void* self, const char* text, std::int32_t value) {
                          auto* r = static_cast<Recorder*>(self);
                          r->texts.push_back(text);
                          r->progress.push_back(value);
                      },
                      this};
    Recorder() { setStatusWindow(&sink); }
    ~Recorder() { clearStatusWindow(&sink); }
};

const std::string kUrl = "http://127.0.0.1/data/comp/latest_cmoll.gif";
// A body with zero bytes in it, as a GIF has.
const std::string kGif = std::string("GIF89a") + std::string("\x02\0\x01\0", 4) + "body";

struct Served {
    int result;
    std::string file;
    std::string request;
    Recorder status;
};

// Serves one scripted answer on 127.0.0.1:80 and downloads it.
void serveAndDownload(const ServerScript& script, const std::string& url, Served* out) {
    testing_support::TempFolder folder;
    testing_support::LoopbackServer server;
    ASSERT_TRUE(server.start(80, script)) << "the download tests need port 80 of 127.0.0.1: " << server.error();
    out->result = downloadFile(url.c_str(), folder.file("Clouds.net").c_str());
    server.join();
    out->file = folder.read("Clouds.net");
    out->request = server.request();
}

TEST(DownloadFile, ResponsesAndTheirResults) {
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        bool reset;
        int result;
        std::string file;
        bool progress;  // percentages between the first and the final status
    } cases[] = {
        {"header ends in the first chunk",
         {"HTTP/1.0 200 OK\r\nContent-Length: 14\r\n\r\n" + kGif},
         false,
         0,
         kGif,
         true},
        {"header split over receives",
         {"HTTP/1.0 200 OK\r\n", "Content-Length: 14\r\n", "Server: test\r\n\r\nGIF89a", kGif.substr(6)},
         false,
         0,
         kGif,
         true},
        {"no length header", {"HTTP/1.0 200 OK\r\nServer: test\r\n\r\nabc", "def"}, false, 0, "abcdef", false},
        {"length 0, empty body", {"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n"}, false, 0, "", false},
        {"length 0, body", {"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\nabc"}, false, 5, "abc", false},
        {"lower-case length header", {"HTTP/1.0 200 OK\r\ncontent-length: 2\r\n\r\nabcdef"}, false, 0, "abcdef", false},
        {"body shorter than its length", {"HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabcd"}, false, 5, "abcd", true},
        {"reset after the full body", {"HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nbody"}, true, 0, "body", true},
        {"error status", {"HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found"}, false, 6, "not found", true},
        {"server error without length", {"HTTP/1.1 500 Internal Server Error\r\n\r\noops"}, false, 6, "oops", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Served served;
        serveAndDownload({c.chunks, 150, c.reset}, kUrl, &served);
        EXPECT_EQ(served.result, c.result);
        EXPECT_EQ(served.file, c.file);
        EXPECT_EQ(served.request, "GET /data/comp/latest_cmoll.gif HTTP/1.0\r\n\r\n");
        const Recorder& s = served.status;
        ASSERT_GE(s.texts.size(), 2u);
        EXPECT_EQ(s.texts.front(), "Downloading cloud data");
        EXPECT_EQ(s.progress.front(), 0);
        EXPECT_EQ(s.texts.back(), c.result == 0 ? "Download complete" : "Download failed");
        EXPECT_EQ(s.progress.back(), 0);
        EXPECT_EQ(s.texts.size() > 2, c.progress);
        for (size_t i = 1; i + 1 < s.texts.size(); ++i) {
            EXPECT_EQ(s.texts[i], "Downloading cloud data");  // progress alone keeps the text
            EXPECT_GE(s.progress[i], 0);
        }
        if (c.result == 0 && c.progress) {
            EXPECT_EQ(s.progress[s.progress.size() - 2], 100);
        }
    }
}

TEST(DownloadFile, UrlFormsBeforeAnyTransfer) {
    struct Case {
        std::string url;
        int result;
        const char* finalText;
    } cases[] = {
        {"ftp://127.0.0.1/x", 1, "Downloading cloud data"},
        {"http:/", 1, "Downloading cloud data"},
        {"http://127.0.0.1", 2, "Downloading cloud data"},
        // One name, colon and all, which no lookup resolves.
        {"http://127.0.0.1:80/x", 3, "Download failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        testing_support::TempFolder folder;
        reportStatus("Idle", 0);
        EXPECT_EQ(downloadFile(c.url.c_str(), folder.file("out").c_str()), c.result);
        EXPECT_EQ(latestStatusText(), c.finalText);
        EXPECT_FALSE(platform::fileExists(folder.file("out").c_str()));
    }
}

TEST(DownloadFile, CapitalSchemeIsAcceptedAndPathCanBeEmpty) {
    Served served;
    serveAndDownload({{"HTTP/1.0 200 OK\r\n\r\nx"}, 50, false}, "HTTP://127.0.0.1/", &served);
    EXPECT_EQ(served.result, 0);
    EXPECT_EQ(served.request, "GET / HTTP/1.0\r\n\r\n");
    EXPECT_EQ(served.file, "x");
}

TEST(DownloadFile, RefusedConnectionFailsWithMinusOne) {
    // Nothing listens on port 80 between the tests that serve it.
    testing_support::TempFolder folder;
    EXPECT_EQ(downloadFile(kUrl.c_str(), folder.file("out").c_str()), -1);
    EXPECT_EQ(latestStatusText(), "Download failed");
    EXPECT_EQ(latestStatusProgress(), 0);
}

}  // namespace
