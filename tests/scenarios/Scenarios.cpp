// The shared console scenarios: wrapping, the held line feed, scrolling, a
// window over a taller buffer and the line editor's keys, with their screens.
#include "tests/scenarios/Scenarios.h"

#include <string_view>

#include "console/input/LineInput.h"
#include "console/output/Output.h"
#include "tests/support/Keys.h"

namespace quellivax::testing::scenarios {

namespace {

using console::output::PrintEnd;

using namespace testing::key;
using testing::Keys;

void printLines(int from, int to, std::string_view prefix) {
    for (int i = from; i <= to; ++i)
        console::output::printText(std::string(prefix) + std::to_string(i), PrintEnd::NewLine);
}

constexpr std::string_view FullRow = "ABCDEFGHIJKLMNOPQRST";  // as wide as the 20-column scenarios

// The closing bar makes trailing blanks in the answer visible. The prompt "? " takes two of the 20
// columns, so the first row holds 18 characters. After 30 typed characters Up goes back 20
// positions, from index 30 to 10, and X lands between j and k. After 19 there are no 20 positions
// to go back, so Up stays; after 20 it reaches index 0.
std::string oneAnswer() {
    console::output::clearScreen();
    return console::input::inputLine() + "|";
}

// Puts the prompt on the bottom row. Of 25 typed letters 18 fit beside it and 7 wrap, which
// scrolls once; Enter scrolls again, so 1 and 2 are gone from the expected screen.
std::string answerOnBottomRow() {
    console::output::clearScreen();
    printLines(1, 4, "");
    return console::input::inputLine() + "|";
}

}  // namespace

// The table is built at the first call and lives until the program ends, so references into it
// stay valid. The run functions are only stored here. In the expected screens the underscore is
// the cursor, and blank rows below the last used one are left out.
const std::vector<Scenario>& allScenarios() {
    static const std::vector<Scenario> scenarios = {
        {.name = "a full-width line then a new line leaves an empty line",
         .console = {.width = 20, .bufferHeight = 5, .windowHeight = 5},
         .run =
             [] {
                 console::output::clearScreen();
                 // Twenty letters fill the row and wrap to the second; the new line then moves on
                 // to the third.
                 console::output::printText(FullRow, PrintEnd::NewLine);
                 console::output::printText("next", PrintEnd::Stay);
                 return std::string();
             },
         .expectedScreen = R"(ABCDEFGHIJKLMNOPQRST

next_
)"},
        {.name = "lines one short of, as wide as and one past the width",
         .console = {.width = 20, .bufferHeight = 8, .windowHeight = 8},
         .run =
             [] {
                 console::output::clearScreen();
                 console::output::printText(FullRow.substr(1), PrintEnd::NewLine);
                 console::output::printText(FullRow, PrintEnd::NewLine);
                 // The wrap happens inside this text, before the U, so the new line leaves no
                 // empty row as it does after exactly 20 letters.
                 console::output::printText(std::string(FullRow) + "U", PrintEnd::NewLine);
                 console::output::printText("next", PrintEnd::Stay);
                 return std::string();
             },
         .expectedScreen = R"(BCDEFGHIJKLMNOPQRST
ABCDEFGHIJKLMNOPQRST

ABCDEFGHIJKLMNOPQRST
U
next_
)"},
        {.name = "a full-width line and a new line on the bottom row scroll by two",
         .console = {.width = 20, .bufferHeight = 5, .windowHeight = 5},
         .run =
             [] {
                 console::output::clearScreen();
                 printLines(1, 4, "");
                 // The wrap scrolls once and the new line once more: 1 and 2 leave the window, and
                 // an empty row stays above the cursor.
                 console::output::printText(FullRow, PrintEnd::NewLine);
                 return std::string();
             },
         .expectedScreen = R"(3
4
ABCDEFGHIJKLMNOPQRST

_
)"},
        {.name = "text ending in the bottom-right cell holds its line feed",
         .console = {.width = 20, .bufferHeight = 5, .windowHeight = 5},
         .run =
             [] {
                 console::output::clearScreen();
                 printLines(1, 4, "");
                 // Wrapping here would scroll the 1 away, so the line feed waits. The cursor stays
                 // on the last cell, where its mark covers the T.
                 console::output::printText(FullRow, PrintEnd::Stay);
                 return std::string();
             },
         .expectedScreen = R"(1
2
3
4
ABCDEFGHIJKLMNOPQRS_
)"},
        {.name = "the held line feed comes before the next text",
         .console = {.width = 20, .bufferHeight = 5, .windowHeight = 5},
         .run =
             [] {
                 console::output::clearScreen();
                 printLines(1, 4, "");
                 console::output::printText(FullRow, PrintEnd::Stay);
                 // The scroll takes the 1 off the top, then x goes to the start of the new bottom
                 // row.
                 console::output::printText("x", PrintEnd::Stay);
                 return std::string();
             },
         .expectedScreen = R"(2
3
4
ABCDEFGHIJKLMNOPQRST
x_
)"},
        {.name = "placing the cursor cancels the held line feed",
         .console = {.width = 20, .bufferHeight = 5, .windowHeight = 5},
         .run =
             [] {
                 console::output::clearScreen();
                 printLines(1, 4, "");
                 console::output::printText(FullRow, PrintEnd::Stay);
                 // No row has scrolled: Z replaces the 1, and the T shows again because the cursor
                 // has left its cell.
                 console::output::locateCursor(1, 1, -1);
                 console::output::writeRaw("Z");
                 return std::string();
             },
         .expectedScreen = R"(Z_
2
3
4
ABCDEFGHIJKLMNOPQRST
)"},
        {.name = "lines past the bottom scroll the window's content up",
         .console = {.width = 20, .bufferHeight = 5, .windowHeight = 5},
         .run =
             [] {
                 console::output::clearScreen();
                 printLines(1, 7, "line ");
                 return std::string();
             },
         .expectedScreen = R"(line 4
line 5
line 6
line 7
_
)"},
        {.name = "print zones of 14 columns",
         .console = {.width = 80, .bufferHeight = 5, .windowHeight = 5},
         .run =
             [] {
                 console::output::clearScreen();
                 // ROBOT takes columns 0 to 4 and nine blanks pad it to column 14; STATE ends at
                 // 18 and its padding leaves the cursor at 28.
                 console::output::printText("ROBOT", PrintEnd::NextZone);
                 console::output::printText("STATE", PrintEnd::NextZone);
                 return std::string();
             },
         .expectedScreen = R"(ROBOT         STATE         _
)"},
        {.name = "a window over a taller buffer moves down it, keeping the earlier lines",
         .console = {.width = 20, .bufferHeight = 8, .windowHeight = 4},
         .run =
             [] {
                 console::output::clearScreen();
                 // After L3 the cursor is on the window's last row; L4 to L6 move the window down
                 // to rows 4 to 7 of the 8, so no content has to move.
                 printLines(1, 6, "L");
                 return std::string();
             },
         .expectedScreen = R"(L4
L5
L6
_
)",
         .expectedBuffer = R"(L1
L2
L3
L4
L5
L6
)"},
        {.name = "once the window reaches the buffer's end the buffer's content moves",
         .console = {.width = 20, .bufferHeight = 8, .windowHeight = 4},
         .run =
             [] {
                 console::output::clearScreen();
                 // The window reaches the last buffer row after L7. L8, L9 and L10 then shift the
                 // content by one row each, which drops L1 to L3.
                 printLines(1, 10, "L");
                 return std::string();
             },
         .expectedScreen = R"(L8
L9
L10
_
)",
         .expectedBuffer = R"(L4
L5
L6
L7
L8
L9
L10
)"},
        {.name = "editor: insert in the middle, then append at the end",
         .console = {.width = 20, .bufferHeight = 5, .windowHeight = 5},
         .keys = Keys{"abc", Left, Left, "X", End, "d", Enter}.presses,
         .run = oneAnswer,
         .expectedResult = "aXbcd|",
         .expectedScreen = R"(? aXbcd
_
)"},
        {.name = "editor: home, delete, right, backspace",
         .console = {.width = 20, .bufferHeight = 5, .windowHeight = 5},
         .keys = Keys{"abcd", Home, Delete, Right, "\b", Enter}.presses,
         .run = oneAnswer,
         .expectedResult = "cd|",
         .expectedScreen = R"(? cd
_
)"},
        {.name = "editor: escape clears the line, tab goes to the next stop",
         .console = {.width = 20, .bufferHeight = 5, .windowHeight = 5},
         .keys = Keys{"ab\x1b", "x\ty", Enter}.presses,
         .run = oneAnswer,
         .expectedResult = "x       y|",
         .expectedScreen = R"(? x       y
_
)"},
        {.name = "editor: up and down move by a row within a wrapped line",
         .console = {.width = 20, .bufferHeight = 5, .windowHeight = 5},
         .keys = Keys{"abcdefghijklmnopqrstuvwxyz0123", Up, "X", Down, "Y", Enter}.presses,
         .run = oneAnswer,
         .expectedResult = "abcdefghijXklmnopqrstuvwxyz0123Y|",
         .expectedScreen = R"(? abcdefghijXklmnopq
rstuvwxyz0123Y
_
)"},
        {.name = "editor: up stays one short of a full row and moves at a full row",
         .console = {.width = 20, .bufferHeight = 5, .windowHeight = 5},
         .keys = Keys{"abcdefghijklmnopqrs", Up, "t", Up, "X", Enter}.presses,
         .run = oneAnswer,
         .expectedResult = "Xabcdefghijklmnopqrst|",
         .expectedScreen = R"(? Xabcdefghijklmnopq
rst
_
)"},
        {.name = "editor: typing on the bottom row scrolls, an insertion rewraps the line",
         .console = {.width = 20, .bufferHeight = 5, .windowHeight = 5},
         .keys = Keys{"abcdefghijklmnopqrstuvwxy", Home, "X", Enter}.presses,
         .run = answerOnBottomRow,
         .expectedResult = "Xabcdefghijklmnopqrstuvwxy|",
         .expectedScreen = R"(3
4
? Xabcdefghijklmnopq
rstuvwxy
_
)"},
    };
    return scenarios;
}

}  // namespace quellivax::testing::scenarios
