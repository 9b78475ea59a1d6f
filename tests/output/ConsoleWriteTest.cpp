// The console write on small grids: wrapping at the right edge, the deferred
// line feed at the bottom-right cell, the control bytes and the block writes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "OutputTesting.h"

namespace quellivax::console::output {
namespace {

// A full row's last character moves the cursor to the next row, so the CR LF
// after it leaves an empty line; on the bottom row that scrolls twice, and a
// new line there scrolls at once.
TEST(ConsoleWrite, NewLinesAfterFullRowsAndOnTheBottomRow) {
    const struct {
        const char* name;
        std::vector<std::string> lines;  // each printed with NewLine
        const char* last;                // then printed with Stay
        const char* expected;
    } cases[] = {
        {"a full row followed by a new line leaves an empty line",
         {"ABCDE"},
         "x",
         "ABCDE\n"
         "\n"
         "x_\n"},
        {"a full bottom row followed by a new line scrolls twice",
         {"1", "2", "ABCDE"},
         "x",
         "ABCDE\n"
         "\n"
         "x_\n"},
        {"a new line on the bottom row scrolls at once",
         {"a", "b", "c"},
         "",
         "b\n"
         "c\n"
         "_\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Console screen(5, 3);
        clearScreen();
        for (const std::string& line : c.lines) printText(line, PrintEnd::NewLine);
        printText(c.last, PrintEnd::Stay);
        EXPECT_EQ(screen.console.screen('_'), c.expected);
    }
}

TEST(ConsoleWrite, TextEndingInTheBottomRightCellDefersTheScroll) {
    struct Case {
        const char* name;
        std::function<void()> next;
        const char* expected;
    };
    const Case cases[] = {
        {"nothing yet", [] {},
         "ab\n"
         "cd\n"
         "ABCD_\n"},
        {"next output scrolls first", [] { printText("x", PrintEnd::Stay); },
         "cd\n"
         "ABCDE\n"
         "x_\n"},
        {"settlePendingLineFeed scrolls", [] { settlePendingLineFeed(); },
         "cd\n"
         "ABCDE\n"
         "_\n"},
        {"clearScreen cancels it",
         [] {
             clearScreen();
             printText("x", PrintEnd::Stay);
         },
         "x_\n"},
        {"locateCursor cancels it",
         [] {
             locateCursor(2, 3, -1);
             writeRaw("x");
         },
         "ab\n"
         "cdx_\n"
         "ABCDE\n"},
        {"an empty raw write keeps it", [] { writeRaw(""); },
         "ab\n"
         "cd\n"
         "ABCD_\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Console screen(5, 3);
        clearScreen();
        printText("ab", PrintEnd::NewLine);
        printText("cd", PrintEnd::NewLine);
        printText("ABCDE", PrintEnd::Stay);
        c.next();
        EXPECT_EQ(screen.console.screen('_'), c.expected);
    }
}

TEST(ConsoleWrite, SettlingWithNothingPendingChangesNothing) {
    Console screen(5, 3);
    clearScreen();
    printText("ab", PrintEnd::Stay);
    settlePendingLineFeed();
    EXPECT_EQ(screen.console.screen('_'), "ab_\n");
}

TEST(ConsoleWrite, ControlBytes) {
    struct Case {
        int width;
        const char* bytes;
        const char* expected;
    };
    const Case cases[] = {
        {5, "\bA", "A_\n"},                    // BS at the left edge stays
        {5, "ab\b\b\bc", "c_\n"},              // stops at the left edge; the cursor hides the b
        {5, "abcdefg\b\b\bX", "abcde\nX_\n"},  // never to the row above
        {5, "abc\b\b", "a_c\n"},               // nothing is erased
        {5, "abc\rX", "X_c\n"},
        {5, "ab\ncd", "ab\ncd_\n"},    // LF is a carriage return too
        {5, "abcde\b", "abcde\n_\n"},  // the wrap already stands on the next row
        {20, "a\tb", "a       b_\n"},
        {20, "\t|", "        |_\n"},
        {20, "12345678\tc", "12345678        c_\n"},  // at a tab stop: 8 blanks
        {20, "XXXXXXXXXXXX\r\t!", "        !_XX\n"},  // a tab writes blanks
        // From the last column: 5 blanks, 4 of them on the next row.
        {20, "xxxxxxxxxxxxxxxxxxx\t|", "xxxxxxxxxxxxxxxxxxx\n    |_\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "width " << c.width << " bytes " << ::testing::PrintToString(std::string(c.bytes)));
        Console screen(c.width, 3);
        clearScreen();
        writeRaw(c.bytes);
        EXPECT_EQ(screen.console.screen('_'), c.expected);
    }
}

TEST(ConsoleWrite, EveryOtherByteIsOneCell) {
    Console screen(8, 3);
    clearScreen();
    const std::string bytes("\x0b\x0c\x00\x7f\x80\xff\x1b", 7);
    writeRaw(bytes);
    for (size_t i = 0; i < bytes.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "byte " << int(uint8_t(bytes[i])));
        EXPECT_EQ(screen.console.cell(int(i), 0).ch, uint8_t(bytes[i]));
    }
    EXPECT_EQ(screen.console.cursor().x, 7);
    EXPECT_EQ(screen.console.cursor().y, 0);
}

TEST(ConsoleWrite, BelBeepsBeforeTheBytesBeforeItAreShown) {
    Console screen(8, 3);
    clearScreen();
    std::vector<std::string> screensAtBeep;
    screen.console.onBeep = [&](testing::MemoryConsole& console) { screensAtBeep.push_back(console.screen('_')); };
    writeRaw("ab\acd");
    writeRaw("\a");
    EXPECT_EQ(screensAtBeep, (std::vector<std::string>{"_\n", "abcd_\n"}));
    EXPECT_EQ(screen.console.screen('_'), "abcd_\n");
    ASSERT_EQ(screen.console.beeps().size(), 2u);
    for (const testing::MemoryConsole::Beep& beep : screen.console.beeps()) {
        EXPECT_EQ(beep.frequency, 1000u);
        EXPECT_EQ(beep.durationMs, 250u);
    }
}

// The beep lasts 250 ms whether the platform's tone lasts its time (a
// console's Beep) or returns as it starts (a terminal's bell): the rest is
// waited out on the clock of the waits, and a key typed meanwhile does not
// shorten it.
TEST(ConsoleWrite, BeepLastsItsTone) {
    const struct {
        const char* how;
        void (*sound)();
    } ways[] = {{"beep", [] { beep(); }}, {"a BEL written", [] { writeRaw("\a"); }}};
    for (const auto& way : ways)
        for (bool toneLasts : {true, false})
            for (bool counter : {true, false}) {
                SCOPED_TRACE(std::string(way.how) + (toneLasts ? ", a tone that lasts" : ", a tone that returns") +
                             (counter ? "" : ", on the tick count"));
                Console screen;
                screen.console.beepLastsItsTone = toneLasts;
                screen.console.hasPerformanceCounter = counter;
                screen.console.advanceMs(7);
                screen.console.scheduleText(100, "k");
                way.sound();
                ASSERT_EQ(screen.console.beeps().size(), 1u);
                EXPECT_EQ(screen.console.beeps()[0].frequency, 1000u);
                EXPECT_EQ(screen.console.beeps()[0].durationMs, 250u);
                EXPECT_EQ(screen.console.nowMs(), 257);
                for (const testing::MemoryConsole::Sleep& sleep : screen.console.sleeps())
                    EXPECT_FALSE(sleep.wakeOnInput) << "a wait of the beep that a key ends";
            }
}

// Printable bytes go out in runs of at most 1024, each run in row segments of
// one block write each.
TEST(ConsoleWrite, RunsAreWrittenInRowSegments) {
    Console screen(300, 10);
    clearScreen();
    std::string text;
    for (int i = 0; i < 2000; ++i) text += char('a' + i % 26);
    writeRaw(text);
    std::vector<std::vector<int>> segments;
    for (const testing::MemoryConsole::BlockWrite& write : screen.console.blockWrites())
        segments.push_back({write.x, write.y, write.count});
    EXPECT_EQ(segments, (std::vector<std::vector<int>>{{0, 0, 300},
                                                       {0, 1, 300},
                                                       {0, 2, 300},
                                                       {0, 3, 124},  // the first run ends at 1024
                                                       {124, 3, 176},
                                                       {0, 4, 300},
                                                       {0, 5, 300},
                                                       {0, 6, 200}}));
    std::vector<std::string> rows = screen.console.bufferLines();
    std::string shown;
    for (int y = 0; y < 7; ++y) shown += rows[size_t(y)];
    EXPECT_EQ(shown.substr(0, text.size()), text);
    EXPECT_EQ(screen.console.cursor().x, 200);
    EXPECT_EQ(screen.console.cursor().y, 6);
}

// A run holds at most 1024 bytes: one block write up to them, a second one
// for the byte after.
TEST(ConsoleWrite, RunsHoldUpTo1024Bytes) {
    const struct {
        size_t bytes;
        std::vector<std::vector<int>> segments;
    } cases[] = {
        {1023, {{0, 0, 1023}}},
        {1024, {{0, 0, 1024}}},
        {1025, {{0, 0, 1024}, {1024, 0, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bytes << " bytes");
        Console screen(1100, 3);
        clearScreen();
        writeRaw(std::string(c.bytes, 'x'));
        std::vector<std::vector<int>> segments;
        for (const testing::MemoryConsole::BlockWrite& write : screen.console.blockWrites())
            segments.push_back({write.x, write.y, write.count});
        EXPECT_EQ(segments, c.segments);
        EXPECT_EQ(screen.console.windowLines()[0], std::string(c.bytes, 'x') + std::string(1100 - c.bytes, ' '));
        EXPECT_EQ(screen.console.cursor().x, int(c.bytes));
    }
}

// The console stops answering between two writes: the write uses attribute 7
// and the region's top-left cell, and the window it reads afterwards is
// degenerate, so output goes out as plain bytes until it answers again.
TEST(ConsoleWrite, AFailedQueryUsesTheFallbacks) {
    Console screen(10, 4);
    screen.console.setAttribute(0x1e);
    clearScreen();
    printText("abc", PrintEnd::NewLine);
    screen.console.outputIsConsole = false;
    printText("XY", PrintEnd::Stay);
    screen.console.outputIsConsole = true;
    EXPECT_EQ(screen.console.screen(), "XYc\n");
    EXPECT_EQ(screen.console.cell(0, 0).attribute, 7);
    EXPECT_EQ(screen.console.cell(2, 0).attribute, 0x1e);
    printText("Z", PrintEnd::Stay);
    EXPECT_EQ(screen.console.stdoutBytes, "Z");
    EXPECT_EQ(screen.console.screen(), "XYc\n");
    // That plain write found the console answering again.
    printText("W", PrintEnd::Stay);
    EXPECT_EQ(screen.console.screen('_'), "XYW_\n");
}

// The region's top-left cell of a failed query is the window's, after the
// window moved down a taller buffer.
TEST(ConsoleWrite, AFailedQueryWritesAtTheTopOfAWindowThatMovedDown) {
    Console screen(10, 6, 3);
    clearScreen();
    for (const char* line : {"1", "2", "3", "4"}) printText(line, PrintEnd::NewLine);
    screen.console.outputIsConsole = false;
    printText("XY", PrintEnd::Stay);
    screen.console.outputIsConsole = true;
    EXPECT_EQ(bufferText(screen.console), "1\n2\nXY\n4\n");
}

TEST(ConsoleWrite, AFailedBlockWriteEndsItsRunQuietly) {
    Console screen(5, 3);
    clearScreen();
    screen.console.failBlockWrites = true;
    writeRaw("abcdefgh");
    EXPECT_EQ(screen.console.screen(), "");
    EXPECT_EQ(screen.console.blockWrites().size(), 1u);
    screen.console.failBlockWrites = false;
    writeRaw("xy\r\nz");
    EXPECT_EQ(screen.console.screen('_'), "xy\nz_\n");
}

}  // namespace
}  // namespace quellivax::console::output
