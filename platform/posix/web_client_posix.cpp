/*
 * Performs one blocking HTTP or HTTPS GET through libcurl and streams the answer to a WebReceiver.
 * webGet keeps the state of the call in a Transfer on its stack, which the header, body and
 * progress callbacks share. The header callback collects fields, giveHead passes the finished head
 * on once and before any body bytes, and the body callback forwards data as it arrives. When a
 * callback ends the transfer it records why in the Transfer, and resultOf combines that with
 * libcurl's code into one result.
 */
#include "platform/web_client.h"

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// libcurl's global state is set up once, before the first transfer on any thread.
bool startCurl() {
    // call_once makes concurrent first callers wait for the same set-up. A failure is remembered
    // and not tried again.
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] { started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return started;
}

struct Transfer {
    WebReceiver* receiver = nullptr;
    WebAnswerHead head;
    bool headGiven = false;
    // stopped means the receiver refused the head or the body, stalled that nothing arrived for
    // too long. libcurl's own code tells neither.
    bool stopped = false;
    bool stalled = false;
    std::int32_t receiveTimeoutMs = 0;
    // -1 differs from any real count, so the first progress call registers as progress and starts
    // the clock.
    curl_off_t lastCount = -1;
    Clock::time_point lastProgress;
    CURL* curl = nullptr;
    char message[CURL_ERROR_SIZE] = "";
};

std::string trimmed(const char* begin, const char* end) {
    while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\n')) --end;
    return std::string(begin, end);
}

// libcurl does not end header lines with a null, so the length is checked before line[length] is
// read. Letter case does not matter in field names.
bool fieldIs(const char* line, std::size_t size, const char* name) {
    const std::size_t length = std::strlen(name);
    return size > length && line[length] == ':' && strncasecmp(line, name, length) == 0;
}

// Reached from the blank line, from the first body bytes and from the end of webGet; headGiven
// makes sure the receiver sees just one head.
bool giveHead(Transfer& t) {
    if (t.headGiven) return true;
    t.headGiven = true;
    long status = 0;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
    t.head.status = static_cast<std::int32_t>(status);
    curl_off_t length = -1;
    // libcurl reports -1 when the length is unknown, and contentLength then keeps its default.
    if (curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
        t.head.contentLength = length;
    if (!t.receiver->head(t.head)) t.stopped = true;
    return !t.stopped;
}

// One line of the head at a time; the blank line ends it. Interim answers
// (1xx) come with heads of their own, which are forgotten.
std::size_t onHeader(char* line, std::size_t, std::size_t size, void* context) {
    Transfer& t = *static_cast<Transfer*>(context);
    // A status line starts a new head, so fields from an interim answer do not leak into the final
    // one.
    if (size >= 5 && std::strncmp(line, "HTTP/", 5) == 0) {
        t.head = WebAnswerHead();
        return size;
    }
    if (size <= 2 && (size == 0 || line[0] == '\r' || line[0] == '\n')) {
        long status = 0;
        curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
        // Returning fewer bytes than were offered makes libcurl abort the transfer.
        if (status >= 200 && !giveHead(t)) return 0;
        return size;
    }
    const char* end = line + size;
    // The offsets skip the name and its colon: 8 + 1 for Location, 4 + 1 for ETag and 13 + 1 for
    // Last-Modified.
    if (fieldIs(line, size, "Location")) t.head.location = trimmed(line + 9, end);
    if (fieldIs(line, size, "ETag")) t.head.etag = trimmed(line + 5, end);
    if (fieldIs(line, size, "Last-Modified")) t.head.lastModified = trimmed(line + 14, end);
    return size;
}

std::size_t onBody(char* bytes, std::size_t, std::size_t size, void* context) {
    Transfer& t = *static_cast<Transfer*>(context);
    if (!giveHead(t)) return 0;
    if (size > 0 && !t.receiver->body(bytes, size)) {
        t.stopped = true;
        return 0;
    }
    return size;
}

// Called about once a second even while nothing arrives: a server that
// stops sending ends the transfer after the receive timeout.
int onProgress(void* context, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    Transfer& t = *static_cast<Transfer*>(context);
    const Clock::time_point now = Clock::now();
    // Any change in the received count restarts the wait, so a slow but steady answer does not
    // count as stalled. A nonzero return below aborts the transfer.
    if (received != t.lastCount) {
        t.lastCount = received;
        t.lastProgress = now;
        return 0;
    }
    if (now - t.lastProgress > std::chrono::milliseconds(t.receiveTimeoutMs)) {
        t.stalled = true;
        return 1;
    }
    return 0;
}

// libcurl checks the name itself after the chain, and then says so only in
// its message: the chain's own verdict is not yet recorded.
int certificateResult(CURL* curl, const char* message) {
    long verify = X509_V_OK;
    curl_easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &verify);
    // A certificate that is not valid yet shares the result of an expired one.
    if (verify == X509_V_ERR_CERT_HAS_EXPIRED || verify == X509_V_ERR_CERT_NOT_YET_VALID) return kWebCertificateExpired;
    if (verify == X509_V_ERR_HOSTNAME_MISMATCH || verify == X509_V_ERR_IP_ADDRESS_MISMATCH ||
        std::strstr(message, "subject name") != nullptr || std::strstr(message, "does not match") != nullptr)
        return kWebCertificateWrongName;
    return kWebCertificateUntrusted;
}

int resultOf(CURLcode code, const Transfer& t) {
    // The flags come before the code, because a stop or stall of our own reaches us as a plain
    // write or abort error.
    if (t.stopped) return kWebStopped;
    if (t.stalled) return kWebTimedOut;
    switch (code) {
        case CURLE_OK:
            return kWebOk;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return kWebBadAddress;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return kWebLookupFailed;
        case CURLE_COULDNT_CONNECT:
            return kWebConnectFailed;
        case CURLE_OPERATION_TIMEDOUT:
            return kWebTimedOut;
        case CURLE_PEER_FAILED_VERIFICATION:
            return certificateResult(t.curl, t.message);
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_USE_SSL_FAILED:
            return kWebSecureFailed;
        case CURLE_PARTIAL_FILE:
            return kWebCutShort;
        case CURLE_FAILED_INIT:
        case CURLE_OUT_OF_MEMORY:
            return kWebNoClient;
        default:
            return kWebBroken;
    }
}

}  // namespace

// kWebOk means that an answer arrived whole, whatever its status: a 404 also ends here with its
// status in the head. The call blocks, and the receiver runs on the calling thread.
int webGet(const WebRequest& request, WebReceiver& receiver) {
    if (!startCurl()) return kWebNoClient;
    CURL* curl = curl_easy_init();
    if (!curl) return kWebNoClient;
    Transfer t;
    t.receiver = &receiver;
    t.curl = curl;
    t.receiveTimeoutMs = request.receiveTimeoutMs;
    t.lastProgress = Clock::now();
    curl_slist* headers = nullptr;
    bool listed = true;
    for (const std::string& header : request.headers) {
        curl_slist* longer = curl_slist_append(headers, header.c_str());
        // A failed append leaves the old list intact, so it is kept for freeing, and the request
        // is not sent without its full set of headers.
        if (!longer) listed = false;
        if (longer) headers = longer;
    }
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are left to the receiver, which gets the target as head.location.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for timeouts, which does not work well with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.transferTimeoutMs));
    // Connecting gets the shorter of the two limits: 10000 and 60000 ms give 10000.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::min(request.receiveTimeoutMs, request.transferTimeoutMs)));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // A given authority file replaces the default one, and clearing CAPATH keeps the default
    // directory from adding more.
    if (!request.trustedAuthorities.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, request.trustedAuthorities.c_str());
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, t.message);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    // libcurl leaves onProgress uncalled unless this is turned off, and the stall check depends on
    // it.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    CURLcode code = listed ? curl_easy_perform(curl) : CURLE_OUT_OF_MEMORY;
    // An answer without a body never reached the body callback.
    if (code == CURLE_OK && !giveHead(t)) code = CURLE_WRITE_ERROR;
    // Has to run before curl_easy_cleanup, since a certificate failure is looked up in the handle.
    const int result = resultOf(code, t);
    curl_easy_cleanup(curl);
    // libcurl does not copy the header list, so it is freed after the handle is done with it.
    curl_slist_free_all(headers);
    return result;
}

}  // namespace platform
