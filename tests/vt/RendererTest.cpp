// The renderer against the test's VT emulator: whatever the grid went through,
// the emulated terminal shows the grid, no cell byte reaches it as a control
// byte, and small changes cost few bytes.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "platform/vt/Cp437.h"
#include "platform/vt/Renderer.h"
#include "tests/vt/VtEmulator.h"

namespace quellivax::platform::vt {
namespace {

void putText(Grid& grid, int x, int y, std::string_view text, uint16_t attribute = DefaultAttribute) {
    for (char c : text) cellAt(grid, x++, y) = Cell{uint8_t(c), attribute};
}

// Checks cell by cell that the emulator shows the grid: glyph, colours, cursor.
void expectShows(const VtEmulator& vt, const Grid& grid) {
    EXPECT_TRUE(vt.faults().empty()) << vt.faults().front();
    int mismatches = 0;
    for (int y = 0; y < grid.height; ++y) {
        for (int x = 0; x < grid.width; ++x) {
            const Cell& cell = cellAt(grid, x, y);
            if (vt.glyph(x, y) != cp437Glyph(cell.ch) || vt.attribute(x, y) != (cell.attribute & 0xFF)) {
                if (++mismatches <= 3)
                    ADD_FAILURE() << "cell " << x << "," << y << ": byte " << int(cell.ch) << " attribute "
                                  << cell.attribute << ", shown U+" << std::hex << uint32_t(vt.glyph(x, y))
                                  << " attribute " << vt.attribute(x, y);
            }
        }
    }
    EXPECT_EQ(vt.cursorX(), grid.cursor.x);
    EXPECT_EQ(vt.cursorY(), grid.cursor.y);
    EXPECT_EQ(vt.cursorVisible(), grid.cursorVisible);
}

std::string frame(const Grid& grid, TerminalView& view, VtEmulator& vt) {
    std::string out;
    renderFrame(grid, view, out);
    vt.feed(out);
    return out;
}

TEST(Renderer, EveryByteShowsAsItsOwnPrintableGlyph) {
    Grid grid;
    resizeGrid(grid, 16, 16);
    for (int b = 0; b < 256; ++b) cellAt(grid, b % 16, b / 16).ch = uint8_t(b);
    TerminalView view;
    VtEmulator vt(16, 16);
    frame(grid, view, vt);
    expectShows(vt, grid);
    std::set<char32_t> glyphs;
    for (int b = 1; b < 256; ++b) {
        char32_t g = vt.glyph(b % 16, b / 16);
        SCOPED_TRACE(b);
        EXPECT_FALSE(g < 0x20 || g == 0x7F || (g >= 0x80 && g < 0xA0));
        glyphs.insert(g);
    }
    EXPECT_EQ(glyphs.size(), 255u) << "two bytes share a glyph";
    const struct {
        int byte;
        char32_t glyph;
    } known[] = {{0, U' '},        {1, U'\u263A'},   {7, U'\u2022'},   {10, U'\u25D9'},  {27, U'\u2190'},
                 {65, U'A'},       {127, U'\u2302'}, {130, U'\u00E9'}, {176, U'\u2591'}, {196, U'\u2500'},
                 {219, U'\u2588'}, {225, U'\u00DF'}, {255, U'\u00A0'}};
    for (const auto& k : known) {
        SCOPED_TRACE(k.byte);
        EXPECT_EQ(vt.glyph(k.byte % 16, k.byte / 16), k.glyph);
    }
}

TEST(Renderer, RandomChangesAlwaysShowTheGrid) {
    const struct {
        int width, height;
        unsigned seed;
    } cases[] = {{80, 25, 1}, {80, 25, 2}, {7, 3, 3}, {1, 1, 4}, {2, 5, 5}, {132, 43, 6}};
    const uint16_t attributes[] = {7, 7, 7, 0x1F, 0x4E, 0x70, 0x0A, 0xF0};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " seed " + std::to_string(c.seed));
        std::mt19937 random(c.seed);
        auto below = [&random](int n) { return int(random() % unsigned(n)); };
        Grid grid;
        resizeGrid(grid, c.width, c.height);
        TerminalView view;
        VtEmulator vt(c.width, c.height);
        for (int step = 0; step < 300; ++step) {
            int changes = below(6);
            for (int i = 0; i < changes; ++i) {
                int y = below(c.height);
                uint16_t attribute = attributes[below(8)];
                switch (below(5)) {
                    case 0: {  // a run of text, any bytes
                        int x = below(c.width);
                        for (int n = below(c.width - x) + 1; n > 0; --n, ++x)
                            cellAt(grid, x, y) = Cell{uint8_t(below(256)), attribute};
                        break;
                    }
                    case 1:  // a row blanked from some column
                        for (int x = below(c.width); x < c.width; ++x) cellAt(grid, x, y) = Cell{' ', 7};
                        break;
                    case 2:  // the screen scrolled up a row
                        std::move(grid.cells.begin() + c.width, grid.cells.end(), grid.cells.begin());
                        std::fill(grid.cells.end() - c.width, grid.cells.end(), Cell{' ', 7});
                        break;
                    case 3:
                        grid.cursor = {int16_t(below(c.width)), int16_t(y)};
                        break;
                    case 4:
                        grid.cursorVisible = !grid.cursorVisible;
                        break;
                }
            }
            frame(grid, view, vt);
            expectShows(vt, grid);
            if (::testing::Test::HasFailure()) return;
            std::string again;
            renderFrame(grid, view, again);
            EXPECT_EQ(again, "") << "an unchanged grid sends bytes";
        }
    }
}

TEST(Renderer, SmallChangesCostFewBytes) {
    Grid grid;
    resizeGrid(grid, 80, 25);
    putText(grid, 0, 0, "COOKIES: 120");
    putText(grid, 0, 10, std::string(60, 'x'));
    grid.cursor = {12, 5};
    TerminalView view;
    VtEmulator vt(80, 25);
    frame(grid, view, vt);

    // Typing at the cursor: the glyph alone, the cursor already follows it.
    cellAt(grid, 12, 5).ch = 'a';
    grid.cursor = {13, 5};
    EXPECT_EQ(frame(grid, view, vt), "a");

    // A changed digit and back to the cursor.
    cellAt(grid, 11, 0).ch = '5';
    std::string bytes = frame(grid, view, vt);
    EXPECT_LE(bytes.size(), 15u) << bytes;

    // A long line wiped: an erase, not sixty blanks.
    for (int x = 0; x < 80; ++x) cellAt(grid, x, 10) = Cell{' ', 7};
    bytes = frame(grid, view, vt);
    EXPECT_NE(bytes.find("\x1b[K"), std::string::npos);
    EXPECT_LE(bytes.size(), 16u);

    grid.cursorVisible = false;
    EXPECT_EQ(frame(grid, view, vt), "\x1b[?25l");
    expectShows(vt, grid);
}

TEST(Renderer, AnUnknownTerminalIsClearedAndRepainted) {
    Grid grid;
    resizeGrid(grid, 20, 4);
    putText(grid, 2, 1, "HELLO", 0x1F);
    grid.cursor = {7, 1};
    VtEmulator vt(20, 4);
    vt.feed("garbage on the screen\r\nmore");
    TerminalView view;  // nothing known: as at the start, after a resize or a resume
    frame(grid, view, vt);
    expectShows(vt, grid);
}

TEST(Renderer, GoodbyeLeavesTheCursorOnTheLineAfterTheLastUsedLine) {
    const struct {
        int lastUsedRow;  // -1: nothing on the screen
        int cursorRow;
        int scrolled;
    } cases[] = {{-1, 0, 0}, {0, 1, 0}, {5, 6, 0}, {8, 9, 0}, {9, 9, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastUsedRow);
        Grid grid;
        resizeGrid(grid, 10, 10);
        if (c.lastUsedRow >= 0) putText(grid, 0, c.lastUsedRow, "END");
        grid.cursor = {4, 2};
        grid.cursorVisible = false;
        TerminalView view;
        VtEmulator vt(10, 10);
        frame(grid, view, vt);
        std::string bytes;
        renderGoodbye(view.shown, bytes);
        vt.feed(bytes);
        EXPECT_TRUE(vt.faults().empty());
        EXPECT_EQ(vt.cursorY(), c.cursorRow);
        EXPECT_EQ(vt.cursorX(), 0);
        EXPECT_TRUE(vt.cursorVisible());
        if (c.lastUsedRow >= 0) {
            EXPECT_EQ(vt.glyph(0, c.lastUsedRow - c.scrolled), U'E');
        }
    }
}

}  // namespace
}  // namespace quellivax::platform::vt
