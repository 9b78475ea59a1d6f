// The seam's output calls over the grid: clipping, scrolling, the rows a frame
// must look at, and a screen that shrinks and grows back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/cells/GridScreen.h"
#include "platform/vt/Renderer.h"
#include "tests/vt/VtEmulator.h"

namespace quellivax::platform::vt {
namespace {

using namespace cells;

void put(GridScreen& screen, int x, int y, std::string_view text) {
    std::vector<Cell> cells;
    for (char c : text) cells.push_back({uint8_t(c), DefaultAttribute});
    screen.writeRow({int16_t(x), int16_t(y)}, cells.data(), int(cells.size()));
}

std::string row(const Grid& grid, int y) {
    std::string text;
    for (int x = 0; x < grid.width; ++x) text += char(cellAt(grid, x, y).ch);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(GridScreen, AScreenThatShrinksAndGrowsBackShowsWhatItShowed) {
    GridScreen screen;
    screen.resize(80, 25);
    put(screen, 0, 9, "MINUTES LEFT:  60");
    put(screen, 0, 10, "INPUT SPEED (1-5)");
    put(screen, 0, 11, "? ");
    put(screen, 70, 0, "RIGHT EDGE");
    screen.setCursorPosition({2, 11});

    screen.resize(60, 10);
    ScreenBufferInfo info;
    screen.screenBufferInfo(info);
    // The console keeps its buffer and the cursor where it was placed: the
    // smaller screen shows the part around the cursor.
    EXPECT_EQ(info.size.x, 80);
    EXPECT_EQ(info.size.y, 25);
    EXPECT_EQ(info.window.bottom, 24);
    EXPECT_EQ(info.cursor.x, 2);
    EXPECT_EQ(info.cursor.y, 11);
    EXPECT_EQ(row(screen.grid(), 9), "MINUTES LEFT:  60");
    // What is written meanwhile stays where it was written.
    put(screen, 0, 0, "X");

    screen.resize(80, 25);
    const Grid& grid = screen.grid();
    EXPECT_EQ(row(grid, 0), "X" + std::string(69, ' ') + "RIGHT EDGE");
    EXPECT_EQ(row(grid, 10), "INPUT SPEED (1-5)");
    EXPECT_EQ(row(grid, 11), "?");
    EXPECT_EQ(grid.cursor.x, 2);
    EXPECT_EQ(grid.cursor.y, 11) << "the cursor comes back to where it was placed";

    // Placed beyond both edges of the smaller screen, it stays there in the
    // buffer and the screen's window follows it; hidden, it stays hidden.
    screen.setCursorPosition({75, 20});
    screen.setCursorVisible(false);
    screen.resize(60, 10);
    screen.screenBufferInfo(info);
    EXPECT_EQ(info.cursor.x, 75);
    EXPECT_EQ(info.cursor.y, 20);
    const Grid& window = screen.nextFrame();
    EXPECT_EQ(window.cursor.x, 59);
    EXPECT_EQ(window.cursor.y, 9);
    EXPECT_FALSE(window.cursorVisible);
}

// A frame follows the cursor alone: hidden, shown again, moved.
TEST(GridScreen, TheCursorAloneMakesAFrame) {
    GridScreen screen;
    screen.resize(10, 4);
    put(screen, 0, 0, "ab");
    screen.setCursorPosition({2, 0});
    TerminalView view;
    std::string out;
    renderFrame(screen, view, out);
    VtEmulator vt(10, 4);
    vt.feed(out);
    const struct {
        const char* what;
        bool visible;
        Coord at;
    } steps[] = {{"hidden", false, {2, 0}},
                 {"shown", true, {2, 0}},
                 {"moved along", true, {5, 0}},
                 {"moved down", true, {5, 3}}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        screen.setCursorVisible(step.visible);
        screen.setCursorPosition(step.at);
        out.clear();
        renderFrame(screen, view, out);
        vt.feed(out);
        EXPECT_EQ(vt.cursorVisible(), step.visible);
        EXPECT_EQ(vt.cursorX(), step.at.x);
        EXPECT_EQ(vt.cursorY(), step.at.y);
    }
}

// Cells shown at a wide, short size come back after a narrow, tall one.
TEST(GridScreen, WhatEachSizeShowedComesBackWhenTheScreenGrows) {
    GridScreen screen;
    screen.resize(80, 25);
    put(screen, 0, 20, "LOW");
    screen.resize(100, 10);
    put(screen, 90, 0, "WIDE");
    screen.resize(60, 30);
    screen.resize(100, 30);
    EXPECT_EQ(row(screen.grid(), 0), std::string(90, ' ') + "WIDE");
    EXPECT_EQ(row(screen.grid(), 20), "LOW");
}

TEST(GridScreen, WritesOutsideTheGridAreDroppedAndMarkNothing) {
    GridScreen screen;
    screen.resize(10, 4);
    TerminalView view;
    std::string out;
    renderFrame(screen, view, out);
    EXPECT_TRUE(shownBy(screen, view));

    put(screen, -3, 1, "abcde");  // the part left of the grid is cut off
    put(screen, 8, 2, "xyz");     // and the part right of it
    put(screen, 0, 7, "below");
    screen.fillRow({0, -1}, 10, 7);
    EXPECT_EQ(row(screen.grid(), 1), "de");
    EXPECT_EQ(row(screen.grid(), 2), "        xy");
    EXPECT_EQ(screen.grid().changedFirst, 1);
    EXPECT_EQ(screen.grid().changedLast, 2);
    EXPECT_FALSE(shownBy(screen, view));

    out.clear();
    renderFrame(screen, view, out);
    EXPECT_FALSE(out.empty());
    EXPECT_TRUE(shownBy(screen, view));
    out.clear();
    renderFrame(screen, view, out);
    EXPECT_EQ(out, "") << "an unchanged grid sends nothing";

    // A blank fill that runs to the right edge reaches the last column, and
    // the next frame shows it.
    put(screen, 0, 3, "0123456789");
    renderFrame(screen, view, out);
    screen.fillRow({4, 3}, 6, 7);
    EXPECT_EQ(row(screen.grid(), 3), "0123");
    renderFrame(screen, view, out);
    EXPECT_EQ(row(view.shown, 3), "0123");
}

// A fill over a row with content: its cells take the blank and the
// attribute, also past the row's content (a coloured fill there is no
// default blank), and the terminal shows each cell as the grid holds it.
TEST(GridScreen, AFillBlanksItsCellsWhereverTheRowsContentEnds) {
    const struct {
        const char* content;
        int from, length;
        uint16_t attribute;
    } cases[] = {{"ABCD", 6, 3, 0x1F}, {"ABCD", 2, 8, 0x1F}, {"", 0, 10, 0x4E}, {"ABCD", 3, 3, 7},
                 {"ABCD", 0, 10, 7},   {"ABCD", 5, 2, 7},    {"ABCD", 3, 1, 7}, {"ABCD", 1, 1, 0x1F}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.content + "\", a fill of " + std::to_string(c.length) + " from " +
                     std::to_string(c.from) + " in " + std::to_string(c.attribute));
        GridScreen screen;
        screen.resize(10, 3);
        TerminalView view;
        std::string out;
        renderFrame(screen, view, out);
        put(screen, 0, 1, c.content);
        renderFrame(screen, view, out);
        screen.fillRow({int16_t(c.from), 1}, c.length, c.attribute);
        renderFrame(screen, view, out);
        VtEmulator vt(10, 3);
        vt.feed(out);
        std::vector<Cell> expected(10, Cell{' ', DefaultAttribute});
        for (size_t x = 0; c.content[x] != '\0'; ++x) expected[x].ch = uint8_t(c.content[x]);
        std::fill(expected.begin() + c.from, expected.begin() + std::min(c.from + c.length, 10),
                  Cell{' ', c.attribute});
        for (int x = 0; x < 10; ++x) {
            SCOPED_TRACE("column " + std::to_string(x));
            EXPECT_EQ(cellAt(screen.grid(), x, 1).ch, expected[size_t(x)].ch);
            EXPECT_EQ(cellAt(screen.grid(), x, 1).attribute, expected[size_t(x)].attribute);
            EXPECT_EQ(vt.glyph(x, 1), char32_t(expected[size_t(x)].ch));
            EXPECT_EQ(vt.attribute(x, 1), expected[size_t(x)].attribute);
        }
    }
}

// A frame with nothing changed since the last one looks at no cell: had it
// compared the grid with what the terminal shows, the cells changed behind
// its back would have been sent.
TEST(GridScreen, AFrameWithNothingChangedLooksAtNoCell) {
    GridScreen screen;
    screen.resize(80, 25);
    put(screen, 0, 0, "QUELLIVAX");
    TerminalView view;
    std::string out;
    renderFrame(screen, view, out);
    for (Cell& cell : view.shown.cells) cell.ch = 'x';
    out.clear();
    renderFrame(screen, view, out);
    EXPECT_EQ(out, "");
    // A change on one row: only that row is looked at, and only as far as
    // its content and what the terminal showed there go.
    put(screen, 0, 5, "ROBOT STATUS");
    renderFrame(screen, view, out);
    EXPECT_EQ(row(view.shown, 5), "ROBOT STATUS" + std::string(68, 'x'));
    EXPECT_EQ(row(view.shown, 6), std::string(80, 'x'));
}

TEST(GridScreen, ScrollsMoveTheRowsAndMarkSourceAndDestination) {
    GridScreen screen;
    screen.resize(4, 5);
    for (int y = 0; y < 5; ++y) put(screen, 0, int16_t(y), std::string(4, char('a' + y)));
    TerminalView view;
    std::string out;
    renderFrame(screen, view, out);
    // Rows 2..4 up to row 0; the uncovered rows become blanks.
    screen.scrollRect({0, 2, 3, 4}, 0, 7);
    const Grid& grid = screen.grid();
    EXPECT_EQ(row(grid, 0), "cccc");
    EXPECT_EQ(row(grid, 2), "eeee");
    EXPECT_EQ(row(grid, 3), "");
    EXPECT_EQ(row(grid, 4), "");
    EXPECT_EQ(grid.changedFirst, 0);
    EXPECT_EQ(grid.changedLast, 4);
    // A coloured fill is no default blank: the terminal shows the uncovered
    // row in it, and the rows moved over it as they were.
    renderFrame(screen, view, out);
    screen.scrollRect({0, 1, 3, 4}, 0, 0x1F);
    renderFrame(screen, view, out);
    VtEmulator vt(4, 5);
    vt.feed(out);
    EXPECT_EQ(vt.screen(), "dddd\neeee\n");
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(vt.attribute(x, 3), DefaultAttribute);
        EXPECT_EQ(vt.attribute(x, 4), 0x1F);
    }
}

// A terminal of one row or one column shows a window onto a grid of two,
// around the cursor, and what changes there afterwards.
TEST(GridScreen, ATerminalOfOneRowOrColumnShowsTheCursorsPartOfALargerGrid) {
    const struct {
        int columns, rows;
        std::string screen;
        int cursorX, cursorY;
    } cases[] = {{1, 1, "D\n", 0, 0}, {3, 1, "CD\n", 1, 0}, {1, 3, "B\nD\n", 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
        GridScreen screen;
        screen.resize(c.columns, c.rows);
        ScreenBufferInfo info;
        screen.screenBufferInfo(info);
        EXPECT_EQ(info.size.x, std::max(c.columns, 2));
        EXPECT_EQ(info.size.y, std::max(c.rows, 2));
        put(screen, 0, 0, "AB");
        put(screen, 0, 1, "CD");
        screen.setCursorPosition({1, 1});
        TerminalView view;
        std::string out;
        renderFrame(screen, view, out);
        VtEmulator vt(c.columns, c.rows);
        vt.feed(out);
        EXPECT_TRUE(vt.faults().empty()) << vt.faults().front();
        EXPECT_EQ(vt.screen(), c.screen);
        EXPECT_EQ(vt.cursorX(), c.cursorX);
        EXPECT_EQ(vt.cursorY(), c.cursorY);
        put(screen, 1, 1, "Z");
        screen.setCursorVisible(false);
        out.clear();
        renderFrame(screen, view, out);
        vt.feed(out);
        EXPECT_EQ(vt.glyph(c.cursorX, c.cursorY), U'Z');
        EXPECT_FALSE(vt.cursorVisible());
    }
}

}  // namespace
}  // namespace quellivax::platform::vt
