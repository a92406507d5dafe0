/*
 * Builds an icon file from a JSON drawing: it checks the shape, gives each palette character a
 * slot, turns the rows into slot numbers, then lays out palette, colour rows and mask for
 * icoFileBytes. Bad input sets error and returns false before icon is touched.
 */
#include "tools/species_compiler/icon_file.h"

#include <cstring>
#include <map>

#include "base/ico_format.h"

namespace {

bool parseColour(const std::string& text, std::uint8_t rgb[3]) {
    if (text.size() != 7 || text[0] != '#') return false;
    for (int i = 0; i < 3; ++i) {
        char* end = nullptr;
        std::string part = text.substr(1 + 2 * i, 2);
        // Each pair of digits is read as hexadecimal: in "#3A7D3E" the second pair, 7D, gives 125.
        // A stray letter stops the parse early, leaving *end nonzero.
        long v = std::strtol(part.c_str(), &end, 16);
        if (*end != 0) return false;
        rgb[i] = static_cast<std::uint8_t>(v);
    }
    return true;
}

}  // namespace

bool buildIcon(const nlohmann::json& d, std::vector<std::uint8_t>& icon, std::string& error) {
    if (!d.is_object() || !d.contains("palette") || !d.contains("rows") || !d["palette"].is_object() ||
        !d["rows"].is_array() || d["rows"].size() != 32) {
        error = "the icon needs a \"palette\" and 32 \"rows\"";
        return false;
    }
    // Index 0 is the transparent '.'.
    std::map<char, std::uint8_t> index{{'.', 0}};
    std::uint8_t palette[256][3] = {};
    for (auto it = d["palette"].begin(); it != d["palette"].end(); ++it) {
        // The size test must come first, as it keeps palette[index.size()] inside the array. With
        // slot 0 taken, 255 colours fit.
        if (index.size() >= 256 || it.key().size() != 1 || it.key() == "." || !it.value().is_string() ||
            !parseColour(it.value().get<std::string>(), palette[index.size()])) {
            error = "icon palette entries are one character mapped to \"#rrggbb\"";
            return false;
        }
        // Taken before the insertion below, which changes the size.
        auto slot = static_cast<std::uint8_t>(index.size());
        index[it.key()[0]] = slot;
    }
    std::uint8_t pixels[32][32];
    for (int y = 0; y < 32; ++y) {
        const auto& row = d["rows"][static_cast<std::size_t>(y)];
        if (!row.is_string() || row.get<std::string>().size() != 32) {
            error = "icon row " + std::to_string(y) + " must be 32 characters";
            return false;
        }
        std::string text = row.get<std::string>();
        for (int x = 0; x < 32; ++x) {
            auto found = index.find(text[static_cast<std::size_t>(x)]);
            if (found == index.end()) {
                error = std::string("icon character not in the palette: ") + text[static_cast<std::size_t>(x)];
                return false;
            }
            pixels[y][x] = found->second;
        }
    }
    IconImage image;
    image.size = 32;
    image.bitCount = 8;
    for (auto& c : palette) image.palette.insert(image.palette.end(), {c[2], c[1], c[0], 0});
    // Icon bitmaps store the bottom row first.
    for (int y = 31; y >= 0; --y) image.colourRows.insert(image.colourRows.end(), pixels[y], pixels[y] + 32);
    for (int y = 31; y >= 0; --y)
        for (int byte = 0; byte < 4; ++byte) {
            // A set bit marks a transparent pixel, the leftmost in the highest bit: eight pixels
            // drawn as "..X....." give 0xDF.
            std::uint8_t bits = 0;
            for (int b = 0; b < 8; ++b)
                if (pixels[y][byte * 8 + b] == 0) bits |= static_cast<std::uint8_t>(0x80 >> b);
            image.maskRows.push_back(bits);
        }
    icon = icoFileBytes({image});
    // The 1024 palette bytes, 1024 pixels and 128 mask bytes leave 62 for the headers.
    return icon.size() == kIconFileBytes;
}
