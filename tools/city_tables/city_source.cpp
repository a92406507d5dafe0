/*
 * Turns the JSON text of the city list into SourceCity records in one forward pass, without
 * building a tree. The reader holds a reference to the text and one position that moves forward;
 * parseCitySource drives it through the array, its objects and their keys, stores the values of
 * known keys and steps over the others. A failed read ends the parse, and the position reached
 * goes into most of the messages.
 */
#include "tools/city_tables/city_source.h"

#include <cstdlib>

namespace {

// A small recursive-descent reader: strings, numbers, literals, and nested
// values skipped generically, every position checked against the end.
class JsonReader {
public:
    explicit JsonReader(const std::string& text) : text_(text) {}

    void skipSpace() {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t'))
            ++at_;
    }
    // Skips white space first, so callers need not handle it between tokens. On a mismatch just
    // that white space is gone, and the caller can try another character.
    bool consume(char c) {
        skipSpace();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool peek(char c) {
        skipSpace();
        return at_ < text_.size() && text_[at_] == c;
    }
    std::size_t position() const { return at_; }

    // Bytes outside escapes are copied as they stand, so UTF-8 text passes through unchanged.
    // Returns false when the text ends before the closing quote, with out holding what was read so
    // far.
    bool readString(std::string& out) {
        out.clear();
        if (!consume('"')) return false;
        while (at_ < text_.size()) {
            char c = text_[at_++];
            if (c == '"') return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) return false;
            char e = text_[at_++];
            switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    unsigned code = 0;
                    if (!readHex4(code)) return false;
                    if (code >= 0xD800 && code < 0xDC00 && at_ + 1 < text_.size() && text_[at_] == '\\' &&
                        text_[at_ + 1] == 'u') {
                        at_ += 2;
                        unsigned low = 0;
                        if (!readHex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    }
                    appendUtf8(out, code);
                    break;
                }
                default:
                    out += e;
                    break;  // \" \\ \/
            }
        }
        return false;
    }

    // strtod needs terminated text, which c_str() gives, so it stops at the end of the input at
    // the latest. An end equal to the start means no number was found, and the position then stays
    // put.
    bool readNumber(double& value) {
        skipSpace();
        const char* start = text_.c_str() + at_;
        char* end = nullptr;
        value = std::strtod(start, &end);
        if (end == start) return false;
        at_ += static_cast<std::size_t>(end - start);
        return true;
    }

    // Any value; depth limits nesting so hostile input cannot exhaust the stack.
    bool skipValue(int depth = 0) {
        // The outermost value has depth 0, so 65 levels are accepted and the next one is refused.
        if (depth > 64) return false;
        skipSpace();
        if (at_ >= text_.size()) return false;
        char c = text_[at_];
        std::string ignored;
        double number;
        if (c == '"') return readString(ignored);
        if (c == '{' || c == '[') {
            char close = c == '{' ? '}' : ']';
            ++at_;
            // The empty container is handled here because the loop below expects an element after
            // the opening bracket and after each comma; "[1,]" therefore fails.
            if (consume(close)) return true;
            do {
                if (c == '{' && (!readString(ignored) || !consume(':'))) return false;
                if (!skipValue(depth + 1)) return false;
            } while (consume(','));
            return consume(close);
        }
        // What matches none of these words has to parse as a number, or the value is bad.
        for (const char* literal : {"true", "false", "null"}) {
            std::size_t n = std::char_traits<char>::length(literal);
            if (text_.compare(at_, n, literal) == 0) {
                at_ += n;
                return true;
            }
        }
        return readNumber(number);
    }

private:
    // Takes exactly four hex digits of either case, four bits at a time: "00e9" gives 0xE9. The
    // length check up front covers all four reads.
    bool readHex4(unsigned& code) {
        if (at_ + 4 > text_.size()) return false;
        code = 0;
        for (int i = 0; i < 4; ++i) {
            char h = text_[at_++];
            code <<= 4;
            if (h >= '0' && h <= '9')
                code |= h - '0';
            else if (h >= 'a' && h <= 'f')
                code |= h - 'a' + 10;
            else if (h >= 'A' && h <= 'F')
                code |= h - 'A' + 10;
            else
                return false;
        }
        return true;
    }
    // Picks the length by the size of the code: U+00E9 needs two bytes, 0xC0 | 3 = 0xC3 and 0x80 |
    // 0x29 = 0xA9. Four bytes arise only from a surrogate pair, since a single escape ends at
    // 0xFFFF.
    static void appendUtf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // Not a copy: the text must outlive the reader and stay unchanged while it is in use.
    const std::string& text_;
    std::size_t at_ = 0;
};

}  // namespace

// On failure, cities keeps the records completed before the error, so callers must go by the
// return value. The error text is set only on failure.
bool parseCitySource(const std::string& json, std::vector<SourceCity>& cities, std::string& error) {
    cities.clear();
    JsonReader reader(json);
    if (!reader.consume('[')) {
        error = "the city list is not a JSON array";
        return false;
    }
    if (reader.consume(']')) return true;
    do {
        if (!reader.consume('{')) {
            error = "an array element is not an object at byte " + std::to_string(reader.position());
            return false;
        }
        SourceCity city;
        // Zero is a real latitude and longitude, so the default value cannot show that a
        // coordinate was absent; these flags do.
        bool hasLatitude = false, hasLongitude = false;
        if (!reader.consume('}')) {
            do {
                std::string key;
                if (!reader.readString(key) || !reader.consume(':')) {
                    error = "bad object key at byte " + std::to_string(reader.position());
                    return false;
                }
                // At most one of the two pointers is set for a key; with both null the value is
                // skipped.
                std::string* text = key == "city"         ? &city.name
                                    : key == "city_ascii" ? &city.asciiName
                                    : key == "country"    ? &city.country
                                    : key == "iso2"       ? &city.iso2
                                    : key == "timezone"   ? &city.timeZone
                                                          : nullptr;
                double* number = key == "lat"   ? &city.latitude
                                 : key == "lng" ? &city.longitude
                                 : key == "pop" ? &city.population
                                                : nullptr;
                bool ok;
                if (text && reader.peek('"')) {
                    ok = reader.readString(*text);
                } else if (number && !reader.peek('"') && !reader.peek('n')) {
                    ok = reader.readNumber(*number);
                    if (ok && number == &city.latitude) hasLatitude = true;
                    if (ok && number == &city.longitude) hasLongitude = true;
                } else {
                    ok = reader.skipValue();
                }
                if (!ok) {
                    error = "bad value for \"" + key + "\" at byte " + std::to_string(reader.position());
                    return false;
                }
            } while (reader.consume(','));
            if (!reader.consume('}')) {
                error = "unterminated object at byte " + std::to_string(reader.position());
                return false;
            }
        }
        // Population and the other text fields may be missing; they then stay 0 or empty.
        if (!city.name.empty() && !city.timeZone.empty() && hasLatitude && hasLongitude) cities.push_back(city);
    } while (reader.consume(','));
    if (!reader.consume(']')) {
        error = "unterminated array at byte " + std::to_string(reader.position());
        return false;
    }
    return true;
}
