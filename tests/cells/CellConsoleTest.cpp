// The seam's grid half on a platform of cells: the input queue pumped when it
// is empty and the screen presented when it stays empty, no console while
// nothing is drawn, and one control handler that only its own removal takes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>

#include "platform/cells/CellConsole.h"

namespace quellivax::platform::cells {
namespace {

// A platform on cells whose pump hands over the events a test lines up, one
// pump at a time, and which counts its pumps and frames.
class CountingConsole final : public CellConsole {
public:
    // Taken from the front, one event for each pump, so that a test can tell from `pumps` when the
    // queue ran dry.
    std::deque<InputEvent> arriving;
    int pumps = 0;
    int frames = 0;

    using CellConsole::screen;
    void draw(bool drawn) { setDrawn(drawn); }

    bool writeStdout(const uint8_t*, size_t, size_t& written) override {
        written = 0;
        return false;
    }
    void beep(unsigned, unsigned) override {}
    bool inputIsConsole() override { return true; }
    void enableProcessedInput() override {}
    bool performanceFrequency(int64_t&) override { return false; }
    int64_t performanceCounter() override { return 0; }
    uint32_t tickCount() override { return 0; }
    bool wait(int64_t, int64_t) override { return false; }
    void wake() override {}
    int readStdinByte() override { return -1; }
    // May not return, so a test that got here would end the whole test program.
    [[noreturn]] void exitProcess(int) override { std::abort(); }

protected:
    void pumpInput() override {
        // Counted before the test for arrivals, so pumps that bring nothing count too.
        ++pumps;
        if (arriving.empty()) return;
        events().push(arriving.front());
        arriving.pop_front();
    }
    void present() override {
        ++frames;
        // Reports the frame to the screen as shown; nothing is drawn anywhere, and `frames` is the
        // only trace a test sees.
        screen().frameShown();
    }
};

// A key press with only the fields these tests compare; the rest keep their defaults.
InputEvent keyEvent(uint16_t virtualKey) {
    InputEvent event;
    event.key.keyDown = true;
    event.key.virtualKey = virtualKey;
    return event;
}

// The four pumps are the first peek, which brings A, the read that finds the queue empty again and
// brings B, and the last peek and read, which bring nothing. Only those last two present the
// screen, hence two frames.
TEST(CellConsole, AnEmptyQueueIsPumpedAndWhenItStaysEmptyTheScreenIsPresented) {
    CountingConsole console;
    console.arriving = {keyEvent('A'), keyEvent('B')};
    InputEvent event;
    ASSERT_TRUE(console.peekInput(event));
    EXPECT_EQ(event.key.virtualKey, 'A');
    ASSERT_TRUE(console.peekInput(event)) << "a peek leaves the event queued";
    EXPECT_EQ(console.pumps, 1) << "a queued event needs no pump";
    ASSERT_TRUE(console.readInput(event));
    EXPECT_EQ(event.key.virtualKey, 'A');
    ASSERT_TRUE(console.readInput(event));
    EXPECT_EQ(event.key.virtualKey, 'B');
    EXPECT_EQ(console.frames, 0) << "no frame while input is pending";

    EXPECT_FALSE(console.peekInput(event));
    EXPECT_FALSE(console.readInput(event));
    EXPECT_EQ(console.pumps, 4);
    EXPECT_EQ(console.frames, 2) << "each peek or read that finds nothing presents the screen";
}

// fillRow and setCursorPosition return nothing to check, so the test turns drawing on afterwards
// and looks for traces of them: the cursor must still be at 0,0 and row 1 must still have the
// default attribute, not 0x1F.
TEST(CellConsole, WhileNothingIsDrawnItIsNoConsole) {
    CountingConsole console;
    // Large enough for every position used below, so a refusal comes from drawing being off and
    // not from the range.
    console.screen().resize(10, 4);
    const Cell cells[] = {{'X', 7}};
    console.draw(false);
    ScreenBufferInfo info;
    bool visible = false;
    EXPECT_FALSE(console.screenBufferInfo(info));
    EXPECT_FALSE(console.cursorVisible(visible));
    EXPECT_FALSE(console.writeRow({0, 0}, cells, 1));
    console.fillRow({0, 1}, 5, 0x1F);
    console.setCursorPosition({3, 2});
    console.draw(true);
    ASSERT_TRUE(console.screenBufferInfo(info));
    EXPECT_EQ(info.cursor.x, 0);
    EXPECT_EQ(info.cursor.y, 0);
    EXPECT_EQ(cellAt(console.screen().grid(), 0, 0).ch, ' ');
    EXPECT_EQ(cellAt(console.screen().grid(), 0, 1).attribute, DefaultAttribute);
    // The same call that was refused above now succeeds: only the drawn state has changed.
    EXPECT_TRUE(console.writeRow({0, 0}, cells, 1));
    EXPECT_EQ(cellAt(console.screen().grid(), 0, 0).ch, 'X');
}

// Tells which handler ran and for what request: `first` stores 100 plus the type, `second` 200
// plus it. It is a global because the handlers are plain functions, with no object to write to.
uint32_t answered = 0;
bool first(uint32_t type) {
    answered = 100 + type;
    return true;
}
bool second(uint32_t type) {
    answered = 200 + type;
    return true;
}

// Requests are answered through a free function and not through the console, so the test must take
// its handler out again before it ends.
TEST(CellConsole, OneControlHandlerAnswersAndOnlyItsOwnRemovalTakesIt) {
    CountingConsole console;
    EXPECT_FALSE(answerControlRequest(CtrlCloseEvent)) << "no handler: not handled";
    console.setControlHandler(first, true);
    console.setControlHandler(second, true);
    EXPECT_TRUE(answerControlRequest(CtrlCloseEvent));
    EXPECT_EQ(answered, 200 + CtrlCloseEvent) << "the last one installed answers";
    // `second` has already replaced this one, so the removal names a handler that is not installed
    // and must change nothing.
    console.setControlHandler(first, false);
    // Cleared, and the next request is of another type, so the earlier answer cannot pass for a
    // new one.
    answered = 0;
    EXPECT_TRUE(answerControlRequest(CtrlLogoffEvent));
    EXPECT_EQ(answered, 200 + CtrlLogoffEvent) << "removing another handler leaves it";
    console.setControlHandler(second, false);
    EXPECT_FALSE(answerControlRequest(CtrlCloseEvent));
}

}  // namespace
}  // namespace quellivax::platform::cells
