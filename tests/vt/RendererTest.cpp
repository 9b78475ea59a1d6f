// The renderer against the test's VT emulator: whatever the grid went through,
// the emulated terminal shows the grid, no cell byte reaches it as a control
// byte, and small changes cost few bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "RandomChanges.h"
#include "platform/cells/Cp437.h"
#include "platform/vt/Renderer.h"
#include "tests/vt/VtEmulator.h"

namespace quellivax::platform::vt {
namespace {

using namespace cells;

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

// Every control sequence of `bytes` is one of the renderer's list; gives the
// mnemonics seen.
std::set<std::string> expectListedSequences(const std::string& bytes) {
    std::set<std::string> seen;
    for (const std::string& sequence : controlSequences(bytes)) {
        bool listed = false;
        for (const EscapeSequence& known : escapeSequences()) {
            if (!matchesForm(sequence, known.bytes)) continue;
            listed = true;
            seen.insert(known.mnemonic);
        }
        if (!listed) ADD_FAILURE() << "not in the renderer's list: " << spelledOut(sequence);
    }
    return seen;
}

// The bytes of a frame that reach the terminal: the tty adds a CR to each LF
// when it turns LF into CR LF.
size_t bytesOnTheLine(const std::string& bytes, bool lineFeedReturns) {
    return bytes.size() + (lineFeedReturns ? size_t(std::count(bytes.begin(), bytes.end(), '\n')) : 0);
}

// A screen as the game leaves it: the lines from the top row down, the rest blank.
void showLines(Grid& grid, const std::vector<std::string>& lines, Coord cursor) {
    std::fill(grid.cells.begin(), grid.cells.end(), Cell{' ', DefaultAttribute});
    for (size_t y = 0; y < lines.size(); ++y) putText(grid, 0, int(y), lines[y]);
    grid.cursor = cursor;
    markRowsChanged(grid, 0, grid.height - 1);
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

// A console attribute's bits above the colours (a Win32 console's grid and
// reverse bits) are no part of how a cell looks: the terminal is sent just
// what the low byte asks for, frame after frame.
TEST(Renderer, AttributeBitsAboveTheColoursChangeNothingSent) {
    const uint16_t attributes[] = {0x07, 0x1F, 0x70, 0x8E};
    for (uint16_t high : {uint16_t(0x0100), uint16_t(0x4000), uint16_t(0xFF00)}) {
        SCOPED_TRACE(high);
        Grid plain, marked;
        resizeGrid(plain, 12, 2);
        resizeGrid(marked, 12, 2);
        TerminalView plainView, markedView;
        std::string plainBytes, markedBytes;
        for (int step = 0; step < 4; ++step) {
            for (int x = 0; x < 12; ++x) {
                const uint16_t attribute = attributes[size_t(step + x / 3) % std::size(attributes)];
                cellAt(plain, x, step % 2) = {uint8_t('a' + x), attribute};
                cellAt(marked, x, step % 2) = {uint8_t('a' + x), uint16_t(attribute | high)};
            }
            markRowsChanged(plain, 0, 1);
            markRowsChanged(marked, 0, 1);
            renderFrame(plain, plainView, plainBytes);
            renderFrame(marked, markedView, markedBytes);
            clearRowsChanged(plain);
            clearRowsChanged(marked);
            EXPECT_EQ(spelledOut(markedBytes), spelledOut(plainBytes)) << "step " << step;
        }
    }
}

TEST(Renderer, RandomChangesAlwaysShowTheGrid) {
    const struct {
        int width, height;
        unsigned seed;
        int steps;
        bool lineFeedReturns;
        bool resizes;
    } cases[] = {{80, 25, 1, 300, false, false},  {80, 25, 2, 300, true, false},  {7, 3, 3, 300, false, true},
                 {1, 1, 4, 300, false, false},    {1, 1, 14, 300, true, true},    {2, 5, 5, 300, false, false},
                 {2, 5, 15, 300, true, false},    {132, 43, 6, 300, false, true}, {132, 43, 16, 300, true, false},
                 {20, 8, 7, 600, false, true},    {20, 8, 17, 600, true, true},   {1024, 1024, 8, 4, false, false},
                 {1024, 1024, 18, 4, true, false}};
    std::set<std::string> seen;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " seed " + std::to_string(c.seed) +
                     (c.lineFeedReturns ? " LF returns" : " LF only"));
        std::mt19937 random(c.seed);
        Grid grid;
        resizeGrid(grid, c.width, c.height);
        TerminalView view;
        view.lineFeedReturns = c.lineFeedReturns;
        VtEmulator vt(c.width, c.height, c.lineFeedReturns);
        for (int step = 0; step < c.steps; ++step) {
            if (changeAtRandom(grid, random, {c.width, c.height, c.resizes})) {
                // The terminal was resized: what it shows is anyone's guess.
                vt = VtEmulator(grid.width, grid.height, c.lineFeedReturns);
                vt.feed("left over\r\nfrom before");
            }
            std::string bytes = frame(grid, view, vt);
            expectShows(vt, grid);
            seen.merge(expectListedSequences(bytes));
            if (::testing::Test::HasFailure()) {
                ADD_FAILURE() << "step " << step << ": " << spelledOut(bytes);
                return;
            }
            clearRowsChanged(grid);
            std::string again;
            renderFrame(grid, view, again);
            EXPECT_EQ(again, "") << "an unchanged grid sends bytes";
        }
    }
    // So each listed sequence has been checked against the emulator.
    for (const EscapeSequence& known : escapeSequences())
        EXPECT_TRUE(seen.count(known.mnemonic)) << known.mnemonic << " was never sent";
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

    // A long line wiped: an erase, not sixty blanks (the end of the line, or
    // the end of the screen where every row below is blank).
    for (int x = 0; x < 80; ++x) cellAt(grid, x, 10) = Cell{' ', 7};
    bytes = frame(grid, view, vt);
    EXPECT_TRUE(bytes.find("\x1b[K") != std::string::npos || bytes.find("\x1b[J") != std::string::npos) << bytes;
    EXPECT_LE(bytes.size(), 16u);

    // A lone cell pushed right by four blanks: the blanks inserted before it.
    putText(grid, 0, 15, "X");
    frame(grid, view, vt);
    putText(grid, 0, 15, "    X");
    grid.cursor = {0, 15};
    bytes = frame(grid, view, vt);
    EXPECT_NE(bytes.find("\x1b[4@"), std::string::npos) << bytes;

    grid.cursorVisible = false;
    EXPECT_EQ(frame(grid, view, vt), "\x1b[?25l");
    expectShows(vt, grid);
}

// A delete in a stretch of equal cells leaves the same row wherever in the
// stretch it is sent: it goes where the way there and on to the next change
// is shortest. From (3,0) both ends of the stretch are three bytes away, and
// the next change is two cells past the stretch's right end.
TEST(Renderer, ADeleteInAStretchGoesWhereTheWayOnIsShortest) {
    Grid grid;
    resizeGrid(grid, 20, 4);
    putText(grid, 0, 1, "x.....ABCDEFGHIJKLMN");
    grid.cursor = {3, 0};
    TerminalView view;
    VtEmulator vt(20, 4);
    frame(grid, view, vt);
    clearRowsChanged(grid);

    putText(grid, 0, 1, "x....ABZDEFGHIJKLMN ");
    markRowsChanged(grid, 1, 1);
    grid.cursor = {0, 0};
    const std::string bytes = frame(grid, view, vt);
    expectShows(vt, grid);
    EXPECT_EQ(spelledOut(bytes), spelledOut("\n..\x1b[PABZ\x1b[H"));
}

// One production tick at 80x25: the clear and the beep (the platform sends
// the cleared screen and then BEL), then the working screen at the next wait.
TEST(Renderer, AProductionTickCostsItsFloor) {
    const std::vector<std::string> working = {
        "SYSTEM: WORKING", "SPEED:  1", "", "ROBOT STATUS",         "PLUVASK-OK",         "DAXIL-OK",
        "MORVE-OK",        "TULKI-OK",  "", "COOKIES PRODUCED:  5", "MINUTES ELAPSED: 1", "TO STOP PRESS S"};
    std::vector<std::string> previous = working;
    previous[9] = "COOKIES PRODUCED:  0";
    previous[10] = "MINUTES ELAPSED: 0";
    const struct {
        bool lineFeedReturns;
        std::string cleared, drawn;
    } cases[] = {
        {false, "\x1b[H\x1b[J",
         "SYSTEM: WORKING\r\nSPEED:  1\r\n\nROBOT STATUS\r\nPLUVASK-OK\r\nDAXIL-OK\r\nMORVE-OK\r\nTULKI-OK\r\n\n"
         "COOKIES PRODUCED:  5\r\nMINUTES ELAPSED: 1\r\nTO STOP PRESS S\r\n"},
        // The tty adds the CR: LF is the cheaper new line.
        {true, "\x1b[H\x1b[J",
         "SYSTEM: WORKING\nSPEED:  1\n\nROBOT STATUS\nPLUVASK-OK\nDAXIL-OK\nMORVE-OK\nTULKI-OK\n\n"
         "COOKIES PRODUCED:  5\nMINUTES ELAPSED: 1\nTO STOP PRESS S\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lineFeedReturns ? "LF returns" : "LF only");
        Grid grid;
        resizeGrid(grid, 80, 25);
        TerminalView view;
        view.lineFeedReturns = c.lineFeedReturns;
        VtEmulator vt(80, 25, c.lineFeedReturns);
        showLines(grid, previous, {0, 12});
        frame(grid, view, vt);
        clearRowsChanged(grid);

        showLines(grid, {}, {0, 0});
        std::string cleared = frame(grid, view, vt);
        EXPECT_EQ(spelledOut(cleared), spelledOut(c.cleared));
        expectShows(vt, grid);
        clearRowsChanged(grid);

        showLines(grid, working, {0, 12});
        std::string drawn = frame(grid, view, vt);
        EXPECT_EQ(spelledOut(drawn), spelledOut(c.drawn));
        expectShows(vt, grid);
        // With the one BEL of the beep.
        EXPECT_LE(bytesOnTheLine(cleared, c.lineFeedReturns) + 1 + bytesOnTheLine(drawn, c.lineFeedReturns), 160u);
    }
}

// The repair banner: each frame clears the screen, writes the last k
// characters of the banner on the top row and beeps; from one frame to the
// next the row's content moves left by one cell.
TEST(Renderer, TheRepairBannerCostsADeleteAFrame) {
    const std::string banner = ".....REPLACING PART......PLEASE WAIT....";
    for (bool lineFeedReturns : {false, true}) {
        SCOPED_TRACE(lineFeedReturns ? "LF returns" : "LF only");
        Grid grid;
        resizeGrid(grid, 80, 25);
        TerminalView view;
        view.lineFeedReturns = lineFeedReturns;
        VtEmulator vt(80, 25, lineFeedReturns);
        showLines(grid, {"ROBOT STATUS", "PLUVASK-BROKEN", "ENTER R TO REPLACE BROKEN PART", "? R"}, {0, 4});
        frame(grid, view, vt);
        clearRowsChanged(grid);
        std::vector<size_t> costs;
        for (int k = 41; k >= 1; --k) {
            SCOPED_TRACE(k);
            showLines(grid, {banner.substr(banner.size() - size_t(std::min(k, 40)))}, {0, 1});
            std::string bytes = frame(grid, view, vt);
            expectShows(vt, grid);
            expectListedSequences(bytes);
            clearRowsChanged(grid);
            if (k == 39) {
                EXPECT_EQ(spelledOut(bytes), spelledOut("\x1bM\x1b[P\n"));
            }
            if (k < 41) costs.push_back(bytesOnTheLine(bytes, lineFeedReturns) + 1);  // and the BEL
        }
        ASSERT_EQ(costs.size(), 40u);
        std::sort(costs.begin(), costs.end());
        EXPECT_LE(costs[costs.size() / 2], 10u);
    }
}

// Rows outside the changed span are taken to equal the view: they are not
// looked at, so what differs there is not sent.
TEST(Renderer, OnlyTheChangedSpanIsCompared) {
    Grid grid;
    resizeGrid(grid, 20, 6);
    putText(grid, 0, 1, "KEEP");
    putText(grid, 0, 4, "OLD");
    TerminalView view;
    VtEmulator vt(20, 6);
    frame(grid, view, vt);
    clearRowsChanged(grid);

    putText(grid, 0, 4, "NEW");  // not marked: the caller says row 4 did not change
    putText(grid, 0, 2, "TWO");
    markRowsChanged(grid, 2, 3);
    std::string bytes = frame(grid, view, vt);
    EXPECT_EQ(vt.screen(), "\nKEEP\nTWO\n\nOLD\n") << spelledOut(bytes);

    // Nothing marked and the cursor where it was: nothing at all.
    clearRowsChanged(grid);
    putText(grid, 0, 0, "UNSEEN");
    bytes.clear();
    renderFrame(grid, view, bytes);
    EXPECT_EQ(bytes, "");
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

// A grid without cells (a terminal reporting no size) only gets the clear.
TEST(Renderer, AGridWithoutCellsIsOnlyCleared) {
    for (Coord size : {Coord{0, 0}, Coord{0, 3}, Coord{4, 0}}) {
        Grid grid;
        resizeGrid(grid, size.x, size.y);
        TerminalView view;
        std::string bytes;
        renderFrame(grid, view, bytes);
        EXPECT_EQ(spelledOut(bytes), spelledOut("\x1b[m\x1b[H\x1b[J\x1b[?25h"));
        bytes.clear();
        renderFrame(grid, view, bytes);
        EXPECT_EQ(bytes, "");
    }
}

TEST(Renderer, TheReleaseBytesLeaveTheCursorOnTheLineAfterTheLastUsedLine) {
    const struct {
        int lastUsedRow;  // -1: nothing on the screen
        int cursorRow;
        int scrolled;
    } cases[] = {{-1, 0, 0}, {0, 1, 0}, {5, 6, 0}, {8, 9, 0}, {9, 9, 1}};
    // With output post-processing off (LF only) and on (the tty adds CR).
    for (const auto& c : cases)
        for (bool lineFeedReturns : {false, true}) {
            SCOPED_TRACE(std::to_string(c.lastUsedRow) + (lineFeedReturns ? " LF returns" : " LF only"));
            Grid grid;
            resizeGrid(grid, 10, 10);
            if (c.lastUsedRow >= 0) putText(grid, 0, c.lastUsedRow, "END");
            grid.cursor = {4, 2};
            grid.cursorVisible = false;
            TerminalView view;
            view.lineFeedReturns = lineFeedReturns;
            VtEmulator vt(10, 10, lineFeedReturns);
            frame(grid, view, vt);
            std::string bytes;
            renderRelease(view, bytes);
            vt.feed(bytes);
            expectListedSequences(bytes);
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
