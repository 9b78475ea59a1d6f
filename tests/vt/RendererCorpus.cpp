// The renderer's corpus and its replay on a terminal.
#include "RendererCorpus.h"

#include <algorithm>
#include <random>

#include "RandomChanges.h"
#include "VirtualTerminal.h"
#include "game/GameLoop.h"
#include "platform/vt/Renderer.h"
#include "tests/support/Keys.h"
#include "tests/support/TestEnvironment.h"
#include "tests/vt/VtEmulator.h"

namespace quellivax::platform::vt {

namespace {

using namespace cells;

// The bytes of a frame that reach the terminal: the tty adds a CR to each LF
// when it turns LF into CR LF.
uint32_t bytesOnTheLine(const std::string& bytes, bool lineFeedReturns) {
    return uint32_t(bytes.size() + (lineFeedReturns ? size_t(std::count(bytes.begin(), bytes.end(), '\n')) : 0));
}

std::string rowText(const Grid& grid, int y) {
    std::string text;
    for (int x = 0; x < grid.width; ++x) text += char(cellAt(grid, x, y).ch);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// A player who answers every request at its prompt, a key at a time: wrong
// answers and edits first, then speed 3; a stop in the third minute, then
// speed 5 to the end; "r" for every repair.
class Player {
public:
    void atWait(VirtualTerminal& console) {
        if (console.pendingEvents() > 0) return;
        const Grid& grid = console.screen().grid();
        const int row = grid.cursor.y;
        const std::string line = rowText(grid, row);
        if (row > 0 && rowText(grid, row - 1) == "TO STOP PRESS S") {
            for (int y = 0; y < row && !stopped_; ++y)
                if (rowText(grid, y) == "MINUTES ELAPSED: 3") {
                    stopped_ = true;
                    type(console, "s");
                }
            return;
        }
        if (grid.cursor.x != 2 || line != "?") return;
        // The request is the nearest line above that is not a prompt.
        int above = row - 1;
        while (above >= 0 && rowText(grid, above).rfind("? ", 0) == 0) --above;
        const std::string request = above >= 0 ? rowText(grid, above) : "";
        using namespace testing::key;
        if (request == "INPUT SPEED (1-5)") {
            static const testing::Keys speeds[] = {
                {"9", Backspace, "12", Enter}, {"abc", Left, Left, "x", End, Enter}, {"3", Enter}};
            type(console, speedAnswers_ < 3 ? speeds[speedAnswers_++] : testing::Keys{"5", Enter});
        } else if (request == "ENTER S TO START OR Q TO QUIT.") {
            type(console, startAnswers_++ == 0 ? testing::Keys{"go", Enter} : testing::Keys{"s", Enter});
        } else if (request == "ENTER R TO REPLACE BROKEN PART") {
            ++repairs;
            type(console, {"r", Enter});
        } else {
            type(console, testing::Keys{Enter});
        }
    }

    int repairs = 0;

private:
    // A key every 150 ms, so that each is echoed in a frame of its own.
    static void type(VirtualTerminal& console, const testing::Keys& keys) {
        int64_t at = console.nowMs();
        for (const KeyEvent& press : keys.presses) console.keyboard().scheduleKey(at += 150, press);
    }

    int speedAnswers_ = 0;
    int startAnswers_ = 0;
    bool stopped_ = false;
};

// Feeds one frame to the terminal and holds it to the grid; false (and the
// test failed) at the part's first frame the terminal does not show.
bool replayed(CorpusTerminal& terminal, CorpusPart& part, const std::string& bytes, const Grid& grid,
              bool lineFeedReturns) {
    part.frameBytes.push_back(bytesOnTheLine(bytes, lineFeedReturns));
    part.bytes += bytes.size();
    if (part.mismatches > 0) return false;
    terminal.feed(bytes);
    ::testing::AssertionResult shown = terminal.shows(grid);
    if (shown) return true;
    ++part.mismatches;
    ADD_FAILURE() << part.name << ", frame " << part.frameBytes.size() - 1 << ": " << shown.message() << "\n"
                  << spelledOut(bytes);
    return false;
}

// A whole game on the terminal's screen, its frames held to the grid as they go out.
CorpusPart gameStream(CorpusTerminal& terminal, int columns, int rows, bool lineFeedReturns) {
    CorpusPart part;
    part.name = "game " + std::to_string(columns) + "x" + std::to_string(rows) +
                (lineFeedReturns ? ", LF returns" : ", LF only");
    VirtualTerminal console(columns, rows, lineFeedReturns);
    testing::TestEnvironment environment(console);
    terminal.reset(columns, rows, lineFeedReturns, false);
    // The generator is seeded from the clock: this start gives three repairs and a win.
    console.keyboard().advanceMs(2025);
    Player player;
    console.atWait = [&](VirtualTerminal& c) { player.atWait(c); };
    // The initial clear went out as the console opened.
    for (const std::string& opening : console.frames())
        replayed(terminal, part, opening, console.screen().grid(), lineFeedReturns);
    console.onFrame = [&](VirtualTerminal& c, const std::string& bytes) {
        replayed(terminal, part, bytes, c.screen().grid(), lineFeedReturns);
    };
    try {
        game::runGame();
    } catch (const testing::ProgramExit&) {}
    console.sendLastFrame();
    console.sendRelease();
    const std::string& release = console.frames().back();
    part.frameBytes.push_back(bytesOnTheLine(release, lineFeedReturns));
    part.bytes += release.size();
    if (part.mismatches == 0) {
        terminal.feed(release);
        const TerminalView& view = console.view();
        EXPECT_TRUE(terminal.releasedAt(std::min(view.lastUsedRow + 1, rows - 1))) << part.name;
    }
    EXPECT_EQ(player.repairs, 3) << part.name << ": the stream should hold the repair banner three times";
    return part;
}

}  // namespace

CorpusPart replayRandomFrames(CorpusTerminal& terminal, int width, int height, unsigned seed, int steps,
                              bool lineFeedReturns, bool resizes) {
    CorpusPart part;
    part.name = "random " + std::to_string(width) + "x" + std::to_string(height) + " seed " + std::to_string(seed) +
                (resizes ? " with resizes" : "") + (lineFeedReturns ? ", LF returns" : ", LF only");
    std::mt19937 random(seed);
    Grid grid;
    resizeGrid(grid, width, height);
    TerminalView view;
    view.lineFeedReturns = lineFeedReturns;
    terminal.reset(width, height, lineFeedReturns, false);
    for (int step = 0; step < steps; ++step) {
        if (changeAtRandom(grid, random, {width, height, resizes}))
            terminal.reset(grid.width, grid.height, lineFeedReturns, true);
        std::string bytes;
        renderFrame(grid, view, bytes);
        clearRowsChanged(grid);
        if (!replayed(terminal, part, bytes, grid, lineFeedReturns)) break;
    }
    return part;
}

std::vector<CorpusPart> replayCorpus(CorpusTerminal& terminal) {
    std::vector<CorpusPart> parts;
    for (bool lineFeedReturns : {false, true}) {
        parts.push_back(gameStream(terminal, 80, 25, lineFeedReturns));
        parts.push_back(gameStream(terminal, 1000, 1000, lineFeedReturns));
    }
    const struct {
        int width, height;
        unsigned seed;
        int steps;
        bool resizes;
    } sizes[] = {{80, 25, 101, 400, false}, {80, 25, 102, 300, true},  {132, 43, 103, 300, false},
                 {20, 8, 104, 600, true},   {7, 3, 105, 300, false},   {2, 5, 106, 200, true},
                 {1, 1, 107, 100, false},   {200, 60, 108, 100, true}, {1024, 1024, 109, 6, false}};
    for (bool lineFeedReturns : {false, true})
        for (const auto& s : sizes)
            parts.push_back(
                replayRandomFrames(terminal, s.width, s.height, s.seed, s.steps, lineFeedReturns, s.resizes));
    return parts;
}

}  // namespace quellivax::platform::vt
