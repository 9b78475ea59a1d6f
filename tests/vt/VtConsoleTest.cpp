// The VT console's own steps, on the virtual terminal: the initial clear,
// raw text between two frames, and the bell at the end of the beep's frame.
#include <gtest/gtest.h>

#include <string>

#include "VirtualTerminal.h"
#include "console/output/Output.h"
#include "tests/support/TestEnvironment.h"
#include "tests/vt/VtEmulator.h"

namespace quellivax::platform::vt {
namespace {

void put(VirtualTerminal& console, int x, int y, std::string_view text) {
    std::vector<Cell> cells;
    for (char c : text) cells.push_back({uint8_t(c), cells::DefaultAttribute});
    console.writeRow({int16_t(x), int16_t(y)}, cells.data(), int(cells.size()));
}

// Opening clears the terminal at once, whatever it showed before.
TEST(VtConsole, OpeningClearsTheTerminal) {
    VirtualTerminal console(12, 3);
    ASSERT_EQ(console.frames().size(), 1u);
    VtEmulator shown(12, 3);
    shown.feed("left over\r\nfrom before");
    shown.feed(console.frames()[0]);
    EXPECT_EQ(shown.screen(U'_'), "_\n");
}

// Raw text goes out after the frame of what the program drew before it, as
// glyphs; the terminal then shows what the grid does not know, so the next
// frame draws the screen whole, changed or not.
TEST(VtConsole, RawTextFollowsTheFrameAndTheNextFrameDrawsTheScreenWhole) {
    VirtualTerminal console(12, 3);
    put(console, 0, 0, "GRID");
    console.setCursorPosition({4, 0});
    const uint8_t text[] = {'x', 0x01, 0x1b, 0xdb};
    size_t written = 0;
    ASSERT_TRUE(console.writeStdout(text, sizeof text, written));
    EXPECT_EQ(written, sizeof text);
    ASSERT_EQ(console.frames().size(), 3u);
    EXPECT_EQ(console.terminal().screen(), "GRIDx\u263a\u2190\u2588\n");
    EXPECT_TRUE(console.terminal().faults().empty()) << console.terminal().faults().front();

    console.sendLastFrame();
    ASSERT_EQ(console.frames().size(), 4u) << "an unchanged grid drawn again after raw text";
    VtEmulator shown(12, 3);
    shown.feed("left over\r\nfrom before");
    shown.feed(console.frames()[3]);
    EXPECT_EQ(shown.screen(U'_'), "GRID_\n") << "the frame after raw text draws everything";

    console.textFails = true;
    EXPECT_FALSE(console.writeStdout(text, sizeof text, written));
    EXPECT_EQ(written, 0u) << "raw text that did not go out";
}

// A beep's bell ends the frame the beep's wait sends, once; the beep lasts
// its 250 ms on the virtual clock, with the bell's frame at its start.
TEST(VtConsole, TheBellEndsTheFrameOfTheBeepsWait) {
    VirtualTerminal console(12, 3);
    testing::TestEnvironment environment(console);
    console::output::printText("TICK", console::output::PrintEnd::Stay);
    console::output::beep();
    EXPECT_EQ(console.nowMs(), 250);
    ASSERT_GE(console.frames().size(), 2u);
    const std::string& beepFrame = console.frames().back();
    ASSERT_FALSE(beepFrame.empty());
    EXPECT_EQ(beepFrame.back(), '\a');
    EXPECT_EQ(console.terminal().bells(), 1);
    EXPECT_EQ(console.terminal().screen(), "TICK\n");
    console::output::printText("!", console::output::PrintEnd::Stay);
    console.sendLastFrame();
    EXPECT_EQ(console.terminal().bells(), 1) << "the bell rang again in the next frame";
}

}  // namespace
}  // namespace quellivax::platform::vt
