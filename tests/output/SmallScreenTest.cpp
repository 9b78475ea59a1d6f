// Any bytes and operations on the smallest screens: nothing is ever written or
// placed outside the buffer, and the cursor stays inside the window.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "OutputTesting.h"

namespace quellivax::console::output {
namespace {

struct Size {
    int width;
    int bufferHeight;
    int windowHeight;
};

const Size sizes[] = {{1, 1, 1}, {2, 1, 1}, {1, 2, 2}, {2, 2, 2}, {3, 2, 2},
                      {2, 3, 3}, {5, 3, 3}, {3, 5, 2}, {4, 6, 3}, {9, 4, 4}};

std::string randomBytes(std::minstd_rand& random, size_t length) {
    std::string bytes;
    for (size_t i = 0; i < length; ++i) {
        uint32_t pick = random() % 4;
        // Control bytes often, so that the cursor moves and scrolls a lot.
        bytes += char(pick == 0 ? "\a\b\t\n\r"[random() % 5] : random() % 256);
    }
    return bytes;
}

void expectInside(const testing::MemoryConsole& console, const std::string& step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(console.outOfBufferCalls(), 0);
    platform::Coord cursor = console.cursor();
    platform::Rect window = console.window();
    EXPECT_GE(cursor.x, window.left);
    EXPECT_LE(cursor.x, window.right);
    EXPECT_GE(cursor.y, window.top);
    EXPECT_LE(cursor.y, window.bottom);
}

// Random operations on the layer; with `userMovesWindow` the window is also
// moved and resized between them, as a user may do at any time.
void runRandomOperations(bool userMovesWindow) {
    for (const Size& size : sizes) {
        SCOPED_TRACE(::testing::Message() << size.width << " x " << size.bufferHeight << " buffer, window of "
                                          << size.windowHeight << " rows");
        Console screen(size.width, size.bufferHeight, size.windowHeight);
        std::minstd_rand random(uint32_t(size.width * 100 + size.bufferHeight * 10 + size.windowHeight));
        clearScreen();
        std::string everyByte;
        for (int b = 0; b < 256; ++b) everyByte += char(b);
        writeRaw(everyByte);
        expectInside(screen.console, "every byte");
        printText(std::string(3000, 'x'), PrintEnd::NewLine);
        expectInside(screen.console, "a long item");
        for (int step = 0; step < 400; ++step) {
            std::string name;
            if (userMovesWindow && random() % 3 == 0) {
                int top = int(random() % uint32_t(size.bufferHeight));
                int bottom = top + int(random() % uint32_t(size.bufferHeight - top));
                screen.console.setWindow({0, int16_t(top), int16_t(size.width - 1), int16_t(bottom)});
            }
            switch (random() % 8) {
                case 0:
                    name = "printText";
                    printText(randomBytes(random, random() % 40), PrintEnd(random() % 3));
                    break;
                case 1:
                    name = "printEnd";
                    printEnd(PrintEnd(random() % 3));
                    break;
                case 2:
                    name = "printNumber";
                    printNumber(float(int(random() % 2000000) - 1000000) / 7.0f, PrintEnd(random() % 3));
                    break;
                case 3:
                    name = "writeRaw";
                    writeRaw(randomBytes(random, random() % 40));
                    break;
                case 4: {
                    int row = int(random() % 10) - 2;
                    int column = int(random() % 12) - 2;
                    name = "locateCursor " + std::to_string(row) + " " + std::to_string(column);
                    locateCursor(row, column, int(random() % 3) - 1);
                    break;
                }
                case 5:
                    name = "settlePendingLineFeed";
                    settlePendingLineFeed();
                    break;
                case 6:
                    name = "clearScreen";
                    if (random() % 4 == 0) clearScreen();
                    break;
                default:
                    name = "long writeRaw";
                    writeRaw(randomBytes(random, 1500));
                    break;
            }
            std::string where = "step " + std::to_string(step) + ": " + name;
            if (userMovesWindow) {
                SCOPED_TRACE(where);
                EXPECT_EQ(screen.console.outOfBufferCalls(), 0);
            } else {
                expectInside(screen.console, where);
            }
            if (::testing::Test::HasFailure()) return;
        }
    }
}

TEST(SmallScreen, AnyBytesAndOperationsStayInsideTheBuffer) { runRandomOperations(false); }

// The print region keeps its rows from the first clear, so a window moved
// towards the buffer's end would take it past the last row.
TEST(SmallScreen, AWindowMovedByTheUserNeverTakesWritesOutsideTheBuffer) { runRandomOperations(true); }

// A window of one row or one column is degenerate: the layer treats standard
// output as no console and writes the bytes as they are.
TEST(SmallScreen, ADegenerateWindowCountsAsNoConsole) {
    struct Case {
        int width;
        int height;
        bool console;
    };
    const Case cases[] = {{1, 1, false}, {5, 1, false}, {1, 5, false}, {2, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        Console screen(c.width, c.height);
        clearScreen();
        printText("ab", PrintEnd::NewLine);
        EXPECT_EQ(consoleScreen().isConsole, c.console);
        EXPECT_EQ(screen.console.stdoutBytes, c.console ? "" : "ab\r\n");
    }
}

// A window that shrinks to one row and grows again: the write that follows
// the growth still goes out as bytes, the next one is on the screen again.
TEST(SmallScreen, AWindowGrownAgainIsAConsoleAgain) {
    Console screen(5, 4);
    clearScreen();
    screen.console.setWindowHeight(1);
    printText("a", PrintEnd::Stay);
    EXPECT_FALSE(consoleScreen().isConsole);
    screen.console.setWindowHeight(4);
    printText("b", PrintEnd::Stay);
    printText("c", PrintEnd::Stay);
    EXPECT_EQ(screen.console.stdoutBytes, "b");
    EXPECT_EQ(screen.console.screen('_'), "ac_\n");
}

}  // namespace
}  // namespace quellivax::console::output
