// Scrolling at the bottom of the print region: a window that moves down a
// taller buffer, the buffer content moving up, and a window resized after
// the region was fixed.
#include <gtest/gtest.h>

#include <string>

#include "OutputTesting.h"

namespace quellivax::console::output {
namespace {

TEST(Scroll, WindowMovesDownATallerBufferUntilItsEnd) {
    struct Step {
        const char* line;
        int windowTop;
        const char* window;
        const char* buffer;
    };
    const Step steps[] = {
        {"1", 0, "1\n_\n", "1\n"},
        {"2", 0, "1\n2\n_\n", "1\n2\n"},
        {"3", 1, "2\n3\n_\n", "1\n2\n3\n"},
        {"4", 2, "3\n4\n_\n", "1\n2\n3\n4\n"},
        {"5", 3, "4\n5\n_\n", "1\n2\n3\n4\n5\n"},
        {"6", 3, "5\n6\n_\n", "2\n3\n4\n5\n6\n"},  // at the buffer's end the content moves
    };
    Console screen(4, 6, 3);
    clearScreen();
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << "after line " << step.line);
        printText(step.line, PrintEnd::NewLine);
        EXPECT_EQ(screen.console.window().top, step.windowTop);
        EXPECT_EQ(screen.console.window().bottom, step.windowTop + 2);
        EXPECT_EQ(screen.console.screen('_'), step.window);
        EXPECT_EQ(bufferText(screen.console), step.buffer);
    }
}

TEST(Scroll, OneWriteMovesTheWindowAndThenTheContent) {
    struct Case {
        int lineFeeds;
        int windowTop;
        int cursorRow;
        const char* buffer;
    };
    const Case cases[] = {
        {2, 0, 2, "a\n\nb\n"},
        {3, 1, 3, "a\n\n\nb\n"},
        {5, 3, 5, "a\n\n\n\n\nb\n"},  // the window moves by 3 rows at once
        {7, 3, 5, "\n\n\n\n\nb\n"},   // 3 rows by the window, 2 by the content
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.lineFeeds << " line feeds");
        Console screen(4, 6, 3);
        clearScreen();
        writeRaw(std::string("a").append(size_t(c.lineFeeds), '\n').append("b"));
        EXPECT_EQ(screen.console.window().top, c.windowTop);
        EXPECT_EQ(bufferText(screen.console), c.buffer);
        EXPECT_EQ(screen.console.cursor().y, c.cursorRow);
        EXPECT_EQ(screen.console.outOfBufferCalls(), 0);
    }
}

// The user scrolled the window back up the buffer: the cursor now stands
// below the print region, and the next write scrolls by the excess, which
// moves the window down to the cursor again instead of writing elsewhere.
TEST(Scroll, ACursorBelowTheRegionIsScrolledIntoIt) {
    Console screen(10, 20, 5);
    clearScreen();
    for (int i = 0; i < 8; ++i) printText(std::string("L") + std::to_string(i), PrintEnd::NewLine);
    EXPECT_EQ(screen.console.window().top, 4);
    screen.console.setWindow({0, 0, 9, 4});
    printText("X", PrintEnd::Stay);
    printText("Y", PrintEnd::Stay);
    EXPECT_EQ(screen.console.window().top, 4);
    EXPECT_EQ(screen.console.window().bottom, 8);
    EXPECT_EQ(screen.console.screen('_'), "L4\nL5\nL6\nL7\nXY_\n");
    EXPECT_EQ(bufferText(screen.console), "L0\nL1\nL2\nL3\nL4\nL5\nL6\nL7\nXY\n");
    EXPECT_EQ(screen.console.outOfBufferCalls(), 0);
}

// Moving more than half the rows leaves rows that the block move does not
// blank; they must end up blank too.
TEST(Scroll, ScrollByManyRows) {
    struct Case {
        int lineFeeds;
        const char* expected;
    };
    const Case cases[] = {
        {1, "2\n3\n4\n_\n"}, {2, "3\n4\n\n_\n"}, {3, "4\n\n\n_\n"}, {4, "\n\n\n_\n"}, {9, "\n\n\n_\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.lineFeeds << " line feeds");
        Console screen(5, 4);
        clearScreen();
        printText("1", PrintEnd::NewLine);
        printText("2", PrintEnd::NewLine);
        printText("3", PrintEnd::NewLine);
        printText("4", PrintEnd::Stay);
        writeRaw(std::string(size_t(c.lineFeeds), '\n'));
        EXPECT_EQ(screen.console.screen('_'), c.expected);
    }
}

// The region keeps the rows it had at the first clear; only those rows
// scroll and clear, and the window is never moved again.
TEST(Scroll, WindowResizedAfterTheFirstClear) {
    struct Case {
        int windowRows;
        const char* window;
    };
    const Case cases[] = {
        {2, "2\n3\n"},
        {6, "2\n3\n4\n5_\n\nZ\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "window of " << c.windowRows << " rows");
        Console screen(4, 6, 4);
        clearScreen();
        screen.console.putText(0, 5, "Z");
        screen.console.setWindowHeight(c.windowRows);

        for (const char* line : {"1", "2", "3", "4"}) printText(line, PrintEnd::NewLine);
        printText("5", PrintEnd::Stay);
        EXPECT_EQ(screen.console.screen('_'), c.window);
        EXPECT_EQ(bufferText(screen.console), "2\n3\n4\n5\n\nZ\n");

        writeRaw("\n\n\n");  // more than half of the region's 4 rows
        EXPECT_EQ(bufferText(screen.console), "5\n\n\n\n\nZ\n");
        EXPECT_EQ(screen.console.cursor().y, 3);

        clearScreen();
        EXPECT_EQ(bufferText(screen.console), "\n\n\n\n\nZ\n");
        EXPECT_EQ(screen.console.window().top, 0);
        EXPECT_EQ(screen.console.window().bottom, c.windowRows - 1);
    }
}

TEST(Scroll, CellsTakeTheConsoleAttributeOfTheMoment) {
    Console screen(3, 2);
    screen.console.setAttribute(0x2a);
    clearScreen();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(screen.console.cell(x, y).attribute, 0x2a);
    screen.console.setAttribute(0x1e);
    printText("ab", PrintEnd::NewLine);
    printText("c", PrintEnd::NewLine);  // scrolls in a blank row
    EXPECT_EQ(screen.console.screen('_'), "c\n_\n");
    EXPECT_EQ(screen.console.cell(0, 0).attribute, 0x1e);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(screen.console.cell(x, 1).attribute, 0x1e);
}

}  // namespace
}  // namespace quellivax::console::output
