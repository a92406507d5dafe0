#pragma once
// The HTTP/1.0 download of the cloud composite over a raw TCP socket.

#include <cstdint>

// The public server of the satellite composite; a setting of the program.
inline constexpr char kDefaultCloudHost[] = "www.ssec.wisc.edu";
inline constexpr char kCloudImagePath[] = "/data/comp/latest_cmoll.gif";

// No composite comes near this; it keeps a server from filling the disk.
inline constexpr std::int64_t kMaxDownloadBytes = std::int64_t{128} << 20;

enum DownloadResult : int {
    DOWNLOAD_OK = 0,
    DOWNLOAD_BAD_SCHEME = 1,     // the URL does not begin with "http://"
    DOWNLOAD_NO_PATH = 2,        // no "/" after the host name
    DOWNLOAD_LOOKUP_FAILED = 3,  // the lookup failed, or the host is no name with an optional port 1..65535
    DOWNLOAD_NO_SOCKET = 4,
    DOWNLOAD_LENGTH_MISMATCH = 5,  // the body is shorter or longer than its declared length
    DOWNLOAD_HTTP_ERROR = 6,       // no valid status line, or a status other than 2xx
    DOWNLOAD_BAD_RESPONSE = 7,     // the connection closed or broke before the header ended; a header
                                   // line or length that cannot be read; a transfer coding; a body
                                   // without a declared length cut off by a connection error
    DOWNLOAD_TIMED_OUT = 8,        // no byte for the receive timeout, or the whole transfer too long
    DOWNLOAD_EMPTY_BODY = 9,       // a success without a body (204, a length of 0, nothing sent)
    DOWNLOAD_FILE_FAILED = 10,     // the temporary file could not be written or put in the target's place
    DOWNLOAD_TOO_LARGE = 11,       // a body (declared or received) beyond kMaxDownloadBytes
    DOWNLOAD_CONNECT_FAILED = -1,
};

// Both limits are 1 or more.
struct DownloadLimits {
    // No byte from the server for this long ends the download.
    std::int32_t receiveTimeoutMs = 60 * 1000;
    // However the bytes trickle in, the whole exchange ends after this long.
    std::int32_t transferTimeoutMs = 10 * 60 * 1000;
};

// Fetches "http://host[:port]/path" (port 80 unless given) and stores the
// response body as targetPath. The body goes to targetPath + ".tmp" first,
// which replaces the target only on success: after any other result the
// target is as it was and no temporary file is left.
int downloadFile(const char* url, const char* targetPath, const DownloadLimits& limits = DownloadLimits());
