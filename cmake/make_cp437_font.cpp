// Build step: picks the 256 code page 437 glyphs (8x16) out of GNU Unifont's .hex file and
// writes them as the initialiser of a C++ array, 16 row bytes per character, bit 7 leftmost.
// Glyphs 16 pixels wide are folded to 8 by joining neighbouring columns.
#include "platform/cp437.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads digits most significant first, so "1F" gives 1, then 1 * 16 + 15 = 31. The caller must
// make sure that at + digits lies within the string; on false, value holds only the digits before
// the bad one.
bool parse_bits(const std::string& hex, std::string::size_type at, int digits, unsigned& value) {
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const int d = hex_digit(hex[at + i]);
        if (d < 0) return false;
        value = value << 4 | static_cast<unsigned>(d);
    }
    return true;
}

// Sixteen rows of 8 pixels from a 32-digit (8 wide) or 64-digit (16 wide) glyph.
bool glyph_rows(const std::string& hex, unsigned char (&rows)[16]) {
    // The length alone tells the width; any other length, even one stray character at the end of
    // the line, makes the glyph unusable.
    const bool wide = hex.size() == 64;
    if (!wide && hex.size() != 32) return false;
    for (int row = 0; row < 16; ++row) {
        unsigned bits = 0;
        // A row takes 4 digits when wide and 2 when narrow, so row 3 starts at digit 12 or 6.
        if (!parse_bits(hex, static_cast<std::string::size_type>(row) * (wide ? 4 : 2),
                        wide ? 4 : 2, bits))
            return false;
        if (wide) {
            // Column 0 joins bits 15 and 14, column 7 bits 1 and 0; a pixel is set if either of
            // its pair is. For example, 0x6000 has one bit in each of the first two pairs and
            // folds to 0xC0.
            unsigned folded = 0;
            for (int column = 0; column < 8; ++column)
                if ((bits >> (14 - 2 * column)) & 3) folded |= 0x80u >> column;
            bits = folded;
        }
        rows[row] = static_cast<unsigned char>(bits);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_cp437_font UNIFONT.hex OUTPUT\n");
        return 2;
    }
    // Used as a set: only the keys matter, and they limit what is kept from the font file.
    std::map<char32_t, char32_t> wanted;
    for (int byte = 0; byte < 256; ++byte)
        wanted[kelvaron::cp437_to_unicode(static_cast<uint8_t>(byte))] = 0;
    std::map<char32_t, std::string> found;
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        const char32_t code = static_cast<char32_t>(std::stoul(line.substr(0, colon), nullptr, 16));
        // If a code point comes twice, the later line wins.
        if (wanted.count(code)) found[code] = line.substr(colon + 1);
    }
    // Opened only once the font has been read, so an unreadable font leaves an earlier output file
    // untouched.
    std::ofstream out(argv[2], std::ios::trunc);
    // Entries are written in byte order, as the array is indexed by character code.
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t code = kelvaron::cp437_to_unicode(static_cast<uint8_t>(byte));
        unsigned char rows[16] = {};
        const auto glyph = found.find(code);
        if (glyph == found.end() || !glyph_rows(glyph->second, rows)) {
            std::fprintf(stderr, "%s has no usable glyph for U+%04X\n", argv[1],
                         static_cast<unsigned>(code));
            return 1;
        }
        out << "{{";
        // The cast makes the stream print a number instead of a raw character.
        for (int row = 0; row < 16; ++row)
            out << (row ? "," : "") << static_cast<unsigned>(rows[row]);
        out << "}},\n";
    }
    // A failed open also shows up here, since writes to a failed stream do nothing.
    return out ? 0 : 1;
}
