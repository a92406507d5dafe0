#pragma once
// One HTTP or HTTPS GET through the system's own client: WinHTTP on Windows
// (the system's proxy settings and certificate store), libcurl elsewhere (its
// proxy variables and the system's CA bundle). Certificates are always
// verified. Redirects are not followed here: the answer's Location is handed
// back, so that the caller applies one redirect policy on every system.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum WebResult : int {
    kWebOk = 0,                    // an answer came (any status) and its body ended as declared
    kWebBadAddress = 1,            // the client refuses the URL
    kWebLookupFailed = 2,          // the server's name cannot be resolved
    kWebConnectFailed = 3,         // no connection to the server (or its proxy)
    kWebSecureFailed = 4,          // no TLS session could be set up
    kWebCertificateUntrusted = 5,  // the certificate chain ends at no trusted authority
    kWebCertificateExpired = 6,    // the certificate (or one above it) is out of its dates
    kWebCertificateWrongName = 7,  // the certificate is not for this host name
    kWebTimedOut = 8,              // nothing for the receive timeout, or the whole exchange too long
    kWebBroken = 9,                // the connection broke, or the answer cannot be read or ended early
    kWebStopped = 10,              // the receiver wanted no more
    kWebNoClient = 11,             // the client library cannot be started
    kWebCutShort = 12,             // the connection ended before the declared length
};

struct WebRequest {
    std::string url;  // absolute http:// or https://
    std::string userAgent;
    std::vector<std::string> headers;  // extra request headers, "Name: value", no line breaks
    std::int32_t receiveTimeoutMs = 60 * 1000;
    // The whole exchange, from the name lookup to the body's last byte.
    std::int32_t transferTimeoutMs = 2 * 60 * 1000;
    // Tests only, and only on the libcurl side: a PEM file of authorities
    // trusted instead of the system's. Never a way to skip verification.
    std::string trustedAuthorities;
};

struct WebAnswerHead {
    std::int32_t status = 0;
    std::int64_t contentLength = -1;  // -1 when not declared
    std::string location;             // the Location field as sent, empty when none
    std::string etag;
    std::string lastModified;
};

// What the caller does with the answer as it arrives.
class WebReceiver {
public:
    virtual ~WebReceiver() = default;
    // Once, before any body byte; false stops the transfer (kWebStopped).
    virtual bool head(const WebAnswerHead& head) = 0;
    // Each piece of the body in order; false stops the transfer (kWebStopped).
    virtual bool body(const void* bytes, std::size_t size) = 0;
};

int webGet(const WebRequest& request, WebReceiver& receiver);

}  // namespace platform
