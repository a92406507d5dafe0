/*
 * Converts UTF-8 names to single-byte Windows-1252 and strips text of what would break a table
 * field. The conversion decodes one character at a time and gives up at the first it cannot
 * represent; the cleaning works byte by byte.
 */
#include "tools/city_tables/text_encoding.h"

namespace {

// Unicode of the Windows-1252 bytes 0x80..0x9F (0 where the byte is unused).
const unsigned kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                            0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

bool toWindows1252(const std::string& utf8, std::string& out) {
    // After a failure out holds the characters converted so far, so use it only when the result is
    // true.
    out.clear();
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        unsigned code;
        int extra;
        if (c < 0x80)
            code = c, extra = 0;
        else if ((c & 0xE0) == 0xC0)
            code = c & 0x1F, extra = 1;
        else if ((c & 0xF0) == 0xE0)
            code = c & 0x0F, extra = 2;
        else if ((c & 0xF8) == 0xF0)
            code = c & 0x07, extra = 3;
        else
            return false;
        if (i + static_cast<std::size_t>(extra) >= utf8.size() && extra > 0) return false;
        for (int k = 1; k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            // Each following byte adds six bits: E2 82 AC gives 0x2, 0x82, then 0x20AC, which the
            // table maps to 0x80.
            code = (code << 6) | (next & 0x3F);
        }
        i += 1 + extra;
        // These codes equal their Windows-1252 byte; the rest need the table.
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
            out += static_cast<char>(code);
            continue;
        }
        bool found = false;
        for (int k = 0; k < 32 && !found; ++k)
            if (kHigh[k] == code) out += static_cast<char>(0x80 + k), found = true;
        if (!found) return false;
    }
    return true;
}

std::string cleanTableText(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up would otherwise compare below 0x20 and be
        // dropped.
        unsigned char u = static_cast<unsigned char>(c);
        if (c == ';')
            out += ',';
        else if (u >= 0x20 && u != 0x7F)
            out += c;
    }
    std::size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    out = out.substr(first, out.find_last_not_of(' ') - first + 1);
    return out.size() > 100 ? out.substr(0, 100) : out;
}
