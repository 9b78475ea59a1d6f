// The line editor on the in-memory console: typed lines and the fields they
// give, each editing key, wrapping, scrolling at the bottom, and arbitrary keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "console/input/LineInput.h"
#include "console/output/Output.h"
#include "platform/cells/UsKeyboard.h"
#include "tests/support/Keys.h"
#include "tests/support/TestEnvironment.h"

namespace quellivax::console::input {
namespace {

using platform::InputEvent;
using platform::KeyEvent;
using testing::MemoryConsole;

using testing::Keys;
using namespace testing::key;

class LineEditorTest : public ::testing::Test {
protected:
    explicit LineEditorTest(int width = 20, int height = 5) : console(width, height) {}

    void SetUp() override {
        output::clearScreen();
        console.onSleep = [this](MemoryConsole& at) { lastWaitScreen = at.screen(); };
    }

    // Types `keys` while the program waits in inputLine, then Enter.
    std::string typeLine(const Keys& keys) {
        console.typeWhenIdle(keys.events());
        console.typeWhenIdle(Keys(Enter).events());
        return inputLine();
    }

    MemoryConsole console;
    testing::TestEnvironment environment{console};
    // The screen the editor showed when it last waited for a key.
    std::string lastWaitScreen;
};

// Lines typed after "? " and ended with Enter: the typed text stays on the
// screen, the cursor goes to the next line, and the first field is returned.
TEST_F(LineEditorTest, TypedLinesAndTheirFields) {
    struct Case {
        std::string typed;
        std::string field;
    };
    const std::vector<Case> cases = {
        {"s", "s"},     {" s", "s"},        {"s ", "s "},         {"S", "S"},     {"3,4", "3"},
        {"\"s\"", "s"}, {"\"a,b\"", "a,b"}, {"a\"b", "a\"b"},     {"2.5", "2.5"}, {"", ""},
        {"   ", ""},    {"\"ab", "ab"},     {"\"a b\" c", "a b"}, {"\t", ""},     {"x\ty", "x       y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("typed [" + c.typed + "]");
        MemoryConsole fresh(20, 5);
        testing::TestEnvironment scoped(fresh);
        output::clearScreen();
        fresh.typeWhenIdle(Keys(c.typed.c_str()).events());
        fresh.typeWhenIdle(Keys(Enter).events());
        EXPECT_EQ(inputLine(), c.field);
        // What was typed shows as typed, tabs as blanks to the next stop.
        std::string shown = "? ";
        for (char ch : c.typed) shown += ch == '\t' ? std::string(8 - (shown.size() - 2) % 8, ' ') : std::string(1, ch);
        shown.erase(shown.find_last_not_of(' ') + 1);
        EXPECT_EQ(fresh.screen('_'), shown + "\n_\n");
    }
}

// Each editing key, seen on the screen just before Enter, and the field.
TEST_F(LineEditorTest, EditingKeys) {
    struct Case {
        const char* what;
        Keys keys;
        std::string screen;  // before Enter
        int cursorColumn;    // 0-based
        std::string field;
        size_t beeps = 0;
        int cursorRow = 0;
    };
    const std::vector<Case> cases = {
        {"Left twice, then X", {"abc", Left, Left, "X"}, "? aXbc\n", 4, "aXbc"},
        {"Home, then Delete", {"abc", Home, Delete}, "? bc\n", 2, "bc"},
        {"Delete at the end", {"abc", Delete}, "? abc\n", 5, "abc", 1},
        {"Delete in the middle", {"abcd", Left, Left, Delete}, "? abd\n", 4, "abd"},
        {"Backspace at the end", {"abc", Backspace}, "? ab\n", 4, "ab"},
        {"Backspace in the middle", {"abcd", Left, Left, Backspace}, "? acd\n", 3, "acd"},
        {"Backspace at the start", {"ab", Home, Backspace}, "? ab\n", 2, "ab"},
        {"Esc", {"abc", Esc}, "?\n", 2, ""},
        {"Esc in the middle, then typing", {"abc", Left, Esc, "de"}, "? de\n", 4, "de"},
        {"Tab at 0", {Tab, "x"}, "?         x\n", 11, "x"},
        {"Tab at 3", {"abc", Tab, "x"}, "? abc     x\n", 11, "abc     x"},
        {"Tab at 8", {"abcdefgh", Tab}, "? abcdefgh\n", 18, "abcdefgh        "},
        {"Tab in front of text", {"ab", Home, Tab}, "?         ab\n", 10, "ab"},
        {"Home and End", {"abc", Home, End, "d"}, "? abcd\n", 6, "abcd"},
        {"Right stops at the end", {"ab", Right, Right, "c"}, "? abc\n", 5, "abc"},
        {"Left stops at the start", {"ab", Left, Left, Left, "c"}, "? cab\n", 3, "cab"},
        {"Up and Down within one row", {"abc", Left, Up, Down, "X"}, "? abXc\n", 5, "abXc"},
        {"keys the editor does not name", {"a", F5, Insert, PageUp, PageDown, AltX, "\x11", "b"}, "? ab\n", 4, "ab"},
        {"bytes above 127", {"\xe9\xff"}, "? \xe9\xff\n", 4, "\xe9\xff"},
        // A line of 20 wraps: Up from its end reaches its start, Down from its start its end.
        {"Up from exactly one width",
         {"abcdefghijklmnopqrst", Up, "X"},
         "? Xabcdefghijklmnopq\nrst\n",
         3,
         "Xabcdefghijklmnopqrst"},
        {"Down to exactly the end",
         {"abcdefghijklmnopqrst", Home, Down, "X"},
         "? abcdefghijklmnopqr\nstX\n",
         3,
         "abcdefghijklmnopqrstX",
         0,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryConsole fresh(20, 5);
        testing::TestEnvironment scoped(fresh);
        std::string beforeEnter;
        platform::Coord cursorBeforeEnter;
        output::clearScreen();
        fresh.typeWhenIdle(c.keys.events());
        fresh.typeWhenIdle(Keys(Enter).events());
        fresh.onSleep = [&](MemoryConsole& at) {
            beforeEnter = at.screen();
            cursorBeforeEnter = at.cursor();
        };
        EXPECT_EQ(inputLine(), c.field);
        EXPECT_EQ(beforeEnter, c.screen);
        EXPECT_EQ(cursorBeforeEnter.x, c.cursorColumn);
        EXPECT_EQ(cursorBeforeEnter.y, c.cursorRow);
        EXPECT_EQ(fresh.beeps().size(), c.beeps);
        for (const MemoryConsole::Beep& beep : fresh.beeps()) {
            EXPECT_EQ(beep.frequency, 1000u);
            EXPECT_EQ(beep.durationMs, 250u);
        }
        // After Enter the cursor is at the start of the line below, shown.
        EXPECT_EQ(fresh.cursor().x, 0);
        EXPECT_EQ(fresh.cursor().y, std::count(c.screen.begin(), c.screen.end(), '\n'));
        EXPECT_TRUE(fresh.visible());
    }
}

// Up and Down at a full row's width on the 80 columns of the game's screen:
// each takes its move only when the whole move stays inside the line, and
// the next key lands where the edit position then is.
TEST_F(LineEditorTest, UpAndDownAtAFullRowsWidth) {
    struct Case {
        const char* what;
        size_t length;  // letters typed, then the keys
        Keys keys;
        size_t insertedAt;  // where the X then goes
    };
    const std::vector<Case> cases = {
        {"Up one short of a full row", 79, {Up, "X"}, 79},
        {"Up at a full row", 80, {Up, "X"}, 0},
        {"Up one past a full row", 81, {Up, "X"}, 1},
        {"Down from the start, one short of a full row", 79, {Home, Down, "X"}, 0},
        {"Down from the start of a full row", 80, {Home, Down, "X"}, 80},
        {"Down from the start, one past a full row", 81, {Home, Down, "X"}, 80},
        {"Down from the second byte of a full row", 80, {Home, Right, Down, "X"}, 1},
        {"Down from the second byte, one past a full row", 81, {Home, Right, Down, "X"}, 81},
        // From the first column of the third row: a move back by exactly a row.
        {"Up from the first column of a row", 158, {Up, "X"}, 78},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryConsole fresh(80, 25);
        testing::TestEnvironment scoped(fresh);
        output::clearScreen();
        std::string letters;
        for (size_t i = 0; i < c.length; ++i) letters += char('a' + i % 26);
        fresh.typeWhenIdle(letters);
        fresh.typeWhenIdle(c.keys.events());
        fresh.typeWhenIdle(Keys(Enter).events());
        std::string expected = letters;
        expected.insert(c.insertedAt, 1, 'X');
        EXPECT_EQ(inputLine(), expected);
        const std::string shown = "? " + expected;
        std::string rows;
        for (size_t at = 0; at < shown.size(); at += 80) rows += shown.substr(at, 80) + "\n";
        EXPECT_EQ(fresh.screen(), rows);
    }
}

TEST_F(LineEditorTest, CtrlEnterEndsTheLineToo) {
    console.typeWhenIdle(Keys{"ab", Left, CtrlEnter, "cd"}.events());
    EXPECT_EQ(inputLine(), "ab");
    EXPECT_EQ(console.screen('_'), "? ab\n_\n");
}

// With standard output redirected the echo goes out as plain bytes, and the
// line is still edited as typed.
TEST_F(LineEditorTest, EditsWithOutputRedirected) {
    console.outputIsConsole = false;
    testing::resetAllState();
    EXPECT_EQ(typeLine({"abc", Left, Left, "X", Home, Delete}), "Xbc");
    EXPECT_EQ(console.stdoutBytes.substr(0, 5), "? abc");
    EXPECT_EQ(console.stdoutBytes.substr(console.stdoutBytes.size() - 2), "\r\n");
}

// The prompt follows what was printed before, after a pending line feed.
TEST_F(LineEditorTest, PromptAfterEarlierOutput) {
    output::printText("SPEED", output::PrintEnd::Stay);
    EXPECT_EQ(typeLine("3"), "3");
    EXPECT_EQ(console.screen('_'), "SPEED? 3\n_\n");

    // Text that filled the bottom-right cell: the prompt goes to a new bottom row.
    output::clearScreen();
    output::printText(std::string(4 * 20, '.') + "last line of text..", output::PrintEnd::Stay);
    output::printText(".", output::PrintEnd::Stay);
    EXPECT_EQ(console.screen(),
              "....................\n"
              "....................\n"
              "....................\n"
              "....................\n"
              "last line of text...\n");
    EXPECT_EQ(typeLine("q"), "q");
    EXPECT_EQ(console.screen('_'),
              "....................\n"
              "....................\n"
              "last line of text...\n"
              "? q\n"
              "_\n");
}

// The editor hides the cursor while it redraws, shows it while it waits and
// gives back the visibility it found.
TEST_F(LineEditorTest, CursorVisibility) {
    output::locateCursor(0, 0, 0);
    std::vector<bool> visibleWhileWaiting;
    console.onSleep = [&visibleWhileWaiting](MemoryConsole& at) { visibleWhileWaiting.push_back(at.visible()); };
    EXPECT_EQ(typeLine("ab"), "ab");
    EXPECT_EQ(visibleWhileWaiting, (std::vector<bool>{true, true}));
    EXPECT_FALSE(console.visible());
    output::locateCursor(0, 0, 1);
    EXPECT_EQ(typeLine("c"), "c");
    EXPECT_TRUE(console.visible());
}

// The editor waits for its next key without a time limit: it wakes when
// keys arrive, not on a clock.
TEST_F(LineEditorTest, WaitsUntilKeysArrive) {
    console.onSleep = nullptr;
    console.scheduleText(1000, "ab");
    console.scheduleKey(1010, Enter);
    EXPECT_EQ(inputLine(), "ab");
    EXPECT_EQ(console.nowMs(), 1010);
    // Once for the two keys that came together, once for Enter.
    ASSERT_EQ(console.sleeps().size(), 2u);
    for (const MemoryConsole::Sleep& sleep : console.sleeps()) EXPECT_EQ(sleep.requestedMs, MemoryConsole::NoTimeLimit);
}

// Enter with the cursor inside a line that wraps: the cursor first goes
// behind the line, so the next line starts below all of it.
class NarrowLineEditorTest : public LineEditorTest {
protected:
    NarrowLineEditorTest() : LineEditorTest(10, 5) {}
};

TEST_F(NarrowLineEditorTest, EnterInTheMiddleOfAWrappedLine) {
    console.typeWhenIdle(Keys{"abcdefghijkl", Home, Right}.events());
    console.typeWhenIdle(Keys(Enter).events());
    EXPECT_EQ(inputLine(), "abcdefghijkl");
    EXPECT_EQ(lastWaitScreen,
              "? abcdefgh\n"
              "ijkl\n");
    EXPECT_EQ(console.screen('_'),
              "? abcdefgh\n"
              "ijkl\n"
              "_\n");
}

// Up and Down move by one window width, only within the line.
TEST_F(NarrowLineEditorTest, UpAndDownInAWrappedLine) {
    std::vector<std::string> screens;
    console.onSleep = [&screens](MemoryConsole& at) { screens.push_back(at.screen('_')); };
    console.typeWhenIdle(Keys{"abcdefghijklmno"}.events());
    console.typeWhenIdle(Keys{Up, "X"}.events());
    console.typeWhenIdle(Keys{Down, "Y"}.events());
    console.typeWhenIdle(Keys{Down, Up, Up, "Z"}.events());
    console.typeWhenIdle(Keys(Enter).events());
    EXPECT_EQ(inputLine(), "abcdeXfZghijklmnoY");
    ASSERT_EQ(screens.size(), 5u);
    EXPECT_EQ(screens[1],
              "? abcdefgh\n"
              "ijklmno_\n");
    EXPECT_EQ(screens[2],
              "? abcdeX_g\n"
              "hijklmno\n");
    EXPECT_EQ(screens[3],
              "? abcdeXfg\n"
              "hijklmnoY_\n");
    // Down from the end does nothing; Up twice: once back 10, once refused.
    EXPECT_EQ(screens[4],
              "? abcdeXfZ\n"
              "_hijklmnoY\n");
}

// A line typed on the bottom row scrolls the window when it reaches past the
// right edge; an insertion that pushes the line below the bottom scrolls too,
// and the cursor stays in front of the byte after the inserted one.
class ShortLineEditorTest : public LineEditorTest {
protected:
    ShortLineEditorTest() : LineEditorTest(10, 3) {}
};

TEST_F(ShortLineEditorTest, LineOnTheBottomRowScrollsTheWindow) {
    output::printText("one", output::PrintEnd::NewLine);
    output::printText("two", output::PrintEnd::NewLine);
    struct Wait {
        std::string screen;
        int cursorX;
        int cursorY;
    };
    std::vector<Wait> waits;
    console.onSleep = [&waits](MemoryConsole& at) { waits.push_back({at.screen(), at.cursor().x, at.cursor().y}); };
    console.typeWhenIdle(Keys{"abcdefgh"}.events());
    console.typeWhenIdle(Keys{"ijklmnopq"}.events());
    console.typeWhenIdle(Keys{Home, "X"}.events());
    console.typeWhenIdle(Keys{"Y"}.events());
    console.typeWhenIdle(Keys(Enter).events());
    EXPECT_EQ(inputLine(), "XYabcdefghijklmnopq");
    const std::vector<Wait> expected = {
        {"one\n"
         "two\n"
         "?\n",
         2, 2},
        // The last letter filled the bottom row: the window scrolled.
        {"two\n"
         "? abcdefgh\n",
         0, 2},
        {"two\n"
         "? abcdefgh\n"
         "ijklmnopq\n",
         9, 2},
        // The insertion ends in the bottom-right cell: no scroll yet.
        {"two\n"
         "? Xabcdefg\n"
         "hijklmnopq\n",
         3, 1},
        // This one runs past it: the window scrolls and the cursor follows.
        {"? XYabcdef\n"
         "ghijklmnop\n"
         "q\n",
         4, 0},
    };
    ASSERT_EQ(waits.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("wait " + std::to_string(i));
        EXPECT_EQ(waits[i].screen, expected[i].screen);
        EXPECT_EQ(waits[i].cursorX, expected[i].cursorX);
        EXPECT_EQ(waits[i].cursorY, expected[i].cursorY);
    }
    EXPECT_EQ(console.screen('_'),
              "ghijklmnop\n"
              "q\n"
              "_\n");
}

// A Tab at the end of the line, two cells left of the bottom-right corner,
// wraps its blanks onto a new bottom row: one scroll, the cursor behind them.
TEST_F(ShortLineEditorTest, ATabThatWrapsAtTheBottomScrollsOnce) {
    output::printText("one", output::PrintEnd::NewLine);
    output::printText("two", output::PrintEnd::NewLine);
    output::printText(">", output::PrintEnd::Stay);
    console.typeWhenIdle(Keys{"abcde", Tab, "x"}.events());
    console.typeWhenIdle(Keys(Enter).events());
    EXPECT_EQ(inputLine(), "abcde   x");
    EXPECT_EQ(lastWaitScreen,
              "two\n"
              ">? abcde\n"
              " x\n");
}

// A field holds at most 4096 bytes; the rest of the typed line is dropped.
TEST_F(LineEditorTest, AnOverlongLineGivesItsFirst4096Bytes) {
    for (size_t length : {MaxFieldLength - 1, MaxFieldLength, MaxFieldLength + 1, size_t(5000)}) {
        SCOPED_TRACE("a line of " + std::to_string(length));
        MemoryConsole fresh(20, 5);
        testing::TestEnvironment scoped(fresh);
        output::clearScreen();
        std::string typed;
        for (size_t i = 0; i < length; ++i) typed += char('a' + i % 26);
        // Typed in bursts the key queue can hold.
        for (size_t at = 0; at < typed.size(); at += 100) fresh.typeWhenIdle(typed.substr(at, 100));
        fresh.typeWhenIdle(Keys(Enter).events());
        const std::string field = inputLine();
        EXPECT_EQ(field.size(), std::min(length, MaxFieldLength));
        EXPECT_TRUE(field == typed.substr(0, MaxFieldLength));
    }
}

// Arbitrary keys: the edited line is always what the screen shows, and the
// cursor ends behind it.
TEST_F(LineEditorTest, ArbitraryKeysKeepTheLineAndTheScreenAlike) {
    const std::vector<KeyEvent> named = {Up,     Down,     Left, Right, Home,      End, Delete, Insert,
                                         PageUp, PageDown, F5,   AltX,  Backspace, Tab, Esc};
    std::mt19937 random(122026);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int width = 16;
        MemoryConsole fresh(width, 30);
        testing::TestEnvironment scoped(fresh);
        output::clearScreen();
        Keys keys;
        int count = int(random() % 40);
        for (int i = 0; i < count; ++i) {
            if (random() % 3 == 0) {
                keys.add(named[random() % named.size()]);
            } else {
                uint8_t byte = uint8_t(random() % 256);
                if (byte == 10 || byte == 13) byte = 'n';
                keys.add(MemoryConsole::keyForByte(byte));
            }
        }
        keys.add(Enter);
        fresh.typeWhenIdle(keys.events());
        output::printText("? ", output::PrintEnd::Stay);
        std::string line = editLine();

        std::string shown;
        for (const std::string& row : fresh.windowLines()) shown += row;
        std::string expected = "? " + line;
        expected.resize(shown.size(), ' ');
        EXPECT_EQ(shown, expected);
        for (char c : line) ASSERT_GE(uint8_t(c), 32);
        EXPECT_EQ(fresh.cursor().x, int(line.size() + 2) % width);
        EXPECT_EQ(fresh.cursor().y, int(line.size() + 2) / width);
        if (HasFailure()) break;
    }
}

}  // namespace
}  // namespace quellivax::console::input
