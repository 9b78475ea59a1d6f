// A terminal shrunk while the game waits at a prompt and grown back: what was
// typed meanwhile lands where the program put its cursor, and what follows
// goes below it, not over the robots; the small terminal shows the corner of
// the screen with the cursor inside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "GridConsole.h"
#include "game/GameLoop.h"
#include "tests/support/Keys.h"
#include "tests/support/TestEnvironment.h"

namespace quellivax::platform::vt {
namespace {

using namespace cells;

const char* const StatusScreen =
    "QUELLIVAX\n"
    "SYSTEM: STOPPED\n"
    "ROBOT STATUS\n"
    "PLUVASK        MIXES DOUGH\n"
    "DAXIL          ROLLS DOUGH\n"
    "MORVE          CUTS COOKIES\n"
    "TULKI          PUTS COOKIES IN OVEN\n"
    "\n"
    "COOKIES PRODUCED:  0\n"
    "MINUTES LEFT:  60\n"
    "INPUT SPEED (1-5)\n";

// The top-left `columns` x `rows` of a screen's text, as the emulator gives it.
std::string corner(const std::string& screen, int columns, int rows) {
    std::istringstream lines(screen);
    std::vector<std::string> kept;
    std::string line;
    while (int(kept.size()) < rows && std::getline(lines, line)) {
        line = line.substr(0, size_t(columns));
        kept.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
    }
    while (!kept.empty() && kept.back().empty()) kept.pop_back();
    std::string text;
    for (const std::string& row : kept) text += row + "\n";
    return text;
}

TEST(ShrunkTerminal, AKeyTypedWhileShrunkLandsBehindThePromptOnceGrownBack) {
    const struct { int columns, rows; } sizes[] = {{20, 5}, {10, 3}, {80, 1}, {1, 1}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
        GridConsole console(80, 25);
        testing::TestEnvironment environment(console);
        enum { AtSpeedPrompt, Shrunk, GrownBack, Done } phase = AtSpeedPrompt;
        std::string whileShrunk, afterwards;
        int cursorX = -1, cursorY = -1;
        console.atWait = [&](GridConsole& c) {
            if (c.pendingEvents() > 0) return;
            const Grid& grid = c.screen().grid();
            switch (phase) {
                case AtSpeedPrompt:
                    if (grid.cursor.x != 2) return;
                    c.resizeTerminal(size.columns, size.rows);
                    c.scheduleText(c.nowMs() + 100, "3");
                    phase = Shrunk;
                    return;
                case Shrunk:
                    whileShrunk = c.terminal().screen();
                    cursorX = c.terminal().cursorX();
                    cursorY = c.terminal().cursorY();
                    c.resizeTerminal(80, 25);
                    c.scheduleText(c.nowMs() + 100, "\r");
                    phase = GrownBack;
                    return;
                case GrownBack:
                    if (grid.cursor.x != 2) return;
                    afterwards = c.terminal().screen(U'_');
                    c.scheduleText(c.nowMs() + 100, "q\r\r");
                    phase = Done;
                    return;
                case Done:
                    return;
            }
        };
        try {
            game::runGame();
        } catch (const testing::ProgramExit&) {}
        EXPECT_EQ(whileShrunk, corner(StatusScreen, size.columns, size.rows));
        // Behind the typed 3, shown inside the small terminal.
        EXPECT_EQ(cursorX, std::min(3, size.columns - 1));
        EXPECT_EQ(cursorY, std::min(11, size.rows - 1));
        EXPECT_EQ(afterwards, std::string(StatusScreen) +
                                  "? 3\n"
                                  "ENTER S TO START OR Q TO QUIT.\n"
                                  "? _\n");
    }
}

// The buffer takes a smaller screen's size once that loses nothing: at once
// when everything fits, else once what is past it has been blanked (as the
// program's next clear does) and the cursor stands inside.
TEST(ShrunkTerminal, TheBufferTakesTheSmallerSizeOnceNothingIsLost) {
    const struct {
        const char* what;
        int textRow, textColumn;  // where "TEXT" stands
        Coord cursor;
        bool clearFirst;
        int columns, rows;  // the buffer then
    } cases[] = {
        {"everything inside", 3, 10, {5, 4}, false, 20, 5},
        {"a row below", 7, 0, {0, 0}, false, 80, 25},
        {"text past the right edge", 0, 18, {0, 0}, false, 80, 25},
        {"the cursor below", 0, 0, {0, 12}, false, 80, 25},
        {"after a clear", 20, 60, {0, 12}, true, 20, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GridScreen screen;
        screen.resize(80, 25);
        std::vector<Cell> text;
        for (char ch : std::string("TEXT")) text.push_back({uint8_t(ch), DefaultAttribute});
        screen.writeRow({int16_t(c.textColumn), int16_t(c.textRow)}, text.data(), int(text.size()));
        screen.setCursorPosition(c.cursor);
        screen.resize(20, 5);
        if (c.clearFirst) {
            for (int y = 24; y >= 0; --y) screen.fillRow({0, int16_t(y)}, 80, DefaultAttribute);
            screen.setCursorPosition({0, 0});
        }
        ScreenBufferInfo info;
        screen.screenBufferInfo(info);
        EXPECT_EQ(info.size.x, c.columns);
        EXPECT_EQ(info.size.y, c.rows);
    }
}

// While the screen is smaller than the buffer, each frame brings its corner
// up to date from the rows that changed, the cursor kept inside it.
TEST(ShrunkTerminal, TheCornerFollowsTheChangesWhileShrunk) {
    GridScreen screen;
    screen.resize(80, 25);
    auto put = [&screen](int x, int y, std::string_view text) {
        std::vector<Cell> cells;
        for (char c : text) cells.push_back({uint8_t(c), DefaultAttribute});
        screen.writeRow({int16_t(x), int16_t(y)}, cells.data(), int(cells.size()));
    };
    for (int y = 0; y < 12; ++y) put(0, y, "LINE " + std::to_string(y) + " OF THE SCREEN");
    TerminalView view;
    std::string bytes;
    renderFrame(screen, view, bytes);
    screen.resize(20, 5);
    view.valid = false;
    VtEmulator vt(20, 5);
    const struct {
        std::function<void()> change;
        std::string shown;
        int cursorX, cursorY;
    } steps[] = {
        {[] {},
         "LINE 0 OF THE SCREEN\nLINE 1 OF THE SCREEN\nLINE 2 OF THE SCREEN\nLINE 3 OF THE SCREEN\nLINE 4 OF THE "
         "SCREEN\n",
         0, 0},
        {[&] {
             put(5, 1, "ONE");
             put(0, 15, "HIDDEN");
             screen.setCursorPosition({30, 20});
         },
         "LINE 0 OF THE SCREEN\nLINE ONEF THE SCREEN\nLINE 2 OF THE SCREEN\nLINE 3 OF THE SCREEN\nLINE 4 OF THE "
         "SCREEN\n",
         19, 4},
        {[&] {
             screen.fillRow({0, 0}, 80, DefaultAttribute);
             screen.fillRow({4, 3}, 76, DefaultAttribute);
             screen.setCursorPosition({2, 1});
         },
         "\nLINE ONEF THE SCREEN\nLINE 2 OF THE SCREEN\nLINE\nLINE 4 OF THE SCREEN\n", 2, 1},
        {[&] { put(0, 0, "BACK"); }, "BACK\nLINE ONEF THE SCREEN\nLINE 2 OF THE SCREEN\nLINE\nLINE 4 OF THE SCREEN\n",
         2, 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.shown);
        step.change();
        bytes.clear();
        renderFrame(screen, view, bytes);
        vt.feed(bytes);
        EXPECT_TRUE(vt.faults().empty());
        EXPECT_EQ(vt.screen(), step.shown);
        EXPECT_EQ(vt.cursorX(), step.cursorX);
        EXPECT_EQ(vt.cursorY(), step.cursorY);
    }
}

// Shrunk, grown back, written to and shrunk to the same size again: the
// corner shows what was written while the terminal was large.
TEST(ShrunkTerminal, ACornerCutAgainShowsWhatWasWrittenMeanwhile) {
    GridScreen screen;
    screen.resize(80, 25);
    auto put = [&screen](int y, std::string_view text) {
        std::vector<Cell> cells;
        for (char c : text) cells.push_back({uint8_t(c), DefaultAttribute});
        screen.writeRow({0, int16_t(y)}, cells.data(), int(cells.size()));
    };
    put(0, "FIRST");
    put(20, "FAR BELOW");  // keeps the grid at 80x25 while the terminal is small
    TerminalView view;
    std::string bytes;
    for (const auto& [columns, rows] : {std::pair{20, 5}, std::pair{80, 25}}) {
        screen.resize(columns, rows);
        view.valid = false;
        renderFrame(screen, view, bytes);
    }
    put(0, "SECOND");
    renderFrame(screen, view, bytes);
    screen.resize(20, 5);
    view.valid = false;
    bytes.clear();
    renderFrame(screen, view, bytes);
    VtEmulator vt(20, 5);
    vt.feed(bytes);
    EXPECT_TRUE(vt.faults().empty());
    EXPECT_EQ(vt.screen(), "SECOND\n");
}

}  // namespace
}  // namespace quellivax::platform::vt
