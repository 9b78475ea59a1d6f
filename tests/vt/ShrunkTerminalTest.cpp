// A terminal smaller than the console's buffer is a window onto it: the
// buffer keeps its size, so that what the game draws meanwhile is drawn as at
// full size and is whole once the terminal grows back; the terminal shows the
// part of it around the cursor, and a key typed meanwhile lands where it
// would at full size.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "VirtualTerminal.h"
#include "game/GameLoop.h"
#include "tests/support/FirstStatusScreen.h"
#include "tests/support/ScreenText.h"
#include "tests/support/TestEnvironment.h"

namespace quellivax::platform::vt {
namespace {

using namespace cells;

void put(GridScreen& screen, int x, int y, std::string_view text) {
    std::vector<Cell> cells;
    for (char c : text) cells.push_back({uint8_t(c), DefaultAttribute});
    screen.writeRow({int16_t(x), int16_t(y)}, cells.data(), int(cells.size()));
}

// The `columns` x `rows` cells of `lines` from (x, y), as the emulator shows them.
std::string cut(const std::vector<std::string>& lines, int x, int y, int columns, int rows) {
    std::vector<std::string> kept;
    for (int row = y; row < y + rows; ++row)
        kept.push_back(size_t(row) < lines.size() && size_t(x) < lines[size_t(row)].size()
                           ? lines[size_t(row)].substr(size_t(x), size_t(columns))
                           : "");
    return testing::trimmedRows(std::move(kept));
}

TEST(ShrunkTerminal, AKeyTypedWhileShrunkLandsBehindThePromptOnceGrownBack) {
    // While small the terminal shows the rows above the cursor, which stands
    // behind the typed 3 on row 11.
    const struct {
        int columns, rows;
        std::string shown;
        int cursorX, cursorY;
    } sizes[] = {{20, 5, "\nCOOKIES PRODUCED:  0\nMINUTES LEFT:  60\nINPUT SPEED (1-5)\n? 3\n", 3, 4},
                 {10, 3, "MINUTES LE\nINPUT SPEE\n? 3\n", 3, 2},
                 {80, 1, "? 3\n", 3, 0},
                 {1, 1, "", 0, 0},
                 {3, 25, "UEL\nYST\nOBO\nLUV\nAXI\nORV\nULK\n\nOOK\nINU\nNPU\n 3\n", 2, 11}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
        VirtualTerminal console(80, 25);
        testing::TestEnvironment environment(console);
        enum { AtSpeedPrompt, Shrunk, GrownBack, Done } phase = AtSpeedPrompt;
        std::string whileShrunk, afterwards;
        int cursorX = -1, cursorY = -1;
        console.atWait = [&](VirtualTerminal& c) {
            if (c.pendingEvents() > 0) return;
            const Grid& grid = c.screen().grid();
            switch (phase) {
                case AtSpeedPrompt:
                    if (grid.cursor.x != 2) return;
                    c.resizeTerminal(size.columns, size.rows);
                    c.keyboard().scheduleText(c.nowMs() + 100, "3");
                    phase = Shrunk;
                    return;
                case Shrunk:
                    whileShrunk = c.terminal().screen();
                    cursorX = c.terminal().cursorX();
                    cursorY = c.terminal().cursorY();
                    c.resizeTerminal(80, 25);
                    c.keyboard().scheduleText(c.nowMs() + 100, "\r");
                    phase = GrownBack;
                    return;
                case GrownBack:
                    if (grid.cursor.x != 2) return;
                    afterwards = c.terminal().screen(U'_');
                    c.keyboard().scheduleText(c.nowMs() + 100, "q\r\r");
                    phase = Done;
                    return;
                case Done:
                    return;
            }
        };
        try {
            game::runGame();
        } catch (const testing::ProgramExit&) {}
        EXPECT_EQ(whileShrunk, size.shown);
        EXPECT_EQ(cursorX, size.cursorX);
        EXPECT_EQ(cursorY, size.cursorY);
        EXPECT_EQ(afterwards, testing::FirstStatusScreen + "INPUT SPEED (1-5)\n" +
                                  "? 3\n"
                                  "ENTER S TO START OR Q TO QUIT.\n"
                                  "? _\n");
    }
}

// The game played on a console of 80x25 and on a terminal resized every
// other frame (at its waits: the ticks, the beeps and the repair's animation) to
// one cell, one row, one column and sizes of every kind up to 80x25: its
// buffer holds at each frame what the console's holds, each frame is the
// window's size and shows the buffer's cells around the cursor, and grown
// back the terminal shows the console's whole screen.
TEST(ShrunkTerminal, ATerminalResizedEveryOtherFrameLosesNoCell) {
    struct Seen {
        std::vector<std::string> rows;
        Coord cursor;
        bool visible;
    };
    // The player: an answer at each prompt (a wait without a time limit with
    // nothing typed ahead): a speed, the start, the repair, and half a speed.
    auto player = [](testing::MemoryConsole& c, size_t pendingElsewhere, size_t& answered) {
        static const char* const answers[] = {"5\r", "s\r", "r\r", "2."};
        if (c.sleepRequestMs() != testing::MemoryConsole::NoTimeLimit || c.pendingEvents() + pendingElsewhere > 0)
            return;
        if (answered < std::size(answers)) c.scheduleText(c.nowMs(), answers[answered++]);
    };
    // Both consoles' beeps are a terminal's, whose call returns as the tone
    // starts: the screen is seen at each wait, a beep's included.
    std::vector<Seen> seen;
    std::string finalScreen;
    bool repairAsked = false;
    {
        testing::MemoryConsole console(80, 25);
        console.beepLastsItsTone = false;
        testing::TestEnvironment environment(console);
        size_t answered = 0;
        console.onSleep = [&](testing::MemoryConsole& c) {
            seen.push_back({c.bufferLines(), c.cursor(), c.visible()});
            repairAsked = repairAsked || c.screen().find("ENTER R TO REPLACE BROKEN PART") != std::string::npos;
            player(c, 0, answered);
        };
        EXPECT_THROW(game::runGame(), testing::WaitsForever);
        finalScreen = console.screen();
    }
    ASSERT_TRUE(repairAsked) << "the game should have come to a repair";

    std::mt19937 random(27);
    std::vector<std::pair<int, int>> sizes = {{1, 1}, {80, 1}, {1, 25}, {20, 5}, {2, 2}, {79, 24}, {80, 25}};
    for (int i = 0; i < 20; ++i) sizes.emplace_back(1 + int(random() % 80), 1 + int(random() % 25));
    VirtualTerminal console(80, 25);
    testing::TestEnvironment environment(console);
    size_t frames = 0, answered = 0;
    int columns = 80, rows = 25;
    // After each frame: the buffer, the frame, and now and then another size.
    auto check = [&](VirtualTerminal& c) {
        ASSERT_LT(frames, seen.size());
        const Seen& expected = seen[frames];
        SCOPED_TRACE("frame " + std::to_string(frames) + " at " + std::to_string(columns) + "x" + std::to_string(rows));
        const Grid& grid = c.screen().grid();
        ASSERT_EQ(grid.width, 80);
        ASSERT_EQ(grid.height, 25);
        std::vector<std::string> buffer;
        for (int y = 0; y < 25; ++y) {
            std::string row;
            for (int x = 0; x < 80; ++x) row += char(cellAt(grid, x, y).ch);
            buffer.push_back(row);
        }
        EXPECT_EQ(buffer, expected.rows);
        const Coord origin = c.screen().windowOrigin();
        const VtEmulator& shown = c.terminal();
        EXPECT_TRUE(shown.faults().empty()) << shown.faults().front();
        EXPECT_EQ(c.view().shown.width, columns);
        EXPECT_EQ(c.view().shown.height, rows);
        EXPECT_EQ(shown.screen(), cut(expected.rows, origin.x, origin.y, columns, rows));
        EXPECT_EQ(origin.x + shown.cursorX(), expected.cursor.x);
        EXPECT_EQ(origin.y + shown.cursorY(), expected.cursor.y);
        EXPECT_EQ(shown.cursorVisible(), expected.visible);
        // A size kept for two frames: the second sends only what changed.
        if (frames % 2 == 0) {
            std::tie(columns, rows) = sizes[frames / 2 % sizes.size()];
            c.resizeTerminal(columns, rows);
        }
        ++frames;
    };
    console.atWait = [&](VirtualTerminal& c) {
        check(c);
        player(c.keyboard(), c.pendingEvents() - c.keyboard().pendingEvents(), answered);
    };
    EXPECT_THROW(game::runGame(), testing::WaitsForever);
    EXPECT_EQ(frames, seen.size());
    EXPECT_GT(frames, 2 * sizes.size()) << "every size should have been tried";
    console.resizeTerminal(80, 25);
    console.sendLastFrame();
    EXPECT_EQ(console.terminal().screen(), finalScreen);
}

// The buffer keeps its size whatever the screen's, and the program sees it
// as a console whose window is all of it; the screen's window moves the
// least that keeps the cursor in it, never past the buffer's edges, and a
// screen of another size shows the buffer from as far up and left as the
// cursor lets it.
TEST(ShrunkTerminal, TheBufferKeepsItsSizeAndTheWindowFollowsTheCursor) {
    GridScreen screen;
    screen.resize(80, 25);
    screen.setCursorPosition({2, 11});
    const struct {
        const char* what;
        int columns, rows;
        Coord cursor;
        Coord origin;
    } steps[] = {
        {"shrunk with the cursor inside", 20, 5, {2, 11}, {0, 7}},
        {"the cursor moved within the window", 20, 5, {15, 9}, {0, 7}},
        {"right, past its edge", 20, 5, {30, 9}, {11, 7}},
        {"down, past its edge", 20, 5, {30, 20}, {11, 16}},
        {"to the bottom-right cell", 20, 5, {79, 24}, {60, 20}},
        {"back to the top-left cell, as a clear puts it", 20, 5, {0, 0}, {0, 0}},
        {"a row of its own", 80, 1, {5, 24}, {0, 24}},
        {"a column of its own", 1, 25, {5, 24}, {5, 0}},
        {"one cell", 1, 1, {7, 3}, {7, 3}},
        {"the cursor moved up", 1, 1, {7, 1}, {7, 1}},
        {"taller: from the top, with the cursor", 1, 3, {7, 1}, {7, 0}},
        {"grown back", 80, 25, {7, 3}, {0, 0}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.columns != screen.columns() || step.rows != screen.rows()) screen.resize(step.columns, step.rows);
        screen.setCursorPosition(step.cursor);
        ScreenBufferInfo info;
        screen.screenBufferInfo(info);
        EXPECT_EQ(info.size.x, 80);
        EXPECT_EQ(info.size.y, 25);
        EXPECT_EQ(info.window.top, 0);
        EXPECT_EQ(info.window.bottom, 24);
        EXPECT_EQ(info.window.right, 79);
        EXPECT_EQ(screen.windowOrigin().x, step.origin.x);
        EXPECT_EQ(screen.windowOrigin().y, step.origin.y);
        const Grid& frame = screen.nextFrame();
        EXPECT_EQ(frame.width, step.columns);
        EXPECT_EQ(frame.height, step.rows);
        EXPECT_EQ(frame.cursor.x, step.cursor.x - step.origin.x);
        EXPECT_EQ(frame.cursor.y, step.cursor.y - step.origin.y);
        screen.frameShown();
    }
}

// While the screen is smaller than the buffer, each frame brings the window
// up to date from the rows that changed, and shows other cells where it moved.
TEST(ShrunkTerminal, TheWindowFollowsTheChangesWhileShrunk) {
    GridScreen screen;
    screen.resize(80, 25);
    for (int y = 0; y < 16; ++y) put(screen, 0, y, "LINE " + std::to_string(y) + " OF THE SCREEN");
    TerminalView view;
    std::string bytes;
    renderFrame(screen, view, bytes);
    screen.resize(20, 5);
    view.valid = false;
    VtEmulator vt(20, 5);
    const std::string before =
        "LINE 0 OF THE SCREEN\nLINE 1 OF THE SCREEN\nLINE 2 OF THE SCREEN\nLINE 3 OF THE SCREEN\nLINE 4 OF THE "
        "SCREEN\n";
    const std::string top =
        "LINE 0 OF THE SCREEN\nLINE ONEF THE SCREEN\nLINE 2 OF THE SCREEN\nLINE 3 OF THE SCREEN\nLINE 4 OF THE "
        "SCREEN\n";
    const struct {
        const char* what;
        std::function<void()> change;
        std::string shown;
        int cursorX, cursorY;
    } steps[] = {
        {"the top rows", [] {}, before, 0, 0},
        {"a change inside the window and one below it",
         [&] {
             put(screen, 5, 1, "ONE");
             put(screen, 0, 15, "HIDDEN");
         },
         top, 0, 0},
        {"the cursor moved down: the window with it",
         [&] {
             screen.setCursorPosition({3, 15});
         },
         "LINE 11 OF THE SCREE\nLINE 12 OF THE SCREE\nLINE 13 OF THE SCREE\nLINE 14 OF THE SCREE\nHIDDEN5 OF THE "
         "SCREE\n",
         3, 4},
        {"a row blanked in it, one changed above it",
         [&] {
             screen.fillRow({4, 13}, 76, DefaultAttribute);
             put(screen, 0, 2, "TWO");
         },
         "LINE 11 OF THE SCREE\nLINE 12 OF THE SCREE\nLINE\nLINE 14 OF THE SCREE\nHIDDEN5 OF THE SCREE\n", 3, 4},
        {"the cursor a row below, as a line feed on the bottom row puts it: the window a row down, nothing changed",
         [&] {
             screen.setCursorPosition({3, 16});
         },
         "LINE 12 OF THE SCREE\nLINE\nLINE 14 OF THE SCREE\nHIDDEN5 OF THE SCREE\n", 3, 4},
        {"back up, to the top",
         [&] {
             screen.setCursorPosition({0, 0});
         },
         "LINE 0 OF THE SCREEN\nLINE ONEF THE SCREEN\nTWOE 2 OF THE SCREEN\nLINE 3 OF THE SCREEN\nLINE 4 OF THE "
         "SCREEN\n",
         0, 0},
        {"right, past the window's edge",
         [&] {
             screen.setCursorPosition({25, 2});
         },
         " OF THE SCREEN\nNEF THE SCREEN\n OF THE SCREEN\n OF THE SCREEN\n OF THE SCREEN\n", 19, 2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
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
// window shows what was written while the terminal was large.
TEST(ShrunkTerminal, AWindowCutAgainShowsWhatWasWrittenMeanwhile) {
    GridScreen screen;
    screen.resize(80, 25);
    auto put = [&screen](int y, std::string_view text) {
        std::vector<Cell> cells;
        for (char c : text) cells.push_back({uint8_t(c), DefaultAttribute});
        screen.writeRow({0, int16_t(y)}, cells.data(), int(cells.size()));
    };
    put(0, "FIRST");
    put(20, "FAR BELOW");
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
