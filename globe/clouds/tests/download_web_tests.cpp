// The download against real web servers on 127.0.0.1 (testing/web_test_server.py
// runs this program): plain HTTP and HTTPS with a test authority that only
// this test trusts (libcurl through its CA option, WinHTTP through the
// Wine prefix's root store), redirects, certificates that must be refused,
// conditional requests and answers that are no cloud picture.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "globe/clouds/download.h"
#include "globe/clouds/status_line.h"
#include "globe/clouds/tests/composite_fixture.h"
#include "globe/clouds/tests/status_recorder.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "testing/temp_folder.h"

#ifdef _WIN32
#include <windows.h>

#include <wincrypt.h>
#endif

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A path the test server gave, as this program names it (Wine shows the
// Unix root as drive Z:).
std::string localPath(std::string unixPath) {
#ifdef _WIN32
    for (char& c : unixPath)
        if (c == '/') c = '\\';
    return "Z:" + unixPath;
#else
    return unixPath;
#endif
}

std::string port(const char* which) {
    return environment((std::string("ORBISCAPE_WEB_") + which).c_str());
}
std::string http(const std::string& path) {
    return "http://127.0.0.1:" + port("HTTP") + path;
}
std::string https(const std::string& path, const std::string& host = "localhost", const char* which = "HTTPS") {
    return "https://" + host + ":" + port(which) + path;
}
std::string servedFile(const std::string& name) {
    return localPath(environment("ORBISCAPE_WEB_FILES")) + platform::kPathSeparator + name;
}

// Wine's own root store takes no certificate from a program (it holds the
// host's authorities only) and its WinHTTP reports every refused
// certificate as one channel error. Under Wine the cases that need the test
// authority are skipped, and a refused certificate is any TLS failure.
bool underWine() {
#ifdef _WIN32
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

// The test authority is trusted for this run only.
class TrustedTestAuthority {
public:
    TrustedTestAuthority() {
#ifdef _WIN32
        std::vector<std::uint8_t> der;
        if (!platform::readWholeFile(localPath(environment("ORBISCAPE_WEB_CA_DER")).c_str(), 65536, &der)) return;
        for (DWORD where : {CERT_SYSTEM_STORE_CURRENT_USER, CERT_SYSTEM_STORE_LOCAL_MACHINE}) {
            store_ = CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0, where, "Root");
            const BOOL ok = store_ && CertAddEncodedCertificateToStore(store_, X509_ASN_ENCODING, der.data(),
                                                                       static_cast<DWORD>(der.size()),
                                                                       CERT_STORE_ADD_REPLACE_EXISTING, &added_);
            if (ok) break;
            if (store_) CertCloseStore(store_, 0);
            store_ = nullptr;
        }
#endif
    }
    ~TrustedTestAuthority() {
#ifdef _WIN32
        if (added_) CertDeleteCertificateFromStore(added_);  // frees the context too
        if (store_) CertCloseStore(store_, 0);
#endif
    }

private:
#ifdef _WIN32
    HCERTSTORE store_ = nullptr;
    PCCERT_CONTEXT added_ = nullptr;
#endif
};

void setWriteTime(const std::string& path, std::int64_t unixSeconds) {
    const auto when = std::chrono::system_clock::time_point(std::chrono::seconds(unixSeconds));
    std::filesystem::last_write_time(std::filesystem::path(path), std::chrono::file_clock::from_sys(when));
}

DownloadOptions testOptions() {
    DownloadOptions options;
    options.receiveTimeoutMs = 2500;
    options.transferTimeoutMs = 10000;
    options.trustedAuthorities = environment("ORBISCAPE_WEB_CA");
    return options;
}

class DownloadWeb : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_FALSE(port("HTTPS").empty()) << "run through testing/web_test_server.py";
        authority = new TrustedTestAuthority;
        composite = cloud_testing::standardComposite().gif();
        ASSERT_EQ(platform::writeWholeFile(servedFile("composite.gif").c_str(), composite.data(), composite.size()),
                  platform::WholeFileWrite::Written);
    }
    static void TearDownTestSuite() {
        delete authority;
        authority = nullptr;
    }
    static std::string served(const std::string& name) {
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(platform::readWholeFile(servedFile(name).c_str(), 1 << 20, &bytes)) << name;
        return std::string(bytes.begin(), bytes.end());
    }

    // Whether this system's client trusts the test authority now.
    static bool authorityTrusted() {
        testing_support::TempFolder folder;
        return downloadFile(https("/files/equirect.png").c_str(), folder.file("probe").c_str(), testOptions()) ==
               DOWNLOAD_OK;
    }

    static TrustedTestAuthority* authority;
    static std::string composite;
};
TrustedTestAuthority* DownloadWeb::authority = nullptr;
std::string DownloadWeb::composite;

// What the target holds before each download: the last good composite.
const std::string kOld = "GIF89a the last good composite";

TEST_F(DownloadWeb, AnswersOfTodaysServers) {
    struct Case {
        const char* name;
        std::string url;
        int result;
        const char* body = nullptr;  // the file served as the new target, on success
        bool needsTrust = false;     // reaches the good HTTPS server, whose authority must be trusted
        std::int64_t maxBytes = kMaxDownloadBytes;
        std::int32_t transferMs = 10000;
    } cases[] = {
        {"Mollweide composite over HTTP", http("/files/composite.gif"), DOWNLOAD_OK, "composite.gif"},
        {"equirectangular JPEG over HTTPS", https("/files/equirect.jpg"), DOWNLOAD_OK, "equirect.jpg", true},
        {"equirectangular PNG over HTTPS by address", https("/files/equirect.png", "127.0.0.1"), DOWNLOAD_OK,
         "equirect.png", true},
        {"equirectangular GIF", http("/files/equirect.gif"), DOWNLOAD_OK, "equirect.gif"},
        {"301 to HTTPS and another host name", http("/redirect/301/0/https/localhost/files/equirect.png"), DOWNLOAD_OK,
         "equirect.png", true},
        {"302 chain of three", http("/redirect/302/2/https/localhost/files/equirect.jpg"), DOWNLOAD_OK, "equirect.jpg",
         true},
        {"307 within HTTPS", https("/redirect/307/0/https/127.0.0.1/files/composite.gif"), DOWNLOAD_OK, "composite.gif",
         true},
        {"308, five hops", http("/redirect/308/4/http/localhost/files/equirect.png"), DOWNLOAD_OK, "equirect.png"},
        {"six hops", http("/redirect/301/5/http/127.0.0.1/files/equirect.png"), DOWNLOAD_TOO_MANY_REDIRECTS},
        {"a loop", https("/loop"), DOWNLOAD_TOO_MANY_REDIRECTS, nullptr, true},
        {"HTTPS to HTTP", https("/redirect/302/0/http/127.0.0.1/files/equirect.png"), DOWNLOAD_INSECURE_REDIRECT,
         nullptr, true},
        {"HTTP to HTTPS to HTTP", http("/redirect/301/0/https/localhost/redirect/302/0/http/localhost/files/x"),
         DOWNLOAD_INSECURE_REDIRECT, nullptr, true},
        {"untrusted certificate", https("/files/equirect.png", "localhost", "UNTRUSTED"),
         DOWNLOAD_CERTIFICATE_UNTRUSTED},
        {"expired certificate", https("/files/equirect.png", "localhost", "EXPIRED"), DOWNLOAD_CERTIFICATE_EXPIRED},
        {"certificate for another name", https("/files/equirect.png", "localhost", "WRONG_NAME"),
         DOWNLOAD_CERTIFICATE_WRONG_NAME},
        {"404", https("/status/404"), DOWNLOAD_HTTP_ERROR, nullptr, true},
        {"500", http("/status/500"), DOWNLOAD_HTTP_ERROR},
        {"captive portal page", http("/portal"), DOWNLOAD_NOT_A_CLOUD_PICTURE},
        {"picture of the wrong shape", https("/files/portrait.png"), DOWNLOAD_NOT_A_CLOUD_PICTURE, nullptr, true},
        {"body cut short without a length", http("/cut/equirect.png"), DOWNLOAD_NOT_A_CLOUD_PICTURE},
        {"body cut short of its length", https("/short/equirect.png"), DOWNLOAD_LENGTH_MISMATCH, nullptr, true},
        {"stall after the head", http("/stall"), DOWNLOAD_TIMED_OUT},
        {"no answer at all", https("/silent"), DOWNLOAD_TIMED_OUT, nullptr, true},
        {"a byte a second", http("/drip"), DOWNLOAD_TIMED_OUT, nullptr, false, kMaxDownloadBytes, 5000},
        {"declared body over the cap", https("/huge"), DOWNLOAD_TOO_LARGE, nullptr, true},
        {"endless body over the cap", http("/endless"), DOWNLOAD_TOO_LARGE, nullptr, false, 1 << 20},
        {"nothing listens", "http://127.0.0.1:9/x.png", DOWNLOAD_CONNECT_FAILED},
        {"no such name", "https://no-such-host.invalid/x.png", DOWNLOAD_LOOKUP_FAILED},
        {"another scheme", "ftp://127.0.0.1/x.png", DOWNLOAD_BAD_SCHEME},
        {"credentials in the address", "https://user:secret@127.0.0.1/x.png", DOWNLOAD_BAD_ADDRESS},
    };
    const bool trusted = authorityTrusted();
    if (!underWine()) {
        ASSERT_TRUE(trusted) << "the test authority is not trusted";
    }
    int skipped = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Through the good HTTPS server: only where the test authority can be trusted.
        if (!trusted && c.needsTrust) {
            ++skipped;
            continue;
        }
        std::printf("  %s\n", c.name);
        std::fflush(stdout);
        testing_support::TempFolder folder;
        folder.write("Clouds.net", kOld);
        StatusRecorder status;
        DownloadOptions options = testOptions();
        options.maxBytes = c.maxBytes;
        options.transferTimeoutMs = c.transferMs;
        const std::int64_t started = platform::monotonicMilliseconds();
        const int result = downloadFile(c.url.c_str(), folder.file("Clouds.net").c_str(), options);
        const std::int64_t took = platform::monotonicMilliseconds() - started;
        const bool certificateCase = c.result == DOWNLOAD_CERTIFICATE_UNTRUSTED ||
                                     c.result == DOWNLOAD_CERTIFICATE_EXPIRED ||
                                     c.result == DOWNLOAD_CERTIFICATE_WRONG_NAME;
        const bool causeUnnamed = underWine() && certificateCase && result == DOWNLOAD_SECURE_FAILED;
        EXPECT_EQ(causeUnnamed ? c.result : result, c.result);
        EXPECT_EQ(folder.read("Clouds.net"), c.result == DOWNLOAD_OK ? served(c.body) : kOld);
        EXPECT_FALSE(platform::fileExists(folder.file("Clouds.net.tmp").c_str()));
        ASSERT_FALSE(status.texts.empty());
        EXPECT_EQ(status.texts.front(), "Downloading cloud data");
        EXPECT_EQ(status.texts.back(), downloadStatusText(result));
        // Every wait is bounded by the whole transfer's limit and a receive timeout.
        EXPECT_LT(took, c.transferMs + options.receiveTimeoutMs + 5000);
    }
    if (skipped > 0)
        std::printf("%d cases through the good HTTPS server skipped: the test authority is not trusted here\n",
                    skipped);
}

// The second request asks only for a changed picture; a 304 keeps the file
// and refreshes its time, and a changed picture is fetched whole.
TEST_F(DownloadWeb, AnUnchangedPictureIsNotFetchedAgain) {
    const bool secure = authorityTrusted();
    if (!underWine()) {
        ASSERT_TRUE(secure);
    }
    for (const char* route : {"/files/", "/dated/"}) {
        SCOPED_TRACE(route);
        const std::string name = std::string("again") + (route[1] == 'f' ? "1" : "2") + ".png";
        const std::string picture = served("equirect.png");
        ASSERT_EQ(platform::writeWholeFile(servedFile(name).c_str(), picture.data(), picture.size()),
                  platform::WholeFileWrite::Written);
        testing_support::TempFolder folder;
        const std::string target = folder.file("Clouds.net");
        const std::string url = secure ? https(route + name) : http(route + name);
        bool notModified = true;
        ASSERT_EQ(downloadFile(url.c_str(), target.c_str(), testOptions(), &notModified), DOWNLOAD_OK);
        EXPECT_FALSE(notModified);
        EXPECT_TRUE(platform::fileExists((target + kValidatorsSuffix).c_str()));

        // Kept, but marked as written a day ago.
        folder.write("Clouds.net", picture);
        setWriteTime(target, platform::currentTime() - 86400);
        StatusRecorder status;
        ASSERT_EQ(downloadFile(url.c_str(), target.c_str(), testOptions(), &notModified), DOWNLOAD_OK);
        EXPECT_TRUE(notModified);
        EXPECT_EQ(status.texts.back(), "Download complete: the picture has not changed");
        EXPECT_EQ(folder.read("Clouds.net"), picture);
        EXPECT_GT(platform::lastWriteTime(target.c_str()), platform::currentTime() - 600);

        // Without the picture nothing is asked conditionally.
        platform::deleteFile(target.c_str());
        ASSERT_EQ(downloadFile(url.c_str(), target.c_str(), testOptions(), &notModified), DOWNLOAD_OK);
        EXPECT_FALSE(notModified);
        EXPECT_EQ(folder.read("Clouds.net"), picture);

        // The server's picture changes (a second later, for Last-Modified).
        const std::string changed = served("equirect.jpg");
        ASSERT_EQ(platform::writeWholeFile(servedFile(name).c_str(), changed.data(), changed.size()),
                  platform::WholeFileWrite::Written);
        setWriteTime(servedFile(name), platform::currentTime() + 5);
        ASSERT_EQ(downloadFile(url.c_str(), target.c_str(), testOptions(), &notModified), DOWNLOAD_OK);
        EXPECT_FALSE(notModified);
        EXPECT_EQ(folder.read("Clouds.net"), changed);
    }
}

}  // namespace
