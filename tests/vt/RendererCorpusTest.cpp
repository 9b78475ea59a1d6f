// The renderer's corpus: the game's own streams at 80x25 and 1000x1000 and
// seeded random frames at several sizes, each with and without the tty's CR
// before LF. Every frame brings the emulated terminal to the grid, and costs
// no more bytes than the renderer recorded in RendererCorpusBytes.h sent for it.
//
// To record the figures again (only ever for a renderer that sends fewer):
//   QUELLIVAX_RECORD_CORPUS=tests/vt/RendererCorpusBytes.h build/tests/vt_tests --gtest_filter='RendererCorpus.*'
// then tools/format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "GridConsole.h"
#include "RandomChanges.h"
#include "RendererCorpusBytes.h"
#include "game/GameLoop.h"
#include "platform/cells/Cp437.h"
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

// Whether the emulator shows the grid, cell by cell, with its cursor; the
// first difference otherwise.
::testing::AssertionResult shows(const VtEmulator& vt, const Grid& grid) {
    if (!vt.faults().empty()) return ::testing::AssertionFailure() << "fault: " << vt.faults().front();
    if (vt.width() != grid.width || vt.height() != grid.height)
        return ::testing::AssertionFailure() << "the terminal is " << vt.width() << "x" << vt.height();
    for (int y = 0; y < grid.height; ++y)
        for (int x = 0; x < grid.width; ++x) {
            const Cell& cell = cellAt(grid, x, y);
            if (vt.glyph(x, y) != cp437Glyph(cell.ch) || vt.attribute(x, y) != (cell.attribute & 0xFF))
                return ::testing::AssertionFailure() << "cell " << x << "," << y << " shows U+" << std::hex
                                                     << uint32_t(vt.glyph(x, y)) << " for byte " << int(cell.ch);
        }
    if (vt.cursorX() != grid.cursor.x || vt.cursorY() != grid.cursor.y || vt.cursorVisible() != grid.cursorVisible)
        return ::testing::AssertionFailure() << "cursor at " << vt.cursorX() << "," << vt.cursorY();
    return ::testing::AssertionSuccess();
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
    void atWait(GridConsole& console) {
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
    static void type(GridConsole& console, const testing::Keys& keys) {
        int64_t at = console.nowMs();
        for (const KeyEvent& press : keys.presses) console.scheduleKey(at += 150, press);
    }

    int speedAnswers_ = 0;
    int startAnswers_ = 0;
    bool stopped_ = false;
};

// One stream of the corpus: the bytes of each frame on the line.
struct Part {
    std::string name;
    std::vector<uint32_t> frameBytes;
};

// A whole game on the terminal's screen, its frames checked against the
// grid as they go out.
Part gameStream(int columns, int rows, bool lineFeedReturns) {
    Part part{"game " + std::to_string(columns) + "x" + std::to_string(rows) +
                  (lineFeedReturns ? ", LF returns" : ", LF only"),
              {}};
    SCOPED_TRACE(part.name);
    GridConsole console(columns, rows, lineFeedReturns);
    testing::TestEnvironment environment(console);
    // The generator is seeded from the clock: this start gives three repairs and a win.
    console.advanceMs(2025);
    Player player;
    size_t checked = 0;
    bool good = true;
    console.atWait = [&](GridConsole& c) {
        player.atWait(c);
        if (good && c.frames().size() != checked) {
            checked = c.frames().size();
            good = shows(c.terminal(), c.screen().grid());
            EXPECT_TRUE(good) << "after frame " << checked << ": " << spelledOut(c.frames().back());
        }
    };
    try {
        game::runGame();
    } catch (const testing::ProgramExit&) {}
    console.sendLastFrame();
    EXPECT_TRUE(shows(console.terminal(), console.screen().grid()));
    console.sendRelease();
    EXPECT_EQ(player.repairs, 3) << "the stream should hold the repair banner three times";
    for (const std::string& frame : console.frames()) part.frameBytes.push_back(bytesOnTheLine(frame, lineFeedReturns));
    return part;
}

// Seeded random frames straight through the renderer, each checked on the
// emulator.
Part randomFrames(int width, int height, unsigned seed, int steps, bool lineFeedReturns, bool resizes) {
    Part part{"random " + std::to_string(width) + "x" + std::to_string(height) + " seed " + std::to_string(seed) +
                  (resizes ? " with resizes" : "") + (lineFeedReturns ? ", LF returns" : ", LF only"),
              {}};
    SCOPED_TRACE(part.name);
    std::mt19937 random(seed);
    Grid grid;
    resizeGrid(grid, width, height);
    TerminalView view;
    view.lineFeedReturns = lineFeedReturns;
    VtEmulator vt(width, height, lineFeedReturns);
    for (int step = 0; step < steps; ++step) {
        if (changeAtRandom(grid, random, {width, height, resizes})) {
            vt = VtEmulator(grid.width, grid.height, lineFeedReturns);
            vt.feed("left over\r\nfrom before");
        }
        std::string bytes;
        renderFrame(grid, view, bytes);
        vt.feed(bytes);
        clearRowsChanged(grid);
        part.frameBytes.push_back(bytesOnTheLine(bytes, lineFeedReturns));
        ::testing::AssertionResult same = shows(vt, grid);
        if (!same) {
            ADD_FAILURE() << "step " << step << ": " << same.message() << "\n" << spelledOut(bytes);
            break;
        }
    }
    return part;
}

std::vector<Part> corpus() {
    std::vector<Part> parts;
    for (bool lineFeedReturns : {false, true}) {
        parts.push_back(gameStream(80, 25, lineFeedReturns));
        parts.push_back(gameStream(1000, 1000, lineFeedReturns));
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
            parts.push_back(randomFrames(s.width, s.height, s.seed, s.steps, lineFeedReturns, s.resizes));
    return parts;
}

uint64_t sum(const std::vector<uint32_t>& values) {
    uint64_t total = 0;
    for (uint32_t v : values) total += v;
    return total;
}

void record(const std::vector<Part>& parts, const char* path) {
    FILE* file = std::fopen(path, "w");
    ASSERT_NE(file, nullptr) << path;
    std::fprintf(file,
                 "// The bytes the renderer sent for each frame of its corpus (RendererCorpusTest.cpp), part\n"
                 "// by part: no later renderer may send more for any frame.\n"
                 "#pragma once\n\n#include <cstdint>\n#include <map>\n#include <string>\n#include <vector>\n\n"
                 "namespace quellivax::platform::vt {\n\n"
                 "inline const std::map<std::string, std::vector<uint32_t>>& recordedFrameBytes() {\n"
                 "    static const std::map<std::string, std::vector<uint32_t>> bytes = {\n");
    for (const Part& part : parts) {
        std::fprintf(file, "        {\"%s\",\n         {", part.name.c_str());
        for (size_t i = 0; i < part.frameBytes.size(); ++i)
            std::fprintf(file, "%s%u", i == 0 ? "" : ", ", part.frameBytes[i]);
        std::fprintf(file, "}},\n");
    }
    std::fprintf(file, "    };\n    return bytes;\n}\n\n}  // namespace quellivax::platform::vt\n");
    std::fclose(file);
}

TEST(RendererCorpus, EveryFrameShowsTheGridInNoMoreBytesThanRecorded) {
    const std::vector<Part> parts = corpus();
    if (const char* path = std::getenv("QUELLIVAX_RECORD_CORPUS")) {
        record(parts, path);
        GTEST_SKIP() << "recorded in " << path;
    }
    const auto& recorded = recordedFrameBytes();
    uint64_t before = 0, after = 0;
    std::printf("%-48s %7s %10s %10s\n", "part of the corpus", "frames", "recorded", "now");
    for (const Part& part : parts) {
        SCOPED_TRACE(part.name);
        auto found = recorded.find(part.name);
        if (found == recorded.end()) {
            ADD_FAILURE() << "no recorded figures for this part";
            continue;
        }
        const std::vector<uint32_t>& then = found->second;
        // Another number of frames means the stream itself changed (the game,
        // the generator or the moments a frame is sent), not the renderer.
        ASSERT_EQ(part.frameBytes.size(), then.size()) << "the frames are not those recorded";
        int dearer = 0;
        for (size_t i = 0; i < then.size(); ++i)
            if (part.frameBytes[i] > then[i] && ++dearer <= 3)
                ADD_FAILURE() << "frame " << i << ": " << part.frameBytes[i] << " bytes, recorded " << then[i];
        std::printf("%-48s %7zu %10llu %10llu\n", part.name.c_str(), then.size(), (unsigned long long)sum(then),
                    (unsigned long long)sum(part.frameBytes));
        before += sum(then);
        after += sum(part.frameBytes);
    }
    std::printf("%-48s %7s %10llu %10llu\n", "total", "", (unsigned long long)before, (unsigned long long)after);
}

}  // namespace
}  // namespace quellivax::platform::vt
