// The program's icon, drawn from the glyphs: the game's initial, code page
// 437's Q at three times its size, in the console's bright yellow on its blue.
// The window shows it as its own; the package installs it as SVG.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quellivax::platform::window {

constexpr int IconSize = 48;

// 0xAARRGGBB, row by row from the top.
std::array<uint32_t, IconSize * IconSize> iconPixels();
// The same picture as an SVG document: the blue square, then each run of
// ink of a glyph row as a rectangle of the yellow.
std::string iconSvg();

}  // namespace quellivax::platform::window
