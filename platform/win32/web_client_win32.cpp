/*
 * Fetches one web address with a blocking WinHTTP GET and hands the answer to a WebReceiver, first
 * the head and then the body in pieces. webGet splits the address, opens session, connection and
 * request in that order, sends, and then reads until the body ends, the receiver declines or the
 * deadline passes. Failures become kWeb results through resultOf, which leaves those of the secure
 * channel to secureResult. Nothing is kept between calls.
 */
#include "platform/web_client.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace platform {
namespace {

// A WinHTTP handle, closed on every way out.
class InternetHandle {
public:
    explicit InternetHandle(HINTERNET handle = nullptr) : handle_(handle) {}
    ~InternetHandle() {
        if (handle_) WinHttpCloseHandle(handle_);
    }
    // A copy would close the same handle twice.
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    HINTERNET get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    HINTERNET handle_;
};

// With a length of -1 the count includes the terminating null, which the last resize drops: "abc"
// counts 4 and ends as 3 characters. Text that cannot be converted comes back empty, which webGet
// treats as a bad address when it is the URL.
std::wstring widened(const std::string& text) {
    const int count = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (count <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), count);
    wide.resize(static_cast<std::size_t>(count - 1));
    return wide;
}

std::string narrowed(const std::wstring& wide) {
    const int count = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (count <= 0) return std::string();
    std::string text(static_cast<std::size_t>(count), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), count, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(count - 1));
    return text;
}

// A header of the answer as text; empty when the answer has none.
std::string answerField(HINTERNET request, DWORD field) {
    // The first query has no buffer and is meant to fail, leaving the needed size in `bytes`. A
    // field over 65536 bytes is treated like a missing one.
    DWORD bytes = 0;
    WinHttpQueryHeaders(request, field, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &bytes,
                        WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0 || bytes > 65536) return std::string();
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    if (!WinHttpQueryHeaders(request, field, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &bytes,
                             WINHTTP_NO_HEADER_INDEX))
        return std::string();
    // After success `bytes` no longer counts the terminating null. For "1234" the first query asks
    // for 10 bytes and the second reports 8, so 4 characters remain.
    value.resize(bytes / sizeof(wchar_t));
    return narrowed(value);
}

// Why the secure channel was refused, from the flags of the failure callback.
void CALLBACK onSecureFailure(HINTERNET, DWORD_PTR context, DWORD status, LPVOID information, DWORD length) {
    // `context` is the address of secureFlags in webGet, set there as the request's context value.
    // The flags must be kept here because the error code of the failed send may say just that the
    // secure channel failed.
    if (status == WINHTTP_CALLBACK_STATUS_SECURE_FAILURE && information && length >= sizeof(DWORD) && context)
        *reinterpret_cast<DWORD*>(context) = *static_cast<DWORD*>(information);
}

// The first match wins when several things are wrong: a certificate both out of date and from an
// unknown issuer is reported as expired. Flags without a test of their own, such as revocation,
// end as kWebSecureFailed unless the error code itself is more exact.
int secureResult(DWORD error, DWORD flags) {
    if (error == ERROR_WINHTTP_SECURE_CERT_DATE_INVALID || (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID))
        return kWebCertificateExpired;
    if (error == ERROR_WINHTTP_SECURE_CERT_CN_INVALID || (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID))
        return kWebCertificateWrongName;
    if (error == ERROR_WINHTTP_SECURE_INVALID_CA || (flags & WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA))
        return kWebCertificateUntrusted;
    if (error == ERROR_WINHTTP_SECURE_INVALID_CERT || error == ERROR_WINHTTP_SECURE_CERT_REVOKED ||
        error == ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE)
        return kWebCertificateUntrusted;
    return kWebSecureFailed;
}

// `secureFlags` matters for the secure-channel errors alone, so callers that fail before anything
// is sent pass 0. Errors not listed become kWebBroken.
int resultOf(DWORD error, DWORD secureFlags) {
    switch (error) {
        case ERROR_WINHTTP_INVALID_URL:
        case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
            return kWebBadAddress;
        case ERROR_WINHTTP_NAME_NOT_RESOLVED:
            return kWebLookupFailed;
        case ERROR_WINHTTP_CANNOT_CONNECT:
            return kWebConnectFailed;
        case ERROR_WINHTTP_TIMEOUT:
            return kWebTimedOut;
        case ERROR_WINHTTP_SECURE_FAILURE:
        case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
        case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
        case ERROR_WINHTTP_SECURE_INVALID_CA:
        case ERROR_WINHTTP_SECURE_INVALID_CERT:
        case ERROR_WINHTTP_SECURE_CERT_REVOKED:
        case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
        case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
            return secureResult(error, secureFlags);
        default:
            return kWebBroken;
    }
}

// The last argument, 0, makes the session synchronous: webGet relies on each call blocking until
// it is done or its timeout ends it.
HINTERNET openSession(const std::wstring& userAgent) {
    // The system's proxy settings, automatic configuration included where
    // the system has it; older systems know only the configured proxy.
    HINTERNET session = WinHttpOpen(userAgent.c_str(), 4 /* WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY */,
                                    WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (!session)
        session = WinHttpOpen(userAgent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, 0);
    return session;
}

// Whether a step begun at `since` used up its wait of `ms`.
bool waitedOut(ULONGLONG since, int ms) {
    // The 50 ms of slack catch waits that end slightly early: with a wait of 30000, a step that
    // took 29950 already counts.
    return GetTickCount64() - since + 50 >= static_cast<ULONGLONG>(ms);
}

// Milliseconds left before the deadline, at least 1.
int timeLeft(ULONGLONG deadline) {
    const ULONGLONG now = GetTickCount64();
    // Not 0 once the deadline has passed, because WinHttpSetTimeouts takes 0 as waiting without
    // end. The upper bound keeps the value within an int.
    return now >= deadline ? 1 : static_cast<int>(std::min<ULONGLONG>(deadline - now, 0x7FFFFFFF));
}

}  // namespace

int webGet(const WebRequest& request, WebReceiver& receiver) {
    // Taken before any work, so opening the session, connecting and waiting for the head use up
    // the transfer's time too.
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(request.transferTimeoutMs);
    const std::wstring url = widened(request.url);
    URL_COMPONENTS parts;
    ZeroMemory(&parts, sizeof parts);
    parts.dwStructSize = sizeof parts;
    // A length of -1 with a null pointer asks WinHttpCrackUrl for a pointer into `url` instead of
    // a copy. The parts are therefore not null-terminated, must be taken with their lengths, and
    // need `url` to stay alive.
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    if (url.empty() || !WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) return kWebBadAddress;
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return kWebBadAddress;
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    // The extra part starts at the question mark: "/a" and "?b=1" are sent as "/a?b=1".
    if (parts.lpszExtraInfo) path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) path = L"/";

    // The three handles are declared from the outside in, so on return they close in reverse:
    // request, connection, session.
    InternetHandle session(openSession(widened(request.userAgent)));
    if (!session) return kWebNoClient;
    // No single step may wait longer than the whole transfer is allowed: 30000 for receiving and
    // 10000 for the transfer give 10000.
    const int wait = std::min(request.receiveTimeoutMs, request.transferTimeoutMs);
    WinHttpSetTimeouts(session.get(), wait, wait, wait, wait);
    InternetHandle connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
    if (!connection) return resultOf(GetLastError(), 0);
    InternetHandle handle(WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                             WINHTTP_DEFAULT_ACCEPT_TYPES,
                                             parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
    if (!handle) return resultOf(GetLastError(), 0);
    // The caller applies its own redirect policy to the Location handed back.
    DWORD option = WINHTTP_DISABLE_REDIRECTS;
    WinHttpSetOption(handle.get(), WINHTTP_OPTION_DISABLE_FEATURE, &option, sizeof option);
    option = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(handle.get(), WINHTTP_OPTION_REDIRECT_POLICY, &option, sizeof option);
    DWORD secureFlags = 0;
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&secureFlags);
    WinHttpSetOption(handle.get(), WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
    WinHttpSetStatusCallback(handle.get(), onSecureFailure, WINHTTP_CALLBACK_FLAG_SECURE_FAILURE, 0);
    for (const std::string& header : request.headers) {
        const std::wstring line = widened(header);
        // Add and replace together put in a header that is not there yet and overwrite one that
        // is, so of two lines with the same name the later one counts.
        if (!WinHttpAddRequestHeaders(handle.get(), line.c_str(), static_cast<DWORD>(-1),
                                      WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
            return kWebBadAddress;
    }
    // Wine's client ends a wait that ran out in several ways (an error other
    // than a timeout, a head taken as complete, a body taken as ended): any
    // step that used up its whole wait counts as a timeout.
    const ULONGLONG sent = GetTickCount64();
    const BOOL answered =
        WinHttpSendRequest(handle.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) &&
        WinHttpReceiveResponse(handle.get(), nullptr);
    // Read at once, before another call can change the thread's last error.
    const DWORD sendError = answered ? ERROR_SUCCESS : GetLastError();
    // Tested before `answered`, so a head that arrived only after the full wait is turned down as
    // well. Sending and receiving the head share this one wait.
    if (waitedOut(sent, wait)) return kWebTimedOut;
    if (!answered) return resultOf(sendError, secureFlags);

    WebAnswerHead head;
    DWORD status = 0, size = sizeof status;
    if (!WinHttpQueryHeaders(handle.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        return kWebBroken;
    head.status = static_cast<std::int32_t>(status);
    const std::string length = answerField(handle.get(), WINHTTP_QUERY_CONTENT_LENGTH);
    if (!length.empty()) {
        char* end = nullptr;
        const long long value = std::strtoll(length.c_str(), &end, 10);
        // The whole field must be a number: "12x" leaves `end` at the x and is refused, as is a
        // negative length. Without the field, head.contentLength keeps its initial value.
        if (*end != '\0' || value < 0) return kWebBroken;
        head.contentLength = value;
    }
    head.location = answerField(handle.get(), WINHTTP_QUERY_LOCATION);
    head.etag = answerField(handle.get(), WINHTTP_QUERY_ETAG);
    head.lastModified = answerField(handle.get(), WINHTTP_QUERY_LAST_MODIFIED);
    // Redirects and error statuses get here like any other answer; the receiver decides from the
    // head whether it wants the body.
    if (!receiver.head(head)) return kWebStopped;

    char buffer[16384];
    std::int64_t received = 0;
    for (;;) {
        if (GetTickCount64() >= deadline) return kWebTimedOut;
        // No single wait may reach past the whole transfer's deadline.
        const int left = std::min(wait, timeLeft(deadline));
        // Set anew in each round because the time left shrinks: with a wait of 30000 and 5000
        // left, this read may take 5000.
        WinHttpSetTimeouts(handle.get(), left, left, left, left);
        // Asked for what is there, so that a server dripping bytes cannot hold one
        // read (and with it the check of the deadline) for longer than a wait.
        const ULONGLONG asked = GetTickCount64();
        DWORD available = 0, read = 0;
        const BOOL ok =
            WinHttpQueryDataAvailable(handle.get(), &available) &&
            (available == 0 || WinHttpReadData(handle.get(), buffer, std::min<DWORD>(available, sizeof buffer), &read));
        const bool bodyMissing = head.contentLength >= 0 && received < head.contentLength;
        if (!ok || read == 0) {
            const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
            // Comes before the ordinary end is accepted, since a wait that ran out can look like a
            // finished body.
            if (error == ERROR_WINHTTP_TIMEOUT || waitedOut(asked, left)) return kWebTimedOut;
            // A connection lost while announced bytes are still due is a shortened body; other
            // errors go through resultOf.
            if (!ok)
                return bodyMissing && error == ERROR_WINHTTP_CONNECTION_ERROR ? kWebCutShort
                                                                              : resultOf(error, secureFlags);
            break;
        }
        received += read;
        if (!receiver.body(buffer, read)) return kWebStopped;
    }
    // The body can also end without an error and still be short: 600 bytes of an announced 1000
    // give kWebCutShort. With a negative contentLength there is nothing to compare, and the end is
    // taken as it comes.
    if (head.contentLength >= 0 && received < head.contentLength) return kWebCutShort;
    return kWebOk;
}

}  // namespace platform
