// The window's glyphs: each of the 256 bytes has the font's glyph of its code
// point in code page 437, with ink on all but the three blanks and no two
// alike; the blocks show which way up and round the rows lie.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/cells/Cp437.h"
#include "platform/window/Glyphs.h"

namespace quellivax::platform::window {
namespace {

bool blank(const Glyph& glyph) {
    for (uint8_t row : glyph.rows)
        if (row != 0) return false;
    return true;
}

TEST(Glyphs, EveryByteHasTheGlyphOfItsCodePoint) {
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(glyphOf(uint8_t(byte)).codePoint, cells::cp437Glyph(uint8_t(byte))) << "byte " << byte;
}

// The pixels as make-glyphs wrote them from the font (its sha256 is at the
// top of the table): the pictures the other tests compare are drawn from the
// table itself, so only this sees a glyph edited by hand. Writing the table
// anew from the font gives a new digest, which goes here.
TEST(Glyphs, ThePixelsAreTheFontsAsWritten) {
    uint64_t digest = 14695981039346656037u;  // 64-bit FNV-1a of every row, byte by byte
    for (const Glyph& glyph : vga16Glyphs) {
        for (uint8_t row : glyph.rows) {
            digest ^= row;
            digest *= 1099511628211u;
        }
    }
    EXPECT_EQ(digest, 0xA9D41309C5803A40u);
}

// Code page 437 is blank at 0, the space and 255 (no-break space) alone.
TEST(Glyphs, BlankOnlyWhereTheCodePageIsBlank) {
    for (int byte = 0; byte < 256; ++byte) {
        const bool blankByte = byte == 0 || byte == ' ' || byte == 255;
        EXPECT_EQ(blank(glyphOf(uint8_t(byte))), blankByte) << "byte " << byte;
    }
}

TEST(Glyphs, NoTwoGlyphsWithInkAlike) {
    std::map<std::array<uint8_t, GlyphHeight>, int> drawnBy;
    for (int byte = 0; byte < 256; ++byte) {
        const Glyph& glyph = glyphOf(uint8_t(byte));
        if (blank(glyph)) continue;
        const auto [first, fresh] = drawnBy.emplace(glyph.rows, byte);
        EXPECT_TRUE(fresh) << "byte " << byte << " looks like byte " << first->second;
    }
    EXPECT_EQ(drawnBy.size(), 253u);
}

// The full block and its halves, by what each means in the code page: the
// rows run from the top and each row's pixels from the left.
TEST(Glyphs, BlocksFillTheirPartOfTheCell) {
    struct Block {
        uint8_t byte;
        const char* name;
        bool (*inked)(int x, int y);
    };
    const Block blocks[] = {
        {219, "full block", [](int, int) { return true; }},
        {220, "lower half", [](int, int y) { return y >= GlyphHeight / 2; }},
        {221, "left half", [](int x, int) { return x < GlyphWidth / 2; }},
        {222, "right half", [](int x, int) { return x >= GlyphWidth / 2; }},
    };
    for (const Block& block : blocks) {
        for (int y = 0; y < GlyphHeight; ++y)
            for (int x = 0; x < GlyphWidth; ++x)
                EXPECT_EQ(inkAt(glyphOf(block.byte), x, y), block.inked(x, y))
                    << block.name << " at x " << x << ", y " << y;
    }
    // The upper half is a row short in a VGA font: ink from the top only.
    const Glyph& upper = glyphOf(223);
    for (int x = 0; x < GlyphWidth; ++x) {
        EXPECT_TRUE(inkAt(upper, x, 0)) << "x " << x;
        for (int y = GlyphHeight / 2; y < GlyphHeight; ++y) EXPECT_FALSE(inkAt(upper, x, y)) << x << ", " << y;
    }
}

}  // namespace
}  // namespace quellivax::platform::window
