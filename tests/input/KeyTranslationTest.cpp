// Key presses turned into key codes: every scan code of the main keyboard and
// every key of the cursor block with each modifier, Num Lock, AltGr and the
// keys that give nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/input/Keyboard.h"
#include "platform/cells/UsKeyboard.h"
#include "tests/support/TestEnvironment.h"

namespace quellivax::console::input {
namespace {

using platform::KeyEvent;
namespace vk = platform::vk;
namespace scan = platform::scan;

// Feeds hand-built key presses straight to translateKeyEvent and compares the key code that comes
// back, so the key queue plays no part. Held names at most one modifier; flagsFor turns it into
// event flags and nameOf into text for failure messages. The sweep over the scan codes takes its
// expected values from mainKeyboardCodes through listedCode, while the other tests carry their own
// case tables. Those cover what a scan code and one modifier cannot settle: the character
// reported, several modifiers at once, Num Lock and the enhanced keys.
enum class Held { None, Shift, Ctrl, Alt };

// Ctrl and Alt stand for the left-hand keys here; the right-hand flags are tried in
// ModifierSidesAndPrecedence. None gives 0, no flag at all.
uint32_t flagsFor(Held held) {
    switch (held) {
        case Held::Shift:
            return platform::ShiftPressed;
        case Held::Ctrl:
            return platform::LeftCtrlPressed;
        case Held::Alt:
            return platform::LeftAltPressed;
        case Held::None:
            break;
    }
    return 0;
}

const char* nameOf(Held held) {
    switch (held) {
        case Held::Shift:
            return "Shift";
        case Held::Ctrl:
            return "Ctrl";
        case Held::Alt:
            return "Alt";
        case Held::None:
            break;
    }
    return "plain";
}

// The arguments are virtual key, scan code, character and modifier flags, in that order; a
// character of 0 means that the press typed nothing.
constexpr auto press = &testing::MemoryConsole::key;

// Runs of scan codes whose extended codes count up from `code`, as the PC
// BIOS keyboard interface assigns them.
struct ExtendedRun {
    Held held;
    int firstScan;
    // Inclusive, so a run for a single key has the same first and last scan code.
    int lastScan;
    int code;
};

// A combination missing here is expected to give nothing in the sweep, so the gaps are checked as
// well as the entries: Alt has none for 43, and Shift none for 71 to 83. Runs with the same
// modifier must not overlap, because listedCode takes the first that fits.
const std::vector<ExtendedRun> mainKeyboardCodes = {
    {Held::Alt, 1, 1, 0x01},     // Esc
    {Held::Alt, 2, 11, 0x78},    // digits 1..9, 0
    {Held::Alt, 12, 13, 0x82},   // - =
    {Held::Alt, 14, 14, 0x0E},   // Backspace
    {Held::Alt, 15, 15, 0x0F},   // Tab
    {Held::Alt, 16, 27, 0x10},   // Q .. ]
    {Held::Alt, 28, 28, 0x1C},   // Enter
    {Held::Alt, 30, 41, 0x1E},   // A .. `
    {Held::Alt, 44, 53, 0x2C},   // Z .. /
    {Held::Alt, 59, 68, 0x68},   // F1..F10
    {Held::Alt, 76, 76, 0x4C},   // keypad 5
    {Held::Alt, 87, 88, 0x8B},   // F11 F12
    {Held::Ctrl, 3, 3, 0x03},    // 2
    {Held::Ctrl, 15, 15, 0x94},  // Tab
    {Held::Ctrl, 59, 68, 0x5E},  {Held::Ctrl, 71, 71, 0x77},  {Held::Ctrl, 72, 72, 0x8D},  {Held::Ctrl, 73, 73, 0x84},
    {Held::Ctrl, 75, 75, 0x73},  {Held::Ctrl, 76, 76, 0x8F},  {Held::Ctrl, 77, 77, 0x74},  {Held::Ctrl, 79, 79, 0x75},
    {Held::Ctrl, 80, 80, 0x91},  {Held::Ctrl, 81, 81, 0x76},  {Held::Ctrl, 82, 83, 0x92},  {Held::Ctrl, 87, 88, 0x89},
    {Held::Shift, 15, 15, 0x0F}, {Held::Shift, 59, 68, 0x54}, {Held::Shift, 87, 88, 0x87}, {Held::None, 59, 68, 0x3B},
    {Held::None, 71, 73, 0x47},  {Held::None, 75, 77, 0x4B},  {Held::None, 79, 83, 0x4F},  {Held::None, 87, 88, 0x85},
};

// 0 when the scan code has no extended code with that modifier.
int listedCode(int scanCode, Held held) {
    // Alt with scan code 11, the 0 key, falls in the run from 2 to 11 and gives 0x78 + 11 - 2 =
    // 0x81.
    for (const ExtendedRun& run : mainKeyboardCodes)
        if (run.held == held && scanCode >= run.firstScan && scanCode <= run.lastScan)
            return run.code + scanCode - run.firstScan;
    // 0 is free to mean "no code", since the lowest code listed is 0x01.
    return 0;
}

class KeyTranslationTest : public ::testing::Test {
protected:
    testing::MemoryConsole console;
    testing::TestEnvironment environment{console};
};

// A key with no character of its own (virtual key 0 has no base character):
// the table's extended code, or nothing.
TEST_F(KeyTranslationTest, EveryScanCodeWithEachModifier) {
    // The upper bound is included; scan codes above it are tried in CharacterKeysOnTheUsLayout.
    for (int scanCode = 0; scanCode <= scan::LastInTables; ++scanCode) {
        for (Held held : {Held::None, Held::Shift, Held::Ctrl, Held::Alt}) {
            int code = listedCode(scanCode, held);
            KeyCode expected = code == 0 ? NoKey : extendedKey(code);
            SCOPED_TRACE("scan code " + std::to_string(scanCode) + " " + nameOf(held));
            EXPECT_EQ(translateKeyEvent(press(0, uint16_t(scanCode), 0, flagsFor(held))), expected);
        }
    }
}

// The same modifier from either side of the keyboard, and the order in which
// held modifiers are looked at: Alt, then Ctrl, then Shift.
TEST_F(KeyTranslationTest, ModifierSidesAndPrecedence) {
    struct Case {
        const char* what;
        uint32_t modifiers;
        KeyCode expected;
    };
    // F1 has a different code in each state, 0x3B plain, 0x54 with Shift, 0x5E with Ctrl and 0x68
    // with Alt, so the result shows which modifier was taken.
    const uint16_t f1 = scan::F1;
    const std::vector<Case> cases = {
        {"right Alt", platform::RightAltPressed, extendedKey(0x68)},
        {"right Ctrl", platform::RightCtrlPressed, extendedKey(0x5E)},
        {"Alt+Ctrl+Shift", platform::LeftAltPressed | platform::LeftCtrlPressed | platform::ShiftPressed,
         extendedKey(0x68)},
        {"Ctrl+Shift", platform::LeftCtrlPressed | platform::ShiftPressed, extendedKey(0x5E)},
        {"Num Lock and Caps Lock are not modifiers", platform::NumLockOn | platform::CapsLockOn, extendedKey(0x3B)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(translateKeyEvent(press(vk::F1, f1, 0, c.modifiers)), c.expected);
    }
}

// Keys that produce a character: the extended code only takes effect when the
// character is the key's own base character in either case.
TEST_F(KeyTranslationTest, CharacterKeysOnTheUsLayout) {
    struct Case {
        const char* what;
        KeyEvent key;
        KeyCode expected;
    };
    // The extended codes agree with the runs in mainKeyboardCodes: Alt+F4 has scan code 62 and
    // gives 0x68 + 3 = 0x6B, and F12 has 88 and gives 0x85 + 1 = 0x86. Where no code is listed, as
    // for Alt+backslash, the character passes through. Ctrl+2 is listed as 0x03, yet gives nothing
    // here: the key's base character is '2' and the event reports 0.
    const std::vector<Case> cases = {
        {"q", press(vk::letter('Q'), scan::letter('Q'), 'q', 0), 'q'},
        {"Shift+Q", press(vk::letter('Q'), scan::letter('Q'), 'Q', platform::ShiftPressed), 'Q'},
        {"q with Caps Lock", press(vk::letter('Q'), scan::letter('Q'), 'Q', platform::CapsLockOn), 'Q'},
        {"Ctrl+Q", press(vk::letter('Q'), scan::letter('Q'), 17, platform::LeftCtrlPressed), 17},
        {"Alt+Q, lower case", press(vk::letter('Q'), scan::letter('Q'), 'q', platform::LeftAltPressed),
         extendedKey(0x10)},
        {"Alt+Q, upper case",
         press(vk::letter('Q'), scan::letter('Q'), 'Q', platform::LeftAltPressed | platform::CapsLockOn),
         extendedKey(0x10)},
        {"Alt+Shift+Q",
         press(vk::letter('Q'), scan::letter('Q'), 'Q', platform::LeftAltPressed | platform::ShiftPressed),
         extendedKey(0x10)},
        {"Alt+1", press('1', 2, '1', platform::LeftAltPressed), extendedKey(0x78)},
        {"Alt+0", press('0', 11, '0', platform::LeftAltPressed), extendedKey(0x81)},
        {"Alt+/", press(0xBF, 53, '/', platform::LeftAltPressed), extendedKey(0x35)},
        {"Alt+Esc", press(vk::Escape, 1, 27, platform::LeftAltPressed), extendedKey(0x01)},
        {"Alt+Enter", press(vk::Return, 28, 13, platform::LeftAltPressed), extendedKey(0x1C)},
        {"Shift+Tab", press(vk::Tab, scan::Tab, 9, platform::ShiftPressed), extendedKey(0x0F)},
        {"Ctrl+Tab", press(vk::Tab, scan::Tab, 9, platform::LeftCtrlPressed), extendedKey(0x94)},
        {"Tab", press(vk::Tab, scan::Tab, 9, 0), 9},
        {"Ctrl+2 reporting NUL is not its base character", press('2', 3, 0, platform::LeftCtrlPressed), NoKey},
        {"Alt+backslash has no code", press(0xDC, 43, '\\', platform::LeftAltPressed), '\\'},
        {"Alt+space has no code", press(vk::Space, scan::Space, ' ', platform::LeftAltPressed), ' '},
        {"Ctrl+keypad * has no code", press(vk::Multiply, scan::KeypadMultiply, '*', platform::LeftCtrlPressed), '*'},
        {"Alt+F4", press(0x73, 62, 0, platform::LeftAltPressed), extendedKey(0x6B)},
        {"F12", press(vk::F12, 88, 0, 0), extendedKey(0x86)},
        {"a byte above 127 on a key of its own", press(0, 0, 0xE9, 0), 0xE9},
        {"byte 255", press(0, 0, 255, 0), 255},
        {"scan code above the table, with a character", press(0, scan::LastInTables + 1, 'x', platform::LeftAltPressed),
         'x'},
        {"scan code above the table, without one", press(0, 0x7F, 0, 0), NoKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(translateKeyEvent(c.key), c.expected);
    }
}

// AltGr reports Ctrl and Alt held: a character the layout gives the key of
// its own is kept; the key's base character gives the Alt code.
TEST_F(KeyTranslationTest, AltGrKeepsTheLayoutsCharacter) {
    // Alt is looked at before Ctrl, so this pair counts as Alt, and the extended code for Q is
    // 0x10.
    const uint32_t altGr = platform::RightAltPressed | platform::LeftCtrlPressed;
    struct Case {
        const char* what;
        KeyEvent key;
        KeyCode expected;
    };
    // '@' is neither q nor Q, so it is kept, while q brings the extended code. When 0 is reported,
    // it does not match the base character either, so the code is withheld and there is no
    // character to fall back on.
    const std::vector<Case> cases = {
        {"AltGr+Q typing @", press(vk::letter('Q'), scan::letter('Q'), '@', altGr), '@'},
        {"AltGr+E typing a byte above 127", press('E', 18, 0xD5, altGr), 0xD5},
        {"AltGr+7 typing {", press('7', 8, '{', altGr), '{'},
        {"Ctrl+Alt+Q typing q", press(vk::letter('Q'), scan::letter('Q'), 'q', altGr), extendedKey(0x10)},
        {"Ctrl+Alt+Q typing nothing", press(vk::letter('Q'), scan::letter('Q'), 0, altGr), NoKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(translateKeyEvent(c.key), c.expected);
    }
}

// With Num Lock on the keypad types digits; with it off its keys are the
// cursor keys, and give the same codes as the separate cursor block.
TEST_F(KeyTranslationTest, KeypadWithNumLockOnAndOff) {
    // One physical key in its two states: the scan code stays the same, while the virtual key and
    // the character change with Num Lock.
    struct Key {
        const char* name;
        uint16_t scanCode;
        uint16_t digitKey;  // virtual key with Num Lock on
        uint8_t digit;
        uint16_t cursorKey;  // virtual key with Num Lock off
    };
    // The 5 is missing because it has no twin in the separate cursor block; it is checked after
    // the loop.
    const std::vector<Key> keys = {
        {"7 Home", scan::Home, vk::Numpad0 + 7, '7', vk::Home},
        {"8 Up", scan::Up, vk::Numpad0 + 8, '8', vk::Up},
        {"9 PgUp", scan::PageUp, vk::Numpad9, '9', vk::Prior},
        {"4 Left", scan::Left, vk::Numpad0 + 4, '4', vk::Left},
        {"6 Right", scan::Right, vk::Numpad0 + 6, '6', vk::Right},
        {"1 End", scan::End, vk::Numpad0 + 1, '1', vk::End},
        {"2 Down", scan::Down, vk::Numpad0 + 2, '2', vk::Down},
        {"3 PgDn", scan::PageDown, vk::Numpad0 + 3, '3', vk::Next},
        {"0 Ins", scan::Insert, vk::Numpad0, '0', vk::Insert},
        {".", scan::Delete, vk::Decimal, '.', vk::Delete},
    };
    for (const Key& key : keys) {
        SCOPED_TRACE(std::string("keypad ") + key.name);
        // The scan code alone would lead to the plain cursor code, such as 0x47 for the 7 key, so
        // this checks that the digit wins while Num Lock is on.
        EXPECT_EQ(translateKeyEvent(press(key.digitKey, key.scanCode, key.digit, platform::NumLockOn)), key.digit);
        KeyCode keypad = translateKeyEvent(press(key.cursorKey, key.scanCode, 0, 0));
        // Without a modifier the extended code of these keys equals the scan code: Home is 71,
        // which is 0x47.
        EXPECT_EQ(keypad, extendedKey(key.scanCode));
        EXPECT_EQ(translateKeyEvent(testing::MemoryConsole::grayKey(key.cursorKey, key.scanCode)), keypad);
        // Compares the two results only with each other. The Ctrl codes themselves are pinned in
        // CursorBlockWithEachModifier for the separate keys and in the sweep for the keypad.
        EXPECT_EQ(
            translateKeyEvent(testing::MemoryConsole::grayKey(key.cursorKey, key.scanCode, platform::LeftCtrlPressed)),
            translateKeyEvent(press(key.cursorKey, key.scanCode, 0, platform::LeftCtrlPressed)));
    }
    EXPECT_EQ(translateKeyEvent(press(vk::Numpad0 + 5, scan::KeypadCenter, '5', platform::NumLockOn)), '5');
    EXPECT_EQ(translateKeyEvent(press(vk::Clear, scan::KeypadCenter, 0, 0)), extendedKey(0x4C));
}

// The separate cursor block, keypad Enter and keypad / with each modifier.
// Shift does not change a cursor key; Alt moves it up by 0x50.
TEST_F(KeyTranslationTest, CursorBlockWithEachModifier) {
    struct Key {
        const char* name;
        uint16_t virtualKey;
        uint16_t scanCode;
        // Listed key by key because the Ctrl codes keep no fixed distance from the scan codes: Up
        // goes from 0x48 to 0x8D, but Down from 0x50 to 0x91.
        int ctrlCode;
    };
    const std::vector<Key> cursorKeys = {
        {"Home", vk::Home, scan::Home, 0x77},       {"Up", vk::Up, scan::Up, 0x8D},
        {"Page Up", vk::Prior, scan::PageUp, 0x84}, {"Left", vk::Left, scan::Left, 0x73},
        {"Right", vk::Right, scan::Right, 0x74},    {"End", vk::End, scan::End, 0x75},
        {"Down", vk::Down, scan::Down, 0x91},       {"Page Down", vk::Next, scan::PageDown, 0x76},
        {"Insert", vk::Insert, scan::Insert, 0x92}, {"Delete", vk::Delete, scan::Delete, 0x93},
    };
    for (const Key& key : cursorKeys) {
        SCOPED_TRACE(key.name);
        auto gray = [&key](Held held) {
            return translateKeyEvent(testing::MemoryConsole::grayKey(key.virtualKey, key.scanCode, flagsFor(held)));
        };
        EXPECT_EQ(gray(Held::None), extendedKey(key.scanCode));
        // The keypad differs here: in the sweep, the same scan codes with Shift and without the
        // enhanced flag have no entry and give nothing.
        EXPECT_EQ(gray(Held::Shift), extendedKey(key.scanCode));
        EXPECT_EQ(gray(Held::Ctrl), extendedKey(key.ctrlCode));
        // Home is 0x47, so Alt+Home is 0x97. The Alt runs in mainKeyboardCodes do not list these
        // keys, so the code has to come from the cursor block's own entries.
        EXPECT_EQ(gray(Held::Alt), extendedKey(key.scanCode + 0x50));
    }

    struct Case {
        const char* what;
        KeyEvent key;
        KeyCode expected;
    };
    // Both keys share their scan code with a key of the main keyboard; the enhanced flag tells
    // them apart.
    const uint16_t keypadEnter = scan::Enter, keypadSlash = scan::Slash;
    // The grayKey events carry no character, so their result comes from the cursor block's
    // entries; the press events carry one and go through the main table. The two routes differ:
    // Alt+keypad Enter gives 0xA6 by the first and 0x1C by the second, and Shift+keypad / gives
    // '?' or '/'. Ctrl+keypad Enter gives 10, a line feed, where the plain key gives 13, a
    // carriage return.
    const std::vector<Case> cases = {
        {"keypad Enter", testing::MemoryConsole::grayKey(vk::Return, keypadEnter), 13},
        {"Shift+keypad Enter", testing::MemoryConsole::grayKey(vk::Return, keypadEnter, flagsFor(Held::Shift)), 13},
        {"Ctrl+keypad Enter", testing::MemoryConsole::grayKey(vk::Return, keypadEnter, flagsFor(Held::Ctrl)), 10},
        {"Alt+keypad Enter", testing::MemoryConsole::grayKey(vk::Return, keypadEnter, flagsFor(Held::Alt)),
         extendedKey(0xA6)},
        {"keypad /", testing::MemoryConsole::grayKey(vk::Divide, keypadSlash), '/'},
        {"Shift+keypad /", testing::MemoryConsole::grayKey(vk::Divide, keypadSlash, flagsFor(Held::Shift)), '?'},
        {"Ctrl+keypad /", testing::MemoryConsole::grayKey(vk::Divide, keypadSlash, flagsFor(Held::Ctrl)),
         extendedKey(0x95)},
        {"Alt+keypad /", testing::MemoryConsole::grayKey(vk::Divide, keypadSlash, flagsFor(Held::Alt)),
         extendedKey(0xA4)},
        {"keypad Enter reporting its character", press(vk::Return, keypadEnter, 13, platform::EnhancedKey), 13},
        // A key that reports a character is read from the main table, not this one.
        {"Shift+keypad / reporting its character",
         press(vk::Divide, keypadSlash, '/', platform::EnhancedKey | platform::ShiftPressed), '/'},
        {"Alt+keypad Enter reporting its character",
         press(vk::Return, keypadEnter, 13, platform::EnhancedKey | platform::LeftAltPressed), extendedKey(0x1C)},
        {"an enhanced key the block does not have", testing::MemoryConsole::grayKey(0x5B, 0x5B), NoKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(translateKeyEvent(c.key), c.expected);
    }
}

// Modifiers, locks and keys without a character of their own queue nothing.
TEST_F(KeyTranslationTest, ALoneModifierGivesNothing) {
    struct Case {
        const char* what;
        KeyEvent key;
    };
    // A modifier reports its own flag as it goes down, so left Alt is looked up as Alt held plus
    // the Alt key. The scan codes of the modifiers and locks must therefore stay in the gaps of
    // mainKeyboardCodes. The dead key's scan code is listed with Alt alone, so a plain press that
    // reports no character gives nothing.
    const std::vector<Case> cases = {
        {"left Shift", press(vk::Shift, scan::LeftShift, 0, platform::ShiftPressed)},
        {"right Shift", press(vk::Shift, scan::RightShift, 0, platform::ShiftPressed)},
        {"left Ctrl", press(vk::Control, scan::Control, 0, platform::LeftCtrlPressed)},
        {"right Ctrl", press(vk::Control, scan::Control, 0, platform::RightCtrlPressed | platform::EnhancedKey)},
        {"left Alt", press(vk::Menu, scan::Alt, 0, platform::LeftAltPressed)},
        {"right Alt", press(vk::Menu, scan::Alt, 0, platform::RightAltPressed | platform::EnhancedKey)},
        {"Caps Lock", press(vk::Capital, scan::CapsLock, 0, platform::CapsLockOn)},
        {"Num Lock", press(vk::NumLock, scan::NumLock, 0, platform::NumLockOn | platform::EnhancedKey)},
        {"Scroll Lock", press(vk::Scroll, scan::ScrollLock, 0, platform::ScrollLockOn)},
        {"a dead key that has typed nothing yet", press(vk::Oem7, scan::Quote, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(translateKeyEvent(c.key), NoKey);
    }
}

}  // namespace
}  // namespace quellivax::console::input
