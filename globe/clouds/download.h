#pragma once
// The download of the cloud picture through the system's own web client
// (HTTP and HTTPS, redirects, conditional requests), stored only when it is
// a cloud picture the program can use.

#include <cstdint>
#include <string>

// The public server of the satellite composite; a setting of the program.
inline constexpr char kDefaultCloudHost[] = "www.ssec.wisc.edu";
inline constexpr char kCloudImagePath[] = "/data/comp/latest_cmoll.gif";
// The picture the program fetches unless the user names another: the
// composite on its public server (which sends it on to HTTPS).
inline constexpr char kDefaultCloudUrl[] = "http://www.ssec.wisc.edu/data/comp/latest_cmoll.gif";

// No cloud picture comes near this; it keeps a server from filling the disk.
inline constexpr std::int64_t kMaxDownloadBytes = std::int64_t{128} << 20;
// Redirects followed before the download gives up.
inline constexpr int kMaxRedirects = 5;
// Beside the picture: the validators of the answer it came in, for the next
// request to ask "only if changed".
inline constexpr char kValidatorsSuffix[] = ".http";

enum DownloadResult : int {
    DOWNLOAD_OK = 0,               // a new picture stored, or the stored one is still current (304)
    DOWNLOAD_BAD_SCHEME = 1,       // the URL is not http:// or https://
    DOWNLOAD_BAD_ADDRESS = 2,      // no usable host and port, credentials, spaces or controls in it
    DOWNLOAD_LOOKUP_FAILED = 3,    // the server's name (or the proxy's) was not found
    DOWNLOAD_NO_CLIENT = 4,        // the system's web client cannot be started
    DOWNLOAD_LENGTH_MISMATCH = 5,  // the body ended before its declared length
    DOWNLOAD_HTTP_ERROR = 6,       // a status other than 2xx, 304 or a followed redirect
    DOWNLOAD_BAD_RESPONSE = 7,     // the connection broke, or the answer cannot be read
    DOWNLOAD_TIMED_OUT = 8,        // no byte for the receive timeout, or the whole transfer too long
    DOWNLOAD_EMPTY_BODY = 9,       // a success without a body
    DOWNLOAD_FILE_FAILED = 10,     // the temporary file could not be written or put in the target's place
    DOWNLOAD_TOO_LARGE = 11,       // a body (declared or received) beyond maxBytes
    DOWNLOAD_SECURE_FAILED = 12,   // no TLS session with the server
    DOWNLOAD_CERTIFICATE_UNTRUSTED = 13,
    DOWNLOAD_CERTIFICATE_EXPIRED = 14,
    DOWNLOAD_CERTIFICATE_WRONG_NAME = 15,
    DOWNLOAD_TOO_MANY_REDIRECTS = 16,   // more than kMaxRedirects, a loop among them
    DOWNLOAD_INSECURE_REDIRECT = 17,    // from https:// to http://
    DOWNLOAD_BAD_REDIRECT = 18,         // a redirect without a usable http(s) Location
    DOWNLOAD_NOT_A_CLOUD_PICTURE = 19,  // the body is no cloud picture of a kind and size the program takes
    DOWNLOAD_CONNECT_FAILED = -1,
};

struct DownloadOptions {
    // No byte from the server for this long ends the download.
    std::int32_t receiveTimeoutMs = 60 * 1000;
    // However the bytes trickle in, the whole exchange ends after this long.
    std::int32_t transferTimeoutMs = 2 * 60 * 1000;
    std::int64_t maxBytes = kMaxDownloadBytes;
    // Tests only: authorities trusted instead of the system's (a PEM file;
    // the libcurl side reads it, WinHTTP trusts the system's store).
    std::string trustedAuthorities;
    // Whether a received body may replace the target; by default, whether
    // it reads as a cloud picture (cloud_picture.h).
    bool (*acceptBody)(const char* path) = nullptr;
};

// Fetches url (http:// or https://, following up to kMaxRedirects redirects,
// never from https:// to http://) and stores the body as targetPath. When
// the target and its validators exist the request asks only for a changed
// picture; a 304 then refreshes the target's time and sets *notModified.
// The body goes to targetPath + ".tmp" first, which replaces the target only
// when whole and accepted: after any other result the target is as it was
// and no temporary file is left. The status line says what failed.
int downloadFile(const char* url, const char* targetPath, const DownloadOptions& options = DownloadOptions(),
                 bool* notModified = nullptr);

// What the download says it is: "Orbiscape/<version>".
std::string cloudUserAgent();

// The status line's words for a result ("Download failed: ...").
std::string downloadStatusText(int result);
