// The icon's pixels and its SVG, from one glyph.
#include "platform/window/Icon.h"

#include <sstream>

#include "platform/window/Glyphs.h"
#include "platform/window/WindowScreen.h"

namespace quellivax::platform::window {

namespace {

constexpr uint8_t Initial = 'Q';
constexpr int Scale = 3;
// With a 48-pixel icon and an 8x16 glyph at scale 3, Left is (48 - 24) / 2 = 12 and Top is 0: the
// glyph fills the full height, with 12 columns of paper on either side.
constexpr int Left = (IconSize - GlyphWidth * Scale) / 2;
constexpr int Top = (IconSize - GlyphHeight * Scale) / 2;
constexpr int Paper = 1;  // blue
constexpr int Ink = 14;   // bright yellow
static_assert(GlyphHeight * Scale <= IconSize, "the glyph fits the icon");

std::string hex(uint32_t rgb) {
    static const char digits[] = "0123456789abcdef";
    std::string text(1, '#');
    // Six hex digits from the highest down; bits above the low 24 are ignored, so 0x0000AA gives
    // #0000aa.
    for (int shift = 20; shift >= 0; shift -= 4) text.push_back(digits[(rgb >> shift) & 0xF]);
    return text;
}

}  // namespace

std::array<uint32_t, IconSize * IconSize> iconPixels() {
    std::array<uint32_t, IconSize * IconSize> pixels{};
    const Glyph& glyph = glyphOf(Initial);
    for (int y = 0; y < IconSize; ++y) {
        for (int x = 0; x < IconSize; ++x) {
            const int gx = (x - Left) / Scale, gy = (y - Top) / Scale;
            // Division truncates toward zero, so x = 10 also gives gx = 0; without the tests
            // against Left and Top, the glyph's first column would smear into the margin.
            const bool inGlyph = x >= Left && y >= Top && gx < GlyphWidth && gy < GlyphHeight;
            const bool ink = inGlyph && inkAt(glyph, gx, gy);
            // The top byte is alpha, set to opaque.
            pixels[size_t(y * IconSize + x)] = 0xFF000000 | consolePalette[size_t(ink ? Ink : Paper)];
        }
    }
    return pixels;
}

std::string iconSvg() {
    std::ostringstream svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<!-- The window's icon: code page 437's Q, as platform/window/Icon.cpp draws it. -->\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << IconSize << "\" height=\"" << IconSize
        << "\" viewBox=\"0 0 " << IconSize << " " << IconSize << "\">\n"
        << "  <rect width=\"" << IconSize << "\" height=\"" << IconSize << "\" fill=\"" << hex(consolePalette[Paper])
        << "\"/>\n"
        << "  <path fill=\"" << hex(consolePalette[Ink]) << "\" d=\"";
    const Glyph& glyph = glyphOf(Initial);
    for (int gy = 0; gy < GlyphHeight; ++gy) {
        // No step in the header: a blank advances gx by one, and a run, at least one pixel long,
        // moves it to its end.
        for (int gx = 0; gx < GlyphWidth;) {
            if (!inkAt(glyph, gx, gy)) {
                ++gx;
                continue;
            }
            int end = gx;
            while (end < GlyphWidth && inkAt(glyph, end, gy)) ++end;
            const int width = (end - gx) * Scale;
            // A run over columns 2 to 4 of row 1 becomes M18 3h9v3h-9z; z closes the left side.
            svg << "M" << Left + gx * Scale << " " << Top + gy * Scale << "h" << width << "v" << Scale << "h-" << width
                << "z";
            gx = end;
        }
    }
    svg << "\"/>\n</svg>\n";
    return svg.str();
}

}  // namespace quellivax::platform::window
