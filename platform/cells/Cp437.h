// The PC code page 437 as Unicode: how each byte of a cell looks on a screen
// of Unicode glyphs, and which byte a typed character stands for.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quellivax::platform::cells {

// The glyph shown for a byte: 0 a blank, 1..31 and 127 their symbols,
// 128..255 the letters and box characters. Never a control character. The
// code page itself: a terminal is sent glyphUtf8, worked out from it; the
// tests hold what the terminal shows, and the window's font, to this.
char32_t cp437Glyph(uint8_t byte);
// The glyph of `byte` in UTF-8.
std::string_view glyphUtf8(uint8_t byte);
// The byte a typed character stands for: printable ASCII itself, others where
// the code page has them (128..255); nothing for the rest.
std::optional<uint8_t> cp437ByteForCodePoint(char32_t codePoint);

}  // namespace quellivax::platform::cells
