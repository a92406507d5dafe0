#pragma once
// The head of an HTTP/1.x response: the status line and the header fields up
// to the blank line. A pure function over the bytes received so far, so that
// the download can call it after every receive (a head may arrive split at
// any byte) and a fuzz target can call it with anything.

#include <cstddef>
#include <cstdint>

// A head longer than this is refused: the answer is a picture, and nothing
// in its header needs that much room.
inline constexpr std::size_t kMaxHttpHeadBytes = 16384;

enum HttpHeadResult : int {
    HTTP_HEAD_COMPLETE = 0,
    HTTP_HEAD_INCOMPLETE = 1,  // no blank line yet, and nothing wrong so far: receive more
    HTTP_HEAD_BAD_STATUS = 2,  // the first line is not "HTTP/1.x nnn [reason]"
    HTTP_HEAD_BAD_FIELDS = 3,  // a header line or the length cannot be read, a transfer
                               // coding, or no blank line within kMaxHttpHeadBytes
};

struct HttpResponseHead {
    std::int32_t status = 0;          // 100 .. 999
    std::int64_t contentLength = -1;  // -1 when the response declares none
    std::size_t size = 0;             // bytes of the head, its blank line included
};

// Reads the head at the start of bytes[0, size). The result depends only on
// the bytes, never on how they were split: a prefix of a response gives
// HTTP_HEAD_INCOMPLETE or the response's own result. head is filled only
// when the result is HTTP_HEAD_COMPLETE.
int parseHttpResponseHead(const std::uint8_t* bytes, std::size_t size, HttpResponseHead* head);
