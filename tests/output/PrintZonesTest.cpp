// Print items: the 14-column zones, the print column that the print path
// counts, and the items that write nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "OutputTesting.h"

namespace quellivax::console::output {
namespace {

// Prints items through the output layer onto an in-memory console and reads the layer's print
// column from where the next item lands. A check builds its console, clears the screen so that the
// column starts at 0, prints, and then prints a "|" with Stay as a marker. The marker is needed
// because the column itself is not read here. The last test looks for block writes instead, since
// an item that writes nothing leaves no marker to find.
std::string digits(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += char('0' + i % 10);
    return text;
}

// The next zone starts at the first multiple of 14 beyond the print column, so 13 goes to 14 but
// 14 goes on to 28. From 55 the zone at 56 still fits in 80 columns. From 56 the next one would
// start at 70 with 10 columns left, so a new line starts instead.
TEST(PrintZones, NextItemPositionAfterNextZoneIn80Columns) {
    struct Case {
        int itemLength;
        int row;
        int column;
    };
    const Case cases[] = {
        {0, 0, 14},  // printEnd(NextZone) at column 0: 14 blanks
        {5, 0, 14},  {7, 0, 14},  {13, 0, 14}, {14, 0, 28}, {41, 0, 42},
        {42, 0, 56}, {55, 0, 56}, {56, 1, 0},  {70, 1, 0},  // too close to the right edge: a new line
        {80, 1, 14},                                        // a full row wrapped, so the print column is 0 again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "item of " << c.itemLength << " characters");
        Console screen;
        clearScreen();
        printText(digits(c.itemLength), PrintEnd::NextZone);
        printText("|", PrintEnd::Stay);
        std::vector<std::string> rows = screen.console.windowLines();
        // A missing marker gives npos, which equals no expected column, so the check fails then
        // too.
        EXPECT_EQ(rows[size_t(c.row)].find('|'), size_t(c.column));
        EXPECT_EQ(screen.console.cursor().x, c.column + 1);
        EXPECT_EQ(screen.console.cursor().y, c.row);
    }
}

TEST(PrintZones, PrintColumnAsThePrintPathCountsIt) {
    struct Case {
        const char* name;
        int width;
        std::function<void()> items;
        const char* expected;
    };
    const Case cases[] = {
        {"a width below 14 never starts a new line", 10, [] { printText("abc", PrintEnd::NextZone); },
         "abc\n"
         "    |_\n"},
        {"a narrow width starts a new line at once", 20, [] { printText("ab", PrintEnd::NextZone); },
         "ab\n"
         "|_\n"},
        {"the column counts from the last line break", 30,
         [] { printText("xxxxxxxxxxxxxxxxxx\r\nabcde", PrintEnd::NextZone); },
         "xxxxxxxxxxxxxxxxxx\n"
         "abcde         |_\n"},
        {"a carriage return restarts the column too", 30, [] { printText("abc\rde", PrintEnd::NextZone); },
         "de            |_\n"},
        {"the column wraps with the width", 10, [] { printText("abcdefghijkl", PrintEnd::NextZone); },
         "abcdefghij\n"
         "kl\n"
         "    |_\n"},
        {"the column wraps with the width across items", 30,
         [] {
             printText("xxxxxxxxxxxxxxxxxxxxxxxxx", PrintEnd::Stay);
             printText("abcdefghij", PrintEnd::NextZone);
         },
         "xxxxxxxxxxxxxxxxxxxxxxxxxabcde\n"
         "fghij         |_\n"},
        {"a zone 14 columns from the right edge starts a new line", 28, [] { printText("abc", PrintEnd::NextZone); },
         "abc\n"
         "|_\n"},
        {"writeRaw leaves the column alone", 30,
         [] {
             printText("abc", PrintEnd::Stay);
             writeRaw("12345");
             printEnd(PrintEnd::NextZone);
         },
         "abc12345           |_\n"},
        {"locateCursor with a column sets it", 30,
         [] {
             locateCursor(1, 10, -1);
             printEnd(PrintEnd::NextZone);
         },
         "              |_\n"},
        {"locateCursor without a column keeps it", 30,
         [] {
             printText("abc", PrintEnd::Stay);
             locateCursor(2, 0, -1);
             printEnd(PrintEnd::NextZone);
         },
         "abc\n"
         "              |_\n"},
        {"clearScreen sets it to 0", 30,
         [] {
             printText("abcdefgh", PrintEnd::Stay);
             clearScreen();
             printEnd(PrintEnd::NextZone);
         },
         "              |_\n"},
        {"an empty item with Stay writes nothing", 30,
         [] {
             printText("ab", PrintEnd::Stay);
             printText("", PrintEnd::Stay);
             printEnd(PrintEnd::Stay);
             printText("", PrintEnd::NewLine);
         },
         "ab\n"
         "|_\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Console screen(c.width, 4);
        clearScreen();
        c.items();
        printText("|", PrintEnd::Stay);
        EXPECT_EQ(screen.console.screen('_'), c.expected);
    }
}

TEST(PrintZones, EmptyItemsMakeNoBlockWrites) {
    Console screen(10, 3);
    clearScreen();
    printText("", PrintEnd::Stay);
    printEnd(PrintEnd::Stay);
    writeRaw("");
    EXPECT_TRUE(screen.console.blockWrites().empty());
    EXPECT_EQ(screen.console.screen('_'), "_\n");
}

}  // namespace
}  // namespace quellivax::console::output
