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

std::string oneAnswer() {
    console::output::clearScreen();
    return console::input::inputLine() + "|";
}

std::string answerOnBottomRow() {
    console::output::clearScreen();
    printLines(1, 4, "");
    return console::input::inputLine() + "|";
}

}  // namespace

const std::vector<Scenario>& allScenarios() {
    static const std::vector<Scenario> scenarios = {
        {"a full-width line then a new line leaves an empty line",
         {20, 5, 5},
         {},
         [] {
             console::output::clearScreen();
             console::output::printText(FullRow, PrintEnd::NewLine);
             console::output::printText("next", PrintEnd::Stay);
             return std::string();
         },
         "",
         R"(ABCDEFGHIJKLMNOPQRST

next_
)",
         ""},
        {"a full-width line and a new line on the bottom row scroll by two",
         {20, 5, 5},
         {},
         [] {
             console::output::clearScreen();
             printLines(1, 4, "");
             console::output::printText(FullRow, PrintEnd::NewLine);
             return std::string();
         },
         "",
         R"(3
4
ABCDEFGHIJKLMNOPQRST

_
)",
         ""},
        {"text ending in the bottom-right cell holds its line feed",
         {20, 5, 5},
         {},
         [] {
             console::output::clearScreen();
             printLines(1, 4, "");
             console::output::printText(FullRow, PrintEnd::Stay);
             return std::string();
         },
         "",
         R"(1
2
3
4
ABCDEFGHIJKLMNOPQRS_
)",
         ""},
        {"the held line feed comes before the next text",
         {20, 5, 5},
         {},
         [] {
             console::output::clearScreen();
             printLines(1, 4, "");
             console::output::printText(FullRow, PrintEnd::Stay);
             console::output::printText("x", PrintEnd::Stay);
             return std::string();
         },
         "",
         R"(2
3
4
ABCDEFGHIJKLMNOPQRST
x_
)",
         ""},
        {"placing the cursor cancels the held line feed",
         {20, 5, 5},
         {},
         [] {
             console::output::clearScreen();
             printLines(1, 4, "");
             console::output::printText(FullRow, PrintEnd::Stay);
             console::output::locateCursor(1, 1, -1);
             console::output::writeRaw("Z");
             return std::string();
         },
         "",
         R"(Z_
2
3
4
ABCDEFGHIJKLMNOPQRST
)",
         ""},
        {"lines past the bottom scroll the window's content up",
         {20, 5, 5},
         {},
         [] {
             console::output::clearScreen();
             printLines(1, 7, "line ");
             return std::string();
         },
         "",
         R"(line 4
line 5
line 6
line 7
_
)",
         ""},
        {"print zones of 14 columns",
         {80, 5, 5},
         {},
         [] {
             console::output::clearScreen();
             console::output::printText("ROBOT", PrintEnd::NextZone);
             console::output::printText("STATE", PrintEnd::NextZone);
             return std::string();
         },
         "",
         R"(ROBOT         STATE         _
)",
         ""},
        {"a window over a taller buffer moves down it, keeping the earlier lines",
         {20, 8, 4},
         {},
         [] {
             console::output::clearScreen();
             printLines(1, 6, "L");
             return std::string();
         },
         "",
         R"(L4
L5
L6
_
)",
         R"(L1
L2
L3
L4
L5
L6
)"},
        {"once the window reaches the buffer's end the buffer's content moves",
         {20, 8, 4},
         {},
         [] {
             console::output::clearScreen();
             printLines(1, 10, "L");
             return std::string();
         },
         "",
         R"(L8
L9
L10
_
)",
         R"(L4
L5
L6
L7
L8
L9
L10
)"},
        {"editor: insert in the middle, then append at the end",
         {20, 5, 5},
         Keys{"abc", Left, Left, "X", End, "d", Enter}.presses,
         oneAnswer,
         "aXbcd|",
         R"(? aXbcd
_
)",
         ""},
        {"editor: home, delete, right, backspace",
         {20, 5, 5},
         Keys{"abcd", Home, Delete, Right, "\b", Enter}.presses,
         oneAnswer,
         "cd|",
         R"(? cd
_
)",
         ""},
        {"editor: escape clears the line, tab goes to the next stop",
         {20, 5, 5},
         Keys{"ab\x1b", "x\ty", Enter}.presses,
         oneAnswer,
         "x       y|",
         R"(? x       y
_
)",
         ""},
        {"editor: up and down move by a row within a wrapped line",
         {20, 5, 5},
         Keys{"abcdefghijklmnopqrstuvwxyz0123", Up, "X", Down, "Y", Enter}.presses,
         oneAnswer,
         "abcdefghijXklmnopqrstuvwxyz0123Y|",
         R"(? abcdefghijXklmnopq
rstuvwxyz0123Y
_
)",
         ""},
        {"editor: typing on the bottom row scrolls, an insertion rewraps the line",
         {20, 5, 5},
         Keys{"abcdefghijklmnopqrstuvwxy", Home, "X", Enter}.presses,
         answerOnBottomRow,
         "Xabcdefghijklmnopqrstuvwxy|",
         R"(3
4
? Xabcdefghijklmnopq
rstuvwxy
_
)",
         ""},
    };
    return scenarios;
}

}  // namespace quellivax::testing::scenarios
