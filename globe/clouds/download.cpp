/*
 * Fetches a picture over HTTP or HTTPS and swaps it in for the stored one only after the whole
 * body has been received, flushed and accepted. The address is parsed first, then a loop sends one
 * request per redirect hop, with a fresh receiver each time and one temporary file for them all.
 * The receiver judges the head, counts and writes the body, and records why it stopped a transfer.
 * The server's validators are kept beside the picture and sent with the next request, so that an
 * unchanged picture costs only a 304 and a new file time.
 */
#include "globe/clouds/download.h"

#include <cstdint>
#include <string>
#include <vector>

#include "base/ensure.h"
#include "globe/clouds/cloud_picture.h"
#include "globe/clouds/status_line.h"
#include "globe/clouds/web_address.h"
#include "platform/file.h"
#include "platform/web_client.h"

#ifndef ORBISCAPE_VERSION
// Used when the build defines no version. It must be a string literal, because cloudUserAgent
// joins it to its neighbour at compile time.
#define ORBISCAPE_VERSION "1.0.0"
#endif

namespace {

// Validators longer than this are not kept: no server needs them.
constexpr std::size_t kMaxValidatorLength = 256;

// The default test for a received body: the same reader that the cloud code uses for pictures must
// be able to read it.
bool isCloudPicture(const char* path) {
    CloudPicture picture;
    return readCloudPictureFile(path, &picture) == TRANSFORM_OK;
}

// A validator goes back to the server in a header: visible ASCII and blanks only.
bool usableValidator(const std::string& value) {
    // Empty means that the server sent none. The range below runs from 0x20 to 0x7E, so a CR or LF
    // can neither start another header in the request nor another line in the stored file.
    if (value.empty() || value.size() > kMaxValidatorLength) return false;
    for (char c : value)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
    return true;
}

// An empty string stands for a validator that is absent or was refused.
struct Validators {
    std::string etag, lastModified;
};

// "ETag: ..." and "Last-Modified: ..." lines beside the picture.
Validators readValidators(const std::string& path) {
    Validators v;
    std::vector<std::uint8_t> bytes;
    // Without a readable file both stay empty and the request becomes unconditional.
    if (!platform::readWholeFile(path.c_str(), 4096, &bytes)) return v;
    const std::string text(bytes.begin(), bytes.end());
    std::size_t at = 0;
    // The last line may lack its newline: end is then the text's length, and at = end + 1 ends the
    // loop.
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        // 6 and 15 are the lengths of the two prefixes. The value is kept as the server wrote it,
        // quotes included, and a repeated line replaces the earlier one.
        if (line.compare(0, 6, "ETag: ") == 0) v.etag = line.substr(6);
        if (line.compare(0, 15, "Last-Modified: ") == 0) v.lastModified = line.substr(15);
        at = end + 1;
    }
    // Checked again although storeValidators checked them, as the file may have changed on the
    // disk since.
    if (!usableValidator(v.etag)) v.etag.clear();
    if (!usableValidator(v.lastModified)) v.lastModified.clear();
    return v;
}

void storeValidators(const std::string& path, const Validators& v) {
    std::string text;
    if (usableValidator(v.etag)) text += "ETag: " + v.etag + "\n";
    if (usableValidator(v.lastModified)) text += "Last-Modified: " + v.lastModified + "\n";
    // An old file must not stay behind: its validators would belong to the previous picture and
    // could draw a 304 for the wrong one.
    if (text.empty()) {
        platform::deleteFile(path.c_str());
        return;
    }
    platform::writeWholeFile(path.c_str(), text.data(), text.size());
}

// Codes without a case of their own, kWebBroken among them, become DOWNLOAD_BAD_RESPONSE. fetch
// deals with kWebStopped and with a broken transfer of known length before it calls this.
int resultOfTransfer(int web) {
    switch (web) {
        case platform::kWebOk:
            return DOWNLOAD_OK;
        case platform::kWebBadAddress:
            return DOWNLOAD_BAD_ADDRESS;
        case platform::kWebLookupFailed:
            return DOWNLOAD_LOOKUP_FAILED;
        case platform::kWebConnectFailed:
            return DOWNLOAD_CONNECT_FAILED;
        case platform::kWebSecureFailed:
            return DOWNLOAD_SECURE_FAILED;
        case platform::kWebCertificateUntrusted:
            return DOWNLOAD_CERTIFICATE_UNTRUSTED;
        case platform::kWebCertificateExpired:
            return DOWNLOAD_CERTIFICATE_EXPIRED;
        case platform::kWebCertificateWrongName:
            return DOWNLOAD_CERTIFICATE_WRONG_NAME;
        case platform::kWebTimedOut:
            return DOWNLOAD_TIMED_OUT;
        case platform::kWebNoClient:
            return DOWNLOAD_NO_CLIENT;
        case platform::kWebCutShort:
            return DOWNLOAD_LENGTH_MISMATCH;
        default:
            return DOWNLOAD_BAD_RESPONSE;
    }
}

// The body's file beside the target: it takes the target's place only when
// the whole body is there, on the disk and accepted as a picture (which is
// read back from it by name), and is removed on every other way out.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& targetPath) : target_(targetPath), path_(target_ + ".tmp") {}
    ~TemporaryFile() { discard(); }
    // Two owners of one path would each delete the file, so copying is ruled out.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Starts from an empty file, dropping whatever this object had created before.
    bool create() {
        discard();
        file_ = platform::File(path_.c_str(), platform::OpenMode::CreateTruncate);
        created_ = static_cast<bool>(file_);
        return created_;
    }
    // A short write counts as a failure.
    bool write(const void* bytes, std::size_t count) {
        return platform::writeFile(file_.get(), bytes, static_cast<std::int32_t>(count)) ==
               static_cast<std::int32_t>(count);
    }
    const std::string& path() const { return path_; }
    // Closed with its bytes on the disk, for the check and the replacement.
    bool close() {
        const bool flushed = platform::flushFile(file_.get());
        file_.close();
        return flushed;
    }
    // On success the temporary name is no longer this object's, and clearing created_ keeps the
    // destructor from deleting by it. After a failure created_ stays set and the file is removed.
    bool replaceTarget() {
        file_.close();
        if (!platform::replaceFile(path_.c_str(), target_.c_str())) return false;
        created_ = false;
        return true;
    }
    // Closed before it is deleted, since Windows may refuse to delete an open file. created_
    // spares a file of that name which this object did not create.
    void discard() {
        file_.close();
        if (created_) platform::deleteFile(path_.c_str());
        created_ = false;
    }

private:
    // Must be declared before path_, which the constructor builds from it: members are initialised
    // in order of declaration.
    std::string target_;
    std::string path_;
    platform::File file_;
    bool created_ = false;
};

// One answer: a body to keep, a redirect to follow, "not modified", or a refusal.
class AnswerReceiver : public platform::WebReceiver {
public:
    AnswerReceiver(TemporaryFile& body, std::int64_t maxBytes) : body_(body), maxBytes_(maxBytes) {}

    // Returning false ends the transfer before the body. The temporary file is created only for a
    // 2xx answer of acceptable length, so redirects and errors never touch the disk.
    bool head(const platform::WebAnswerHead& head) override {
        head_ = head;
        const int s = head.status;
        // Stopped without a refusal: fetch reads the status from answer() and decides what
        // follows. These codes must match isRedirect plus 304; one missing there would end in
        // fetch as an empty body.
        if (s == 301 || s == 302 || s == 303 || s == 307 || s == 308 || s == 304) return false;
        if (s < 200 || s > 299) return fail(DOWNLOAD_HTTP_ERROR);
        // Only a declared length can be judged here; body() holds the limit for the bytes that
        // really arrive.
        if (head.contentLength > maxBytes_) return fail(DOWNLOAD_TOO_LARGE);
        if (!body_.create()) return fail(DOWNLOAD_FILE_FAILED);
        return true;
    }
    bool body(const void* bytes, std::size_t size) override {
        // Counted before writing, so the block that crosses the limit is never stored.
        received_ += static_cast<std::int64_t>(size);
        if (received_ > maxBytes_) return fail(DOWNLOAD_TOO_LARGE);
        if (!body_.write(bytes, size)) return fail(DOWNLOAD_FILE_FAILED);
        // Without a declared length there is no percentage, and no division by zero. With 500 of
        // 2000 bytes received, 500 * 100 / 2000 reports 25.
        if (head_.contentLength > 0)
            reportStatus(nullptr, static_cast<std::int32_t>(received_ * 100 / head_.contentLength));
        return true;
    }

    const platform::WebAnswerHead& answer() const { return head_; }
    int refusal() const { return refusal_; }
    std::int64_t received() const { return received_; }

private:
    bool fail(int result) {
        refusal_ = result;
        return false;
    }
    TemporaryFile& body_;
    std::int64_t maxBytes_;
    platform::WebAnswerHead head_;
    // DOWNLOAD_OK means that nothing was refused, also when head() stopped a redirect or a 304.
    int refusal_ = DOWNLOAD_OK;
    std::int64_t received_ = 0;
};

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Returns a DownloadResult and sets notModified only for an accepted 304. Every early return
// leaves the target's contents alone, and the destructor of body removes the temporary file.
int fetch(const WebAddress& start, const std::string& target, const DownloadOptions& options, bool* notModified) {
    const std::string validatorsPath = target + kValidatorsSuffix;
    // Only a picture that is there can be "not modified".
    Validators sent;
    if (platform::fileExists(target.c_str())) sent = readValidators(validatorsPath);
    platform::WebRequest request;
    request.userAgent = cloudUserAgent();
    request.receiveTimeoutMs = options.receiveTimeoutMs;
    request.transferTimeoutMs = options.transferTimeoutMs;
    request.trustedAuthorities = options.trustedAuthorities;
    // Both conditions are sent when both are known. They stay in the request over all redirects,
    // so the final server gets them too.
    if (!sent.etag.empty()) request.headers.push_back("If-None-Match: " + sent.etag);
    if (!sent.lastModified.empty()) request.headers.push_back("If-Modified-Since: " + sent.lastModified);

    TemporaryFile body(target);
    // The address of the current hop, against which a relative Location is resolved.
    WebAddress address = start;
    // redirects counts those already followed: with kMaxRedirects 5 the loop sends at most six
    // requests, and a redirect in the sixth answer ends it. This also breaks loops.
    for (int redirects = 0;; ++redirects) {
        request.url = address.text();
        AnswerReceiver receiver(body, options.maxBytes);
        const int web = platform::webGet(request, receiver);
        const platform::WebAnswerHead& answer = receiver.answer();
        // A stop with a refusal has its exact reason. One without goes on to the status checks
        // below.
        if (web == platform::kWebStopped && receiver.refusal() != DOWNLOAD_OK) return receiver.refusal();
        if (web != platform::kWebOk && web != platform::kWebStopped) {
            // A body broken off before its declared length was cut short, however the connection ended.
            const bool declaredMore =
                answer.status >= 200 && answer.status <= 299 && answer.contentLength > receiver.received();
            // With 1000 bytes declared and 400 received, a broken connection is reported as a
            // length mismatch; with no declared length it remains a bad response.
            if (web == platform::kWebBroken && declaredMore) return DOWNLOAD_LENGTH_MISMATCH;
            return resultOfTransfer(web);
        }
        // The request's only extra headers are the validators, so an empty list means that no
        // condition was sent.
        if (answer.status == 304) {
            // A 304 to a question not asked says nothing about the picture here.
            if (request.headers.empty()) return DOWNLOAD_HTTP_ERROR;
            // The new write time makes the picture count as fresh. Otherwise fileAgeMinutes would
            // still find it stale, and the next automatic run would ask the server again.
            if (!platform::touchFile(target.c_str())) return DOWNLOAD_FILE_FAILED;
            *notModified = true;
            return DOWNLOAD_OK;
        }
        if (isRedirect(answer.status)) {
            WebAddress next;
            if (answer.location.empty() || resolveWebReference(address, answer.location, &next) != WEB_ADDRESS_OK)
                return DOWNLOAD_BAD_REDIRECT;
            // Compared with the hop just left, so a chain that has reached HTTPS stays there;
            // going from HTTP to HTTPS is allowed.
            if (address.secure && !next.secure) return DOWNLOAD_INSECURE_REDIRECT;
            if (redirects == kMaxRedirects) return DOWNLOAD_TOO_MANY_REDIRECTS;
            address = next;
            continue;
        }
        if (receiver.received() == 0) return DOWNLOAD_EMPTY_BODY;
        // The order matters from here on: the bytes must be on the disk and the file closed before
        // it is read back by name, and accepted before it replaces the target.
        if (!body.close()) return DOWNLOAD_FILE_FAILED;
        const auto accept = options.acceptBody ? options.acceptBody : isCloudPicture;
        if (!accept(body.path().c_str())) return DOWNLOAD_NOT_A_CLOUD_PICTURE;
        if (!body.replaceTarget()) return DOWNLOAD_FILE_FAILED;
        // Only now does the new picture stand in the target's place, so the validators describe
        // what is really there. An answer with none removes the old ones.
        storeValidators(validatorsPath, {answer.etag, answer.lastModified});
        return DOWNLOAD_OK;
    }
}

}  // namespace

std::string cloudUserAgent() {
    return "Orbiscape/" ORBISCAPE_VERSION;
}

// Each failure case sets why; success and unknown codes return directly, so why is never null at
// the end.
std::string downloadStatusText(int result) {
    const char* why = nullptr;
    switch (result) {
        case DOWNLOAD_OK:
            return "Download complete";
        case DOWNLOAD_BAD_SCHEME:
            why = "only http:// and https:// addresses can be used";
            break;
        case DOWNLOAD_BAD_ADDRESS:
            why = "the address is not a usable web address";
            break;
        case DOWNLOAD_LOOKUP_FAILED:
            why = "the server's name was not found";
            break;
        case DOWNLOAD_NO_CLIENT:
            why = "the system's web client cannot be started";
            break;
        case DOWNLOAD_LENGTH_MISMATCH:
            why = "the answer was cut short";
            break;
        case DOWNLOAD_HTTP_ERROR:
            why = "the server refused (HTTP status)";
            break;
        case DOWNLOAD_BAD_RESPONSE:
            why = "the connection broke or the answer cannot be read";
            break;
        case DOWNLOAD_TIMED_OUT:
            why = "the server did not answer in time";
            break;
        case DOWNLOAD_EMPTY_BODY:
            why = "the answer was empty";
            break;
        case DOWNLOAD_FILE_FAILED:
            why = "the picture cannot be stored";
            break;
        case DOWNLOAD_TOO_LARGE:
            why = "the picture is too big";
            break;
        case DOWNLOAD_SECURE_FAILED:
            why = "no secure connection to the server";
            break;
        case DOWNLOAD_CERTIFICATE_UNTRUSTED:
            why = "the server's certificate is not trusted";
            break;
        case DOWNLOAD_CERTIFICATE_EXPIRED:
            why = "the server's certificate has expired";
            break;
        case DOWNLOAD_CERTIFICATE_WRONG_NAME:
            why = "the server's certificate is for another name";
            break;
        case DOWNLOAD_TOO_MANY_REDIRECTS:
            why = "too many redirects";
            break;
        case DOWNLOAD_INSECURE_REDIRECT:
            why = "a redirect from HTTPS to plain HTTP was refused";
            break;
        case DOWNLOAD_BAD_REDIRECT:
            why = "a redirect to an unusable address";
            break;
        case DOWNLOAD_NOT_A_CLOUD_PICTURE:
            why = "the answer is not a cloud picture";
            break;
        case DOWNLOAD_CONNECT_FAILED:
            why = "no connection to the server";
            break;
        default:
            return "Download failed";
    }
    return std::string("Download failed: ") + why;
}

int downloadFile(const char* url, const char* targetPath, const DownloadOptions& options, bool* notModified) {
    // A zero or negative limit is a caller's mistake, not a way to say "no limit".
    ENSURE(options.receiveTimeoutMs > 0 && options.transferTimeoutMs > 0 && options.maxBytes > 0);
    reportStatus("Downloading cloud data", 0);
    WebAddress address;
    bool unchanged = false;
    const int parsed = parseWebAddress(url, &address);
    // An address that does not parse is refused here, before any request is made or file touched.
    const int result = parsed == WEB_ADDRESS_NOT_WEB ? DOWNLOAD_BAD_SCHEME
                       : parsed != WEB_ADDRESS_OK    ? DOWNLOAD_BAD_ADDRESS
                                                     : fetch(address, targetPath, options, &unchanged);
    // Written after failures too, so the caller's flag never keeps an old value. The pointer may
    // be null.
    if (notModified) *notModified = result == DOWNLOAD_OK && unchanged;
    reportStatus(unchanged ? "Download complete: the picture has not changed" : downloadStatusText(result).c_str(), 0);
    return result;
}
