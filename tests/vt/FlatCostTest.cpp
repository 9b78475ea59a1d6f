// A frame costs what changed, at any size: a clear marks only the rows that
// held something, and the renderer looks at no cell past the content of the
// rows it brings up to date, nor at any row outside them for the release bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/cells/GridScreen.h"
#include "platform/vt/Renderer.h"
#include "tests/vt/VtEmulator.h"

namespace quellivax::platform::vt {
namespace {

using namespace cells;

const std::vector<std::string> workingScreen = {
    "SYSTEM: WORKING", "SPEED:  1", "", "ROBOT STATUS",         "PLUVASK-OK",         "DAXIL-OK",
    "MORVE-OK",        "TULKI-OK",  "", "COOKIES PRODUCED:  5", "MINUTES ELAPSED: 1", "TO STOP PRESS S"};

void put(GridScreen& screen, int y, std::string_view text) {
    std::vector<Cell> cells;
    for (char c : text) cells.push_back({uint8_t(c), DefaultAttribute});
    screen.writeRow({0, int16_t(y)}, cells.data(), int(cells.size()));
}

// The output layer's clear: every row blanked over the full width.
void clear(GridScreen& screen) {
    for (int y = screen.grid().height - 1; y >= 0; --y) screen.fillRow({0, int16_t(y)}, screen.grid().width, 7);
    screen.setCursorPosition({0, 0});
}

// A tick as the game draws it: the clear and the beep's frame, then the
// working screen's frame. The frames, and the rows each found changed.
struct Tick {
    std::vector<std::string> frames;
    std::vector<std::pair<int, int>> changed;
};

Tick drawTick(GridScreen& screen, TerminalView& view, int minute) {
    Tick tick;
    auto frame = [&] {
        tick.changed.emplace_back(screen.grid().changedFirst, screen.grid().changedLast);
        std::string bytes;
        renderFrame(screen, view, bytes);
        tick.frames.push_back(bytes);
    };
    clear(screen);
    frame();
    for (size_t y = 0; y < workingScreen.size(); ++y) put(screen, int(y), workingScreen[y]);
    put(screen, 10, "MINUTES ELAPSED: " + std::to_string(minute));
    screen.setCursorPosition({0, 12});
    frame();
    return tick;
}

TEST(FlatCost, ATickOnAHugeScreenTouchesTheRowsOfASmallOne) {
    std::vector<Tick> ticks;
    for (int size : {80, 1000}) {
        SCOPED_TRACE(size);
        GridScreen screen;
        screen.resize(size, size == 80 ? 25 : 1000);
        TerminalView view;
        std::string first;
        renderFrame(screen, view, first);
        drawTick(screen, view, 1);
        ticks.push_back(drawTick(screen, view, 2));
        VtEmulator vt(screen.grid().width, screen.grid().height);
        vt.feed(first);
        for (const std::string& bytes : ticks.back().frames) vt.feed(bytes);
        EXPECT_EQ(vt.screen().substr(0, 16), "SYSTEM: WORKING\n");
    }
    // The clear marks the twelve rows that held the last tick, not the
    // screen's thousand; and both sizes send the same bytes.
    for (const Tick& tick : ticks) {
        EXPECT_EQ(tick.changed[0], std::make_pair(0, 11));
        EXPECT_EQ(tick.changed[1], std::make_pair(0, 11));
    }
    EXPECT_EQ(ticks[0].frames, ticks[1].frames);
}

// Cells past a row's content, in the grid and in what the terminal is known
// to show, are set to garbage behind the renderer's back: a renderer that
// looked at them would send them.
TEST(FlatCost, AFrameLooksAtNoCellPastTheContentOfTheRows) {
    const int size = 1000;
    auto drawn = [&](bool garbage) {
        Grid grid;
        resizeGrid(grid, size, size);
        for (size_t y = 0; y < workingScreen.size(); ++y) {
            for (size_t x = 0; x < workingScreen[y].size(); ++x)
                cellAt(grid, int(x), int(y)).ch = uint8_t(workingScreen[y][x]);
            markRowChanged(grid, int(y), int(workingScreen[y].size()));
        }
        for (int y = int(workingScreen.size()); y < size; ++y) markRowChanged(grid, y, 0);
        grid.cursor = {0, 12};
        TerminalView view;
        std::string bytes;
        renderFrame(grid, view, bytes);
        clearRowsChanged(grid);
        if (garbage) {
            for (Grid* g : {&grid, &view.shown})
                for (int y = 0; y < size; ++y)
                    for (int x = 40; x < size; ++x) cellAt(*g, x, y).ch = g == &grid ? 'X' : 'Y';
        }
        // A digit changes, and the line below is blanked.
        cellAt(grid, 19, 9).ch = '9';
        markRowChanged(grid, 9, 20);
        for (size_t x = 0; x < workingScreen[10].size(); ++x) cellAt(grid, int(x), 10).ch = ' ';
        markRowChanged(grid, 10, 0);
        bytes.clear();
        renderFrame(grid, view, bytes);
        std::string release;
        renderRelease(view, release);
        return std::make_pair(bytes, release);
    };
    const auto clean = drawn(false);
    const auto spoilt = drawn(true);
    EXPECT_EQ(spelledOut(spoilt.first), spelledOut(clean.first));
    EXPECT_EQ(spelledOut(spoilt.second), spelledOut(clean.second));
    EXPECT_EQ(spelledOut(clean.second), spelledOut("\x1b[m\x1b[?25h\x1b[13;1H"));
}

// The last used row follows the frames without a look at the rows below
// the ones they change: rows fill and empty, above, inside and below the span.
TEST(FlatCost, TheReleaseBytesFollowTheLastUsedRowFrameByFrame) {
    const struct {
        std::vector<std::pair<int, const char*>> rows;  // row, its new text ("" blanks it)
        int releaseRow;                                 // where the release bytes leave the cursor
    } steps[] = {
        {{{2, "TWO"}, {5, "FIVE"}, {8, "EIGHT"}}, 9},
        {{{8, ""}}, 6},
        {{{3, "THREE"}}, 6},
        {{{5, ""}}, 4},
        {{{2, ""}, {3, ""}}, 0},
        {{{9, "LAST"}}, 9},  // the last row: a new line scrolls the screen
    };
    Grid grid;
    resizeGrid(grid, 10, 10);
    TerminalView view;
    VtEmulator vt(10, 10);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.releaseRow);
        for (const auto& [y, text] : step.rows) {
            for (int x = 0; x < 10; ++x) cellAt(grid, x, y).ch = uint8_t(x < int(strlen(text)) ? text[x] : ' ');
            markRowChanged(grid, y, int(strlen(text)));
        }
        std::string bytes;
        renderFrame(grid, view, bytes);
        clearRowsChanged(grid);
        vt.feed(bytes);
        VtEmulator after = vt;
        std::string release;
        renderRelease(view, release);
        after.feed(release);
        EXPECT_EQ(after.cursorY(), step.releaseRow) << spelledOut(release);
        EXPECT_EQ(after.cursorX(), 0);
    }
}

}  // namespace
}  // namespace quellivax::platform::vt
