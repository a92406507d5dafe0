/*
 * Builds the header in a local buffer and places it at the file's start.
 */
#include "globe/engine/bmp_header.h"

int writeBmpHeader(BufferedFile& file, std::int32_t width, std::int32_t height) {
    std::uint8_t header[kBmpHeaderSize];
    fillBmpHeader(header, width, height);
    return file.writeAt(0, header, kBmpHeaderSize) == 0 ? 0 : kBmpHeaderWriteFailed;
}
