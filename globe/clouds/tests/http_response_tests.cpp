#include "globe/clouds/http_response.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

int parse(const std::string& bytes, HttpResponseHead* head) {
    return parseHttpResponseHead(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), head);
}

struct Case {
    const char* name;
    std::string bytes;
    int result;
    std::int32_t status = 0;
    std::int64_t length = -1;
    std::size_t size = 0;  // of the head, when complete
};

const std::string kOk = "HTTP/1.0 200 OK\r\n";

std::vector<Case> cases() {
    return {
        {"length and body", kOk + "Content-Length: 14\r\n\r\nGIF89a", HTTP_HEAD_COMPLETE, 200, 14, 39},
        {"no fields", "HTTP/1.1 200 OK\r\n\r\n", HTTP_HEAD_COMPLETE, 200, -1, 19},
        {"no reason phrase", "HTTP/1.1 200\r\n\r\n", HTTP_HEAD_COMPLETE, 200, -1, 16},
        {"lower-case length", kOk + "content-length: 5\r\n\r\n", HTTP_HEAD_COMPLETE, 200, 5, 38},
        {"capitals, no blank", kOk + "CONTENT-LENGTH:5\r\n\r\n", HTTP_HEAD_COMPLETE, 200, 5, 37},
        {"blanks and tabs around the length", kOk + "Content-Length: \t 7 \t\r\n\r\n", HTTP_HEAD_COMPLETE, 200, 7, 42},
        {"length zero", kOk + "Content-Length: 0\r\n\r\n", HTTP_HEAD_COMPLETE, 200, 0, 38},
        {"eighteen digits", kOk + "Content-Length: 999999999999999999\r\n\r\n", HTTP_HEAD_COMPLETE, 200,
         999999999999999999, 55},
        {"the same length twice", kOk + "Content-Length: 3\r\nContent-length: 3\r\n\r\n", HTTP_HEAD_COMPLETE, 200, 3,
         57},
        {"other fields pass", kOk + "Server: x\r\nX-Empty:\r\nX-Text: caf\xC3\xA9\r\n\r\n", HTTP_HEAD_COMPLETE, 200, -1,
         55},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", HTTP_HEAD_COMPLETE, 204, -1, 27},
        {"not found", "HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found", HTTP_HEAD_COMPLETE, 404, 9, 45},

        {"another protocol", "SSH-2.0-OpenSSH_9.2\r\n", HTTP_HEAD_BAD_STATUS},
        {"an empty first line", "\r\n\r\n", HTTP_HEAD_BAD_STATUS},
        {"HTTP/2", "HTTP/2 200 OK\r\n\r\n", HTTP_HEAD_BAD_STATUS},
        {"lower-case protocol", "http/1.1 200 OK\r\n\r\n", HTTP_HEAD_BAD_STATUS},
        {"two-digit status", "HTTP/1.1 20 OK\r\n\r\n", HTTP_HEAD_BAD_STATUS},
        {"status below 100", "HTTP/1.1 099 Odd\r\n\r\n", HTTP_HEAD_BAD_STATUS},
        {"two blanks", "HTTP/1.1  200 OK\r\n\r\n", HTTP_HEAD_BAD_STATUS},
        {"reason without its blank", "HTTP/1.1 200OK\r\n\r\n", HTTP_HEAD_BAD_STATUS},
        {"control byte in the reason", std::string("HTTP/1.1 200 O\0K\r\n\r\n", 20), HTTP_HEAD_BAD_STATUS},
        {"bare line feeds", "HTTP/1.1 200 OK\nContent-Length: 3\n\nabc", HTTP_HEAD_BAD_STATUS},

        {"negative length", kOk + "Content-Length: -1\r\n\r\n", HTTP_HEAD_BAD_FIELDS},
        {"signed length", kOk + "Content-Length: +5\r\n\r\n", HTTP_HEAD_BAD_FIELDS},
        {"length with letters", kOk + "Content-Length: 12abc\r\n\r\n", HTTP_HEAD_BAD_FIELDS},
        {"hexadecimal length", kOk + "Content-Length: 0x10\r\n\r\n", HTTP_HEAD_BAD_FIELDS},
        {"two numbers", kOk + "Content-Length: 1 2\r\n\r\n", HTTP_HEAD_BAD_FIELDS},
        {"empty length", kOk + "Content-Length:\r\n\r\n", HTTP_HEAD_BAD_FIELDS},
        {"nineteen digits", kOk + "Content-Length: 9999999999999999999\r\n\r\n", HTTP_HEAD_BAD_FIELDS},
        {"two different lengths", kOk + "Content-Length: 3\r\nContent-Length: 4\r\n\r\n", HTTP_HEAD_BAD_FIELDS},
        {"chunked", kOk + "Transfer-Encoding: chunked\r\n\r\n", HTTP_HEAD_BAD_FIELDS},
        {"line without a colon", kOk + "Server test\r\n\r\n", HTTP_HEAD_BAD_FIELDS},
        {"blank before the colon", kOk + "Content-Length : 5\r\n\r\n", HTTP_HEAD_BAD_FIELDS},
        {"folded line", kOk + "Server: a\r\n b\r\n\r\n", HTTP_HEAD_BAD_FIELDS},
        {"bare line feed in a field", kOk + "A: b\nC: d\r\n\r\n", HTTP_HEAD_BAD_FIELDS},
        {"control byte in a value", kOk + "A: b\x01\r\n\r\n", HTTP_HEAD_BAD_FIELDS},
        {"no blank line within the limit", kOk + "X: " + std::string(kMaxHttpHeadBytes, 'a'), HTTP_HEAD_BAD_FIELDS},
        {"blank line just past the limit", kOk + "X: " + std::string(kMaxHttpHeadBytes - 23, 'a') + "\r\n\r\n",
         HTTP_HEAD_BAD_FIELDS},
        {"blank line at the limit", kOk + "X: " + std::string(kMaxHttpHeadBytes - 24, 'a') + "\r\n\r\nbody",
         HTTP_HEAD_COMPLETE, 200, -1, kMaxHttpHeadBytes},

        {"nothing yet", "", HTTP_HEAD_INCOMPLETE},
        {"part of the status line", "HTTP/1.", HTTP_HEAD_INCOMPLETE},
        {"half a line end", "HTTP/1.0 200 OK\r", HTTP_HEAD_INCOMPLETE},
        {"fields without the blank line", kOk + "Content-Length: -5\r\n", HTTP_HEAD_INCOMPLETE},
    };
}

TEST(HttpResponseHead, StatusLinesFieldsAndLengths) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        HttpResponseHead head;
        ASSERT_EQ(parse(c.bytes, &head), c.result);
        if (c.result != HTTP_HEAD_COMPLETE) continue;
        EXPECT_EQ(head.status, c.status);
        EXPECT_EQ(head.contentLength, c.length);
        EXPECT_EQ(head.size, c.size);
    }
}

// However the bytes arrive, each prefix reads as incomplete or as what the
// whole response is; a complete head is complete only once its blank line
// is there, and the body behind it changes nothing.
TEST(HttpResponseHead, EveryPrefixIsIncompleteOrTheFinalAnswer) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        HttpResponseHead whole;
        const int result = parse(c.bytes, &whole);
        // Every split of the short responses; of the long ones, a stride and
        // the bytes around the limit and the end.
        std::vector<std::size_t> splits;
        const std::size_t size = c.bytes.size();
        for (std::size_t n = 0; n<size; n += size> 1000 ? 61 : 1) splits.push_back(n);
        for (std::size_t n : {kMaxHttpHeadBytes - 3, kMaxHttpHeadBytes - 2, kMaxHttpHeadBytes - 1, kMaxHttpHeadBytes,
                              size - 4, size - 3, size - 2, size - 1})
            if (n < size) splits.push_back(n);
        for (std::size_t n : splits) {
            HttpResponseHead head;
            const int part = parse(c.bytes.substr(0, n), &head);
            if (result == HTTP_HEAD_COMPLETE && n < whole.size) {
                ASSERT_EQ(part, HTTP_HEAD_INCOMPLETE) << n;
            } else {
                ASSERT_TRUE(part == HTTP_HEAD_INCOMPLETE || part == result) << n << ": " << part;
            }
        }
    }
}

}  // namespace
