// Fuzz target: any bytes from a peer on the network are read as the head of
// an HTTP response without reading outside them; a head that is accepted
// is consistent with itself and with every way its bytes could have been
// split across receives. With libFuzzer (clang -fsanitize=fuzzer,address) it
// is a fuzzer; built without it, replay_main.cpp replays the files or folders named.

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "globe/clouds/http_response.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    HttpResponseHead head;
    const int result = parseHttpResponseHead(data, size, &head);
    if (result == HTTP_HEAD_COMPLETE) {
        if (head.size < 4 || head.size > size || head.size > kMaxHttpHeadBytes) __builtin_trap();
        if (head.status < 100 || head.status > 999 || head.contentLength < -1) __builtin_trap();
        // The head alone reads the same; one byte less is not yet a head.
        HttpResponseHead again;
        if (parseHttpResponseHead(data, head.size, &again) != HTTP_HEAD_COMPLETE || again.size != head.size ||
            again.status != head.status || again.contentLength != head.contentLength)
            __builtin_trap();
        if (parseHttpResponseHead(data, head.size - 1, &again) != HTTP_HEAD_INCOMPLETE) __builtin_trap();
    }
    // A first receive that ends early answers "more" or what the whole says.
    for (std::size_t part : {size / 2, size > 0 ? size - 1 : 0, size > 0 ? data[0] % size : 0}) {
        HttpResponseHead early;
        const int partResult = parseHttpResponseHead(data, part, &early);
        if (partResult != HTTP_HEAD_INCOMPLETE && partResult != result) __builtin_trap();
    }
    return 0;
}
