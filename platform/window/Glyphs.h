// The glyphs the window draws its cells with: code page 437 at 8x16 pixels,
// one for each byte a cell holds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quellivax::platform::window {

constexpr int GlyphWidth = 8;
constexpr int GlyphHeight = 16;

struct Glyph {
    char32_t codePoint;                     // what the byte stands for (platform/cells/Cp437.h)
    std::array<uint8_t, GlyphHeight> rows;  // from the top; bit 7 is the leftmost pixel
};

// Indexed by the byte: 0 and 255 are blanks, as 32 is; 1 to 31 and 127 their symbols.
extern const std::array<Glyph, 256> vga16Glyphs;

inline const Glyph& glyphOf(uint8_t byte) { return vga16Glyphs[byte]; }

// Whether the pixel `x` columns from the left and `y` rows from the top is ink.
constexpr bool inkAt(const Glyph& glyph, int x, int y) {
    return ((glyph.rows[size_t(y)] >> (GlyphWidth - 1 - x)) & 1) != 0;
}

}  // namespace quellivax::platform::window
