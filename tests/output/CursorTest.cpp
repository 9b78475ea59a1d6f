// The cursor operations of the line editor: locateCursor's range rule, result
// bits and visibility, cursorPosition and windowSize with their fallbacks, and
// what the first call of any operation sets up.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "OutputTesting.h"

namespace quellivax::console::output {
namespace {

TEST(Cursor, LocateCursorRangeResultAndVisibility) {
    struct Case {
        int row;
        int column;
        int visibility;
        bool visibleBefore;
        int result;
        int x;
        int y;
        bool visibleAfter;
    };
    // A 6 x 3 window with the cursor at column 3, row 2 (1-based).
    const Case cases[] = {
        {0, 0, -1, true, 0x10203, 2, 1, true},
        {3, 6, -1, true, 0x10306, 5, 2, true},
        {1, 1, 0, true, 0x10101, 0, 0, false},
        {0, 4, -1, true, 0x10204, 3, 1, true},
        {3, 0, 1, false, 0x00303, 2, 2, true},
        {2, 2, 5, false, 0x00202, 1, 1, true},
        // Out of range: as if both were 0, only the visibility applies.
        {4, 1, -1, true, 0x10203, 2, 1, true},
        {1, 7, -1, true, 0x10203, 2, 1, true},
        {-1, 2, -1, true, 0x10203, 2, 1, true},
        {2, -3, 0, true, 0x10203, 2, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "locateCursor(" << c.row << ", " << c.column << ", " << c.visibility
                                          << ") visible before " << c.visibleBefore);
        Console screen(6, 3);
        clearScreen();
        screen.console.setCursor(2, 1);
        if (!c.visibleBefore) screen.console.setCursorVisible(false);
        EXPECT_EQ(locateCursor(c.row, c.column, c.visibility), c.result);
        EXPECT_EQ(screen.console.cursor().x, c.x);
        EXPECT_EQ(screen.console.cursor().y, c.y);
        EXPECT_EQ(screen.console.visible(), c.visibleAfter);
    }
}

// The result keeps 8 bits of the column and of the row: a window wider or
// taller than 255 cells gives them modulo 256.
TEST(Cursor, LocateCursorsResultHoldsEightBitsOfEach) {
    const struct {
        int row;
        int column;
        int result;
    } cases[] = {
        {255, 255, 0x1FFFF},
        {2, 256, 0x10200},
        {256, 2, 0x10002},
        {2, 300, 0x1022C},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "row " << c.row << ", column " << c.column);
        Console screen(300, 300);
        clearScreen();
        EXPECT_EQ(locateCursor(c.row, c.column, -1), c.result);
        EXPECT_EQ(screen.console.cursor().x, c.column - 1);
        EXPECT_EQ(screen.console.cursor().y, c.row - 1);
    }
}

TEST(Cursor, UnknownVisibilityReadsAsHidden) {
    Console screen(6, 3);
    clearScreen();
    screen.console.failCursorInfo = true;
    EXPECT_EQ(locateCursor(2, 3, -1), 0x0203);
    EXPECT_EQ(screen.console.cursor().x, 2);
    EXPECT_EQ(screen.console.cursor().y, 1);
}

TEST(Cursor, PositionsAreRelativeToAWindowThatMovedDown) {
    Console screen(4, 6, 3);
    clearScreen();
    for (const char* line : {"1", "2", "3", "4", "5"}) printText(line, PrintEnd::NewLine);
    ASSERT_EQ(screen.console.window().top, 3);
    CursorPosition position = cursorPosition();
    EXPECT_EQ(position.column, 1);
    EXPECT_EQ(position.row, 3);
    EXPECT_EQ(locateCursor(1, 2, -1), 0x10102);
    EXPECT_EQ(screen.console.cursor().x, 1);
    EXPECT_EQ(screen.console.cursor().y, 3);
    writeRaw("x");
    EXPECT_EQ(screen.console.screen('_'), "4x_\n5\n");
}

// The rows that locateCursor accepts are the print region's, fixed at the first
// clear, not the resized window's.
TEST(Cursor, RowRangeFollowsThePrintRegion) {
    Console screen(4, 6, 4);
    clearScreen();
    screen.console.setWindowHeight(2);
    EXPECT_EQ(locateCursor(4, 2, -1), 0x10402);
    EXPECT_EQ(screen.console.cursor().y, 3);
    EXPECT_EQ(locateCursor(5, 1, -1), 0x10402);
    EXPECT_EQ(screen.console.cursor().y, 3);
}

// The layer sees a resized window at the end of its next console write.
TEST(Cursor, WindowSizeFollowsTheWindowAtTheNextWrite) {
    Console screen(4, 6, 4);
    clearScreen();
    screen.console.setWindowHeight(2);
    EXPECT_EQ(windowSize().rows, 4);
    settlePendingLineFeed();
    EXPECT_EQ(windowSize().rows, 2);
    EXPECT_EQ(windowSize().columns, 4);
}

// A window narrower than its buffer (a console window the user made
// narrower): the layer still counts the whole buffer width as the window's.
TEST(Cursor, AWindowNarrowerThanItsBufferSpansTheBufferWidth) {
    Console screen(20, 3);
    screen.console.setWindow({0, 0, 9, 2});
    clearScreen();
    writeRaw("abcdefghijklmno");
    EXPECT_EQ(windowSize().columns, 20);
    EXPECT_EQ(bufferText(screen.console), "abcdefghijklmno\n");
}

TEST(Cursor, PositionAndSizeWithAndWithoutAConsole) {
    struct Case {
        bool console;
        CursorPosition position;
        WindowSize size;
    };
    const Case cases[] = {
        {true, {4, 2}, {30, 7}},
        {false, {0, 0}, {80, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.console ? "console" : "redirected");
        Console screen(30, 7);
        screen.console.outputIsConsole = c.console;
        clearScreen();
        writeRaw("x\r\nabc");
        CursorPosition position = cursorPosition();
        EXPECT_EQ(position.column, c.position.column);
        EXPECT_EQ(position.row, c.position.row);
        WindowSize size = windowSize();
        EXPECT_EQ(size.columns, c.size.columns);
        EXPECT_EQ(size.rows, c.size.rows);
    }
}

TEST(FirstUse, AnyOperationSwitchesOnProcessedInputWhenInputIsAConsole) {
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"clearScreen", [] { clearScreen(); }},
        {"printText", [] { printText("a", PrintEnd::Stay); }},
        {"printNumber", [] { printNumber(1.0f, PrintEnd::Stay); }},
        {"printEnd", [] { printEnd(PrintEnd::Stay); }},
        {"beep", [] { beep(); }},
        {"writeRaw", [] { writeRaw(""); }},
        {"settlePendingLineFeed", [] { settlePendingLineFeed(); }},
        {"locateCursor", [] { locateCursor(0, 0, -1); }},
        {"cursorPosition", [] { cursorPosition(); }},
        {"windowSize", [] { windowSize(); }},
    };
    for (const auto& [name, operation] : operations) {
        for (bool inputConsole : {true, false}) {
            SCOPED_TRACE(::testing::Message() << name << (inputConsole ? " with" : " without") << " console input");
            Console screen(10, 3);
            screen.console.inputConsole = inputConsole;
            operation();
            EXPECT_EQ(screen.console.processedInputEnabled(), inputConsole);
        }
    }
}

TEST(FirstUse, PrintColumnStartsAtTheCursorColumn) {
    Console screen(80, 3);
    screen.console.setCursor(5, 1);
    printEnd(PrintEnd::NextZone);
    printText("|", PrintEnd::Stay);
    EXPECT_EQ(screen.console.screen('_'), "\n              |_\n");
}

// Without a clear, the first console write fixes the print region.
TEST(FirstUse, TheFirstWriteFixesTheRegionWhenNoClearCameFirst) {
    Console screen(4, 6, 3);
    printText("1", PrintEnd::NewLine);
    screen.console.setWindowHeight(5);
    for (const char* line : {"2", "3"}) printText(line, PrintEnd::NewLine);
    // The region is still the first 3 rows; it scrolled within them.
    EXPECT_EQ(bufferText(screen.console), "2\n3\n");
    EXPECT_EQ(screen.console.cursor().y, 2);
    EXPECT_EQ(screen.console.window().top, 0);
}

}  // namespace
}  // namespace quellivax::console::output
