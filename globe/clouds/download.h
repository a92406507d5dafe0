#pragma once
// The HTTP/1.0 download of the cloud composite over a raw TCP socket.

// The public server of the satellite composite; a setting of the program.
inline constexpr char kDefaultCloudHost[] = "www.ssec.wisc.edu";
inline constexpr char kCloudImagePath[] = "/data/comp/latest_cmoll.gif";

enum DownloadResult : int {
    DOWNLOAD_OK = 0,
    DOWNLOAD_BAD_SCHEME = 1,  // the URL does not begin with "http://"
    DOWNLOAD_NO_PATH = 2,     // no "/" after the host name
    DOWNLOAD_LOOKUP_FAILED = 3,
    DOWNLOAD_NO_SOCKET = 4,
    DOWNLOAD_LENGTH_MISMATCH = 5,  // the body differs from "Content-Length: "
    DOWNLOAD_HTTP_ERROR = 6,       // the status line is not a 2xx success
    DOWNLOAD_CONNECT_FAILED = -1,
};

// Fetches "http://host/path" from port 80 and writes the response body to
// targetPath, replacing it. 0 on success; the caller deletes the file after
// any other result. Blocks until the server closes the connection.
int downloadFile(const char* url, const char* targetPath);
