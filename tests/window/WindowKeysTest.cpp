// The window's key events as a Win32 console's: a table of keys with what a
// console reports for them; the same key event as the terminal makes for each
// byte typed; and what console/input then gives the game, for the keys a
// window's own key and text events got wrong.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/input/KeyCode.h"
#include "console/input/Keyboard.h"
#include "platform/PcKeyboard.h"
#include "platform/cells/UsKeyboard.h"
#include "platform/window/WindowKeys.h"
#include "tests/support/TestEnvironment.h"

namespace quellivax::platform::window {
namespace {

// Builds a window event with the modifiers exactly as given. A modifier key's own event therefore
// does not list itself as held unless the caller passes its flag, and the tests of Shift, Ctrl and
// Alt use both forms. The key's symbol and its repeat mark keep their defaults; a case that needs
// them spells out a WindowKeyEvent in full.
WindowKeyEvent windowKey(uint16_t position, uint16_t held = 0, bool down = true) {
    WindowKeyEvent event;
    event.scancode = position;
    event.modifiers = held;
    event.down = down;
    return event;
}

// Builds the event a console is expected to report. The repeat count is fixed at 1, so every
// expectation made here demands a count of 1, even for a window event marked as a repeat.
// Modifiers are the console's flags (ShiftPressed, NumLockOn and so on), not the window's keymod
// bits that windowKey takes.
KeyEvent consoleKey(uint16_t virtualKey, uint16_t scanCode, uint8_t character, uint32_t modifiers, bool down = true) {
    KeyEvent key;
    key.keyDown = down;
    key.repeatCount = 1;
    key.virtualKey = virtualKey;
    key.scanCode = scanCode;
    key.character = character;
    key.modifiers = modifiers;
    return key;
}

// Takes an optional so that a failure message can also show a missing key; a plain KeyEvent
// converts to one. The character is written as its number, since std::to_string takes the byte as
// an integer: 'a' comes out as "char 97", and control characters such as 9 or 27 stay legible.
std::string describe(const std::optional<KeyEvent>& key) {
    if (!key) return "no key";
    return std::string(key->keyDown ? "press" : "release") + " vk " + std::to_string(key->virtualKey) + " scan " +
           std::to_string(key->scanCode) + " char " + std::to_string(key->character) + " flags " +
           std::to_string(key->modifiers) + " count " + std::to_string(key->repeatCount);
}

// An absent key equals nothing, and the test for it comes first because the rest dereferences the
// optional. The comparison goes member by member, so a member added to KeyEvent goes unchecked by
// these tests until it is added here and to describe.
bool same(const std::optional<KeyEvent>& got, const KeyEvent& expected) {
    return got && got->keyDown == expected.keyDown && got->repeatCount == expected.repeatCount &&
           got->virtualKey == expected.virtualKey && got->scanCode == expected.scanCode &&
           got->character == expected.character && got->modifiers == expected.modifiers;
}

// One row of a table: the window's event goes in, the console's event must come out, and `what`
// names the row in a failure message.
struct Case {
    const char* what;
    WindowKeyEvent window;
    KeyEvent console;
};

// Uses EXPECT rather than ASSERT so that one wrong row does not hide the rows after it. A row for
// which consoleKeyEvent gives no key fails too, and is printed as "no key".
void expectAll(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const std::optional<KeyEvent> got = consoleKeyEvent(c.window);
        EXPECT_TRUE(same(got, c.console))
            << c.what << ": got " << describe(got) << ", a console reports " << describe(c.console);
    }
}

// The two names belong to different sets of flags. Enhanced is a console flag and goes into
// consoleKey, while NumOn below is a window modifier and goes into windowKey; its counterpart on
// the console's side is NumLockOn.
constexpr uint32_t Enhanced = EnhancedKey;
constexpr uint16_t NumOn = keymod::Num;

// The virtual key and scan code follow from the key alone, and the modifiers change only the
// character and the flags. A letter's virtual key is its capital even when it types a small one.
TEST(WindowKeys, TheMainKeyboardAsAConsoleReportsIt) {
    // Ctrl with a letter gives the letter's place in the alphabet, so C gives 3 and Z gives 26,
    // while Alt leaves the character as it was. Left and right Shift share one flag, but left and
    // right Ctrl have one each. The function keys' scan codes are not one run: F1 to F10 are 59 to
    // 68, then F11 and F12 are 87 and 88, so a conversion by adding to F1 holds only up to F10.
    expectAll({
        {"a", windowKey(scancode::A), consoleKey('A', 30, 'a', 0)},
        {"Shift+A", windowKey(scancode::A, keymod::LeftShift), consoleKey('A', 30, 'A', ShiftPressed)},
        {"right Shift+A", windowKey(scancode::A, keymod::RightShift), consoleKey('A', 30, 'A', ShiftPressed)},
        {"a with Caps Lock", windowKey(scancode::A, keymod::Caps), consoleKey('A', 30, 'A', CapsLockOn)},
        {"Ctrl+C", windowKey(scancode::letter('C'), keymod::LeftCtrl), consoleKey('C', 46, 3, LeftCtrlPressed)},
        {"right Ctrl+Z", windowKey(scancode::letter('Z'), keymod::RightCtrl),
         consoleKey('Z', 44, 26, RightCtrlPressed)},
        {"Alt+X", windowKey(scancode::letter('X'), keymod::LeftAlt), consoleKey('X', 45, 'x', LeftAltPressed)},
        {"Shift+Tab", windowKey(scancode::Tab, keymod::LeftShift), consoleKey(vk::Tab, 15, 9, ShiftPressed)},
        {"Ctrl+[", windowKey(scancode::LeftBracket, keymod::LeftCtrl), consoleKey(0xDB, 26, 27, LeftCtrlPressed)},
        {"Ctrl+]", windowKey(scancode::RightBracket, keymod::LeftCtrl), consoleKey(0xDD, 27, 29, LeftCtrlPressed)},
        {"Ctrl+Enter", windowKey(scancode::Return, keymod::LeftCtrl), consoleKey(0x0D, 28, 10, LeftCtrlPressed)},
        {"Shift+2", windowKey(scancode::digitKey(2), keymod::LeftShift), consoleKey('2', 3, '@', ShiftPressed)},
        {"0", windowKey(scancode::digitKey(0)), consoleKey('0', 11, '0', 0)},
        {"Enter", windowKey(scancode::Return), consoleKey(0x0D, 28, 13, 0)},
        {"Esc", windowKey(scancode::Escape), consoleKey(0x1B, 1, 27, 0)},
        {"Backspace", windowKey(scancode::Backspace), consoleKey(0x08, 14, 8, 0)},
        {"space", windowKey(scancode::Space), consoleKey(0x20, 57, ' ', 0)},
        {"`", windowKey(scancode::Grave), consoleKey(0xC0, 41, '`', 0)},
        {"an ISO keyboard's backslash", windowKey(scancode::NonUsHash), consoleKey(0xDC, 43, '\\', 0)},
        {"F1", windowKey(scancode::F1), consoleKey(0x70, 59, 0, 0)},
        {"F10", windowKey(scancode::F1 + 9), consoleKey(0x79, 68, 0, 0)},
        {"F11", windowKey(scancode::F1 + 10), consoleKey(0x7A, 87, 0, 0)},
        {"Alt+F4", windowKey(scancode::F1 + 3, keymod::LeftAlt), consoleKey(0x73, 62, 0, LeftAltPressed)},
        {"Shift+F12", windowKey(scancode::F12, keymod::LeftShift), consoleKey(0x7B, 88, 0, ShiftPressed)},
        // The layout is the key's position, whatever symbol and repeat the window system gives.
        {"the A key as a French layout names it, repeated",
         WindowKeyEvent{scancode::A, 'q', keymod::LeftShift, true, true}, consoleKey('A', 30, 'A', ShiftPressed)},
    });
}

// Each cursor key exists twice on a PC keyboard, in the separate block and on the keypad. Both
// report the same scan code, and only the enhanced flag tells them apart. The table holds one row
// for each such pair, and the loop below derives the cases for every Num Lock, Shift and Alt state
// from it.
TEST(WindowKeys, TheCursorBlockAndKeypadAsAConsoleReportsThem) {
    struct Key {
        const char* name;
        uint16_t block;   // the window's key in the cursor block, 0 for none
        uint16_t keypad;  // the window's keypad key
        // The cursor key's code, which the block's key gives in every case and the keypad's key
        // gives whenever it does not act as a digit.
        uint16_t virtualKey;
        uint16_t scanCode;
        // The keypad key's own code while Num Lock is in effect. For the digits it is 0x60 plus
        // the digit, so 7 gives 0x67; the period is apart at 0x6E.
        uint16_t numLockKey;
        // The character typed while Num Lock is in effect. The period has its place here too,
        // though it is no digit.
        uint8_t digit;
    };
    // The middle 5 has no partner in the cursor block, so its `block` is 0 and the loop makes only
    // keypad cases for it.
    const Key keys[] = {
        {"7 Home", scancode::Home, scancode::keypadDigit(7), 0x24, 71, 0x67, '7'},
        {"8 Up", scancode::Up, scancode::keypadDigit(8), 0x26, 72, 0x68, '8'},
        {"9 Page Up", scancode::PageUp, scancode::keypadDigit(9), 0x21, 73, 0x69, '9'},
        {"4 Left", scancode::Left, scancode::keypadDigit(4), 0x25, 75, 0x64, '4'},
        {"5", 0, scancode::keypadDigit(5), 0x0C, 76, 0x65, '5'},
        {"6 Right", scancode::Right, scancode::keypadDigit(6), 0x27, 77, 0x66, '6'},
        {"1 End", scancode::End, scancode::keypadDigit(1), 0x23, 79, 0x61, '1'},
        {"2 Down", scancode::Down, scancode::keypadDigit(2), 0x28, 80, 0x62, '2'},
        {"3 Page Down", scancode::PageDown, scancode::keypadDigit(3), 0x22, 81, 0x63, '3'},
        {"0 Insert", scancode::Insert, scancode::keypadDigit(0), 0x2D, 82, 0x60, '0'},
        {". Delete", scancode::Delete, scancode::KeypadPeriod, 0x2E, 83, 0x6E, '.'},
    };
    // The cases are gathered first and checked together: seven for a key that is in both places
    // and five for the 5 alone, which makes 75 for the eleven rows.
    std::vector<Case> cases;
    for (const Key& key : keys) {
        if (key.block != 0) {
            // The separate block is enhanced, and Num Lock does not change it.
            cases.push_back({key.name, windowKey(key.block), consoleKey(key.virtualKey, key.scanCode, 0, Enhanced)});
            cases.push_back({key.name, windowKey(key.block, NumOn),
                             consoleKey(key.virtualKey, key.scanCode, 0, Enhanced | NumLockOn)});
        }
        // With Num Lock off the keypad reports what the block does, less the enhanced flag. Keypad
        // 7 gives virtual key 0x24 and scan code 71 with no character.
        cases.push_back({key.name, windowKey(key.keypad), consoleKey(key.virtualKey, key.scanCode, 0, 0)});
        // With Num Lock on the virtual key changes and a character appears, while the scan code
        // stays. Keypad 7 gives 0x67, scan code 71 and '7'.
        cases.push_back(
            {key.name, windowKey(key.keypad, NumOn), consoleKey(key.numLockKey, key.scanCode, key.digit, NumLockOn)});
        // Shift with Num Lock on gives the cursor key, reported without Shift.
        cases.push_back({key.name, windowKey(key.keypad, NumOn | keymod::LeftShift),
                         consoleKey(key.virtualKey, key.scanCode, 0, NumLockOn)});
        // With Num Lock off there is no digit for Shift to undo, so the key is still the cursor
        // key, and here Shift does stay in the flags.
        cases.push_back({key.name, windowKey(key.keypad, keymod::LeftShift),
                         consoleKey(key.virtualKey, key.scanCode, 0, ShiftPressed)});
        // Alt with the keypad's digits makes up an Alt code: no character.
        cases.push_back(
            {key.name, windowKey(key.keypad, NumOn | keymod::LeftAlt),
             consoleKey(key.numLockKey, key.scanCode, key.digit == '.' ? '.' : 0, NumLockOn | LeftAltPressed)});
    }
    expectAll(cases);
    // The keypad's Enter and slash repeat keys of the main part and share their scan codes, 28 and
    // 53, so they carry the enhanced flag; star, minus and plus do not. Shift on the plus keeps
    // both the character and the Shift flag, unlike Shift on the digits with Num Lock on.
    expectAll({
        {"keypad Enter", windowKey(scancode::KeypadEnter), consoleKey(0x0D, 28, 13, Enhanced)},
        {"Ctrl+keypad Enter", windowKey(scancode::KeypadEnter, keymod::LeftCtrl),
         consoleKey(0x0D, 28, 10, Enhanced | LeftCtrlPressed)},
        {"keypad /", windowKey(scancode::KeypadDivide, NumOn), consoleKey(0x6F, 53, '/', Enhanced | NumLockOn)},
        {"keypad *", windowKey(scancode::KeypadMultiply), consoleKey(0x6A, 55, '*', 0)},
        {"keypad -", windowKey(scancode::KeypadMinus), consoleKey(0x6D, 74, '-', 0)},
        {"keypad +", windowKey(scancode::KeypadPlus, keymod::LeftShift), consoleKey(0x6B, 78, '+', ShiftPressed)},
    });
}

// A modifier key's own event holds it when pressed and lets it go when
// released, whichever the window system reported; the locks are as it says.
TEST(WindowKeys, ModifierAndLockKeysAsAConsoleReportsThem) {
    // Shift has a single flag for both sides, so letting go of the left one while the right one is
    // held must leave ShiftPressed set; clearing the flag on any Shift release would break that
    // row. The two Shifts differ by scan code, 42 and 54, while the two Ctrls share 29 and the two
    // Alts share 56, and the enhanced flag marks the right one. Num Lock is enhanced as well, but
    // Caps Lock and Scroll Lock are not.
    expectAll({
        {"left Shift", windowKey(scancode::LeftShift), consoleKey(0x10, 42, 0, ShiftPressed)},
        {"left Shift, reported held", windowKey(scancode::LeftShift, keymod::LeftShift),
         consoleKey(0x10, 42, 0, ShiftPressed)},
        {"right Shift", windowKey(scancode::RightShift), consoleKey(0x10, 54, 0, ShiftPressed)},
        {"left Shift let go, reported held", windowKey(scancode::LeftShift, keymod::LeftShift, false),
         consoleKey(0x10, 42, 0, 0, false)},
        {"left Shift let go with right Shift held",
         windowKey(scancode::LeftShift, keymod::LeftShift | keymod::RightShift, false),
         consoleKey(0x10, 42, 0, ShiftPressed, false)},
        {"left Ctrl", windowKey(scancode::LeftCtrl), consoleKey(0x11, 29, 0, LeftCtrlPressed)},
        {"right Ctrl", windowKey(scancode::RightCtrl), consoleKey(0x11, 29, 0, RightCtrlPressed | Enhanced)},
        {"right Ctrl let go", windowKey(scancode::RightCtrl, keymod::RightCtrl, false),
         consoleKey(0x11, 29, 0, Enhanced, false)},
        {"left Alt", windowKey(scancode::LeftAlt, NumOn), consoleKey(0x12, 56, 0, LeftAltPressed | NumLockOn)},
        {"left Alt let go, reported held", windowKey(scancode::LeftAlt, keymod::LeftAlt | NumOn, false),
         consoleKey(0x12, 56, 0, NumLockOn, false)},
        {"right Alt", windowKey(scancode::RightAlt), consoleKey(0x12, 56, 0, RightAltPressed | Enhanced)},
        {"right Alt let go", windowKey(scancode::RightAlt, keymod::RightAlt, false),
         consoleKey(0x12, 56, 0, Enhanced, false)},
        {"left Windows", windowKey(scancode::LeftGui, keymod::LeftGui), consoleKey(0x5B, 0x5B, 0, Enhanced)},
        {"right Windows", windowKey(scancode::RightGui), consoleKey(0x5C, 0x5C, 0, Enhanced)},
        {"menu", windowKey(scancode::Application), consoleKey(0x5D, 0x5D, 0, Enhanced)},
        {"Num Lock turned on", windowKey(scancode::NumLock, NumOn), consoleKey(0x90, 69, 0, NumLockOn | Enhanced)},
        {"Num Lock turned off", windowKey(scancode::NumLock), consoleKey(0x90, 69, 0, Enhanced)},
        {"Caps Lock turned on", windowKey(scancode::CapsLock, keymod::Caps), consoleKey(0x14, 58, 0, CapsLockOn)},
        {"Scroll Lock turned on", windowKey(scancode::ScrollLock, keymod::Scroll),
         consoleKey(0x91, 70, 0, ScrollLockOn)},
        // AltGr's flag and the Windows keys' carry no console flag.
        {"a with Mode and a Windows key held", windowKey(scancode::A, keymod::Mode | keymod::LeftGui),
         consoleKey('A', 30, 'a', 0)},
    });
}

// A release must repeat its press in everything but keyDown, the character included. The presses
// are kept to ordinary keys because a modifier's own release also changes the flags, which the
// test above covers.
TEST(WindowKeys, AReleaseIsItsPressLetGo) {
    const WindowKeyEvent presses[] = {windowKey(scancode::A, keymod::LeftShift),
                                      windowKey(scancode::Tab, keymod::LeftShift),
                                      windowKey(scancode::LeftBracket, keymod::LeftCtrl),
                                      windowKey(scancode::keypadDigit(6), NumOn),
                                      windowKey(scancode::keypadDigit(6)),
                                      windowKey(scancode::Home),
                                      windowKey(scancode::F1),
                                      windowKey(scancode::KeypadEnter)};
    for (const WindowKeyEvent& press : presses) {
        WindowKeyEvent release = press;
        release.down = false;
        // The expectation is the conversion's own answer for the press, so this test shows only
        // that the two agree; whether the press is right is for the tables above.
        std::optional<KeyEvent> expected = consoleKeyEvent(press);
        // An ASSERT, because the next line dereferences the result.
        ASSERT_TRUE(expected) << press.scancode;
        expected->keyDown = false;
        EXPECT_TRUE(same(consoleKeyEvent(release), *expected)) << describe(consoleKeyEvent(release));
    }
}

// Keys a console does not report (the system takes Print Screen and Pause)
// and keys a PC keyboard does not have.
TEST(WindowKeys, KeysAConsoleDoesNotHaveGiveNone) {
    // The conversion has to give an empty result for these, not an event with zeros in it, since
    // keysOf and the other callers here tell a missing key by the empty optional.
    const uint16_t positions[] = {0, 1, 3, scancode::PrintScreen, scancode::Pause, 100, 103, 104, 127, 223, 232, 255};
    for (uint16_t position : positions)
        EXPECT_FALSE(consoleKeyEvent(windowKey(position)))
            << position << ": " << describe(consoleKeyEvent(windowKey(position)));
}

// Each byte typed on the window's keyboard is the key event the terminal
// makes of that byte (platform/vt/KeyDecoder.cpp, through usKeyForByte).
TEST(WindowKeys, EveryByteIsTheKeyTheTerminalMakesOfIt) {
    // The printable keys by their USB HID usages, with what they type on a US keyboard.
    struct Printable {
        uint16_t position;
        char plain;
        char shifted;
    };
    // These twelve keys are written out because their shifted characters follow no rule; the
    // digits and letters are added by the loops below. Together they make 48 keys.
    std::vector<Printable> keys = {
        {scancode::Minus, '-', '_'},        {scancode::Equals, '=', '+'},     {scancode::LeftBracket, '[', '{'},
        {scancode::RightBracket, ']', '}'}, {scancode::Backslash, '\\', '|'}, {scancode::Semicolon, ';', ':'},
        {scancode::Apostrophe, '\'', '"'},  {scancode::Grave, '`', '~'},      {scancode::Comma, ',', '<'},
        {scancode::Period, '.', '>'},       {scancode::Slash, '/', '?'},      {scancode::Space, ' ', ' '},
    };
    // In the order of the keys from Digit1 onwards, which puts 0 last: index 9 is the 0 key, with
    // ')' as its shifted character. The two strings must stay in step.
    const char* digits = "1234567890";
    const char* shiftedDigits = "!@#$%^&*()";
    for (int i = 0; i < 10; ++i) keys.push_back({uint16_t(scancode::Digit1 + i), digits[i], shiftedDigits[i]});
    // scancode::letter is given the capital, hence the conversion from the small letter.
    for (char c = 'a'; c <= 'z'; ++c) keys.push_back({scancode::letter(char(c - 'a' + 'A')), c, char(c - 'a' + 'A')});

    struct Typed {
        uint8_t byte;
        WindowKeyEvent window;
    };
    // Each byte is paired with one way of typing it, and the entries together are meant to cover 0
    // to 127 once each.
    std::vector<Typed> typed;
    for (const Printable& key : keys) {
        typed.push_back({uint8_t(key.plain), windowKey(key.position)});
        // Space is the one key whose shifted character is a space again. Leaving it out keeps byte
        // 32 from being entered twice, so 48 keys give 95 entries, the printable bytes 32 to 126.
        if (key.shifted != ' ') typed.push_back({uint8_t(key.shifted), windowKey(key.position, keymod::LeftShift)});
    }
    // Ctrl with the letters, but H, I, J and M: the terminal takes bytes 8, 9,
    // 10 and 13 for Backspace, Tab, Ctrl+Enter and Enter.
    for (char c = 'A'; c <= 'Z'; ++c)
        if (c != 'H' && c != 'I' && c != 'J' && c != 'M')
            typed.push_back({uint8_t(c - 'A' + 1), windowKey(scancode::letter(c), keymod::LeftCtrl)});
    // The control bytes that the loop over the letters does not give, eleven in all. Left Ctrl is
    // used throughout because the console has separate flags for left and right, and the
    // comparison includes the flags.
    typed.push_back({0, windowKey(scancode::Space, keymod::LeftCtrl)});
    typed.push_back({8, windowKey(scancode::Backspace)});
    typed.push_back({9, windowKey(scancode::Tab)});
    typed.push_back({10, windowKey(scancode::Return, keymod::LeftCtrl)});
    typed.push_back({13, windowKey(scancode::Return)});
    typed.push_back({27, windowKey(scancode::Escape)});
    typed.push_back({28, windowKey(scancode::Backslash, keymod::LeftCtrl)});
    typed.push_back({29, windowKey(scancode::RightBracket, keymod::LeftCtrl)});
    // A control byte is the low five bits of the character typed with Ctrl. The 6 key gives '^'
    // (0x5E) only with Shift, and 0x5E & 0x1F is 30; the minus key likewise gives '_' (0x5F) and
    // so 31. The expected events therefore have Shift set along with Ctrl.
    typed.push_back({30, windowKey(scancode::digitKey(6), keymod::LeftCtrl | keymod::LeftShift)});
    typed.push_back({31, windowKey(scancode::Minus, keymod::LeftCtrl | keymod::LeftShift)});
    typed.push_back({127, windowKey(scancode::Backspace, keymod::LeftCtrl)});

    for (const Typed& t : typed) {
        // The terminal's table is the reference here, so a change to either conversion that the
        // other does not follow fails for the byte concerned.
        const std::optional<KeyEvent> expected = cells::usKeyForByte(t.byte);
        ASSERT_TRUE(expected) << int(t.byte);
        const std::optional<KeyEvent> got = consoleKeyEvent(t.window);
        EXPECT_TRUE(same(got, *expected))
            << "byte " << int(t.byte) << ": got " << describe(got) << ", the terminal makes " << describe(expected);
    }
    // 95 printable bytes, 22 letters with Ctrl and 11 single entries make 128. The check guards
    // against a key dropped from the lists above; it counts entries and does not look for a byte
    // entered twice.
    EXPECT_EQ(typed.size(), 128u);
}

// What the game gets of the window's keys through the console's own
// translation and key queue: the keys a window's text events gave wrongly.
class WindowKeysToTheGame : public ::testing::Test {
protected:
    // Declared before the environment, which is built from it: members are constructed in the
    // order of their declaration.
    testing::MemoryConsole console;
    testing::TestEnvironment environment{console};

    // Takes window events through the whole path: consoleKeyEvent makes the key, the in-memory
    // console queues it, and takeKey translates it to the game's code. Everything is queued at
    // time 0 before the first code is read, so the codes come from the complete sequence, as an
    // Alt code needs.
    std::vector<console::input::KeyCode> keysOf(const std::vector<WindowKeyEvent>& events) {
        for (const WindowKeyEvent& event : events) {
            const std::optional<KeyEvent> key = consoleKeyEvent(event);
            // A key the console does not have is passed over, so it adds nothing to the codes and
            // does not fail the test here.
            if (!key) continue;
            InputEvent input;
            input.key = *key;
            console.scheduleEvent(0, input);
        }
        std::vector<console::input::KeyCode> codes;
        // Reading goes on until NoKey. This also leaves the queue empty for the next call, which
        // matters because several cases run on the same console within one test.
        for (console::input::KeyCode code = console::input::takeKey(); code != console::input::NoKey;
             code = console::input::takeKey())
            codes.push_back(code);
        return codes;
    }
    // A press and a release of a key with `held` down.
    static std::vector<WindowKeyEvent> stroke(uint16_t position, uint16_t held = 0) {
        // The release is sent as well so that a code wrongly made from it would show up as an
        // extra entry in the result.
        return {windowKey(position, held), windowKey(position, held, false)};
    }
};

// For keys without a character of their own the code is extendedKey of the scan code: Home is scan
// code 71, hence 0x47, and F1 is 59, hence 0x3B. Shift+Tab belongs with them although its event
// carries character 9, and so does Alt+Q although its event carries a letter. The other keys give
// their character, such as 27 for Ctrl+[.
TEST_F(WindowKeysToTheGame, KeysAndTheirCodes) {
    using console::input::extendedKey;
    using console::input::KeyCode;
    struct Stroke {
        const char* what;
        std::vector<WindowKeyEvent> events;
        // Empty for a stroke that must give the game nothing, such as Shift pressed and let go
        // alone.
        std::vector<KeyCode> codes;
    };
    const std::vector<Stroke> cases = {
        {"Shift+Tab is back tab", stroke(scancode::Tab, keymod::LeftShift), {extendedKey(0x0F)}},
        {"Ctrl+[ is Esc", stroke(scancode::LeftBracket, keymod::LeftCtrl), {27}},
        {"Ctrl+A", stroke(scancode::A, keymod::LeftCtrl), {1}},
        {"keypad 7, Num Lock off, is Home", stroke(scancode::keypadDigit(7)), {extendedKey(0x47)}},
        {"keypad 7, Num Lock on, is 7", stroke(scancode::keypadDigit(7), NumOn), {'7'}},
        {"Shift+keypad 7, Num Lock on, is Home",
         stroke(scancode::keypadDigit(7), NumOn | keymod::LeftShift),
         {extendedKey(0x47)}},
        {"Home", stroke(scancode::Home), {extendedKey(0x47)}},
        {"Delete", stroke(scancode::Delete, NumOn), {extendedKey(0x53)}},
        {"keypad Enter", stroke(scancode::KeypadEnter), {13}},
        {"F1", stroke(scancode::F1), {extendedKey(0x3B)}},
        {"Alt+Q", stroke(scancode::letter('Q'), keymod::LeftAlt), {extendedKey(0x10)}},
        {"a lone Shift", stroke(scancode::LeftShift), {}},
    };
    for (const Stroke& c : cases) EXPECT_EQ(keysOf(c.events), c.codes) << c.what;
}

// Alt held with 6 and 5 on the keypad types one A when Alt is let go, and the
// digits echo nothing: the events as SDL 2.26 gives them under X11, and again
// with Alt still reported held in its own release.
TEST_F(WindowKeysToTheGame, AltAndKeypadDigitsTypeTheirCode) {
    // Num Lock is on along with Alt, so the keypad's keys arrive as digits, with virtual keys 0x66
    // and 0x65 but no character.
    const uint16_t alt = keymod::LeftAlt | NumOn;
    // The first round lets Alt go with only Num Lock reported, the second with Alt still among the
    // modifiers. Both must end the code, because the conversion takes the key's own release as
    // letting it go.
    for (uint16_t altRelease : {NumOn, alt}) {
        const std::vector<WindowKeyEvent> events = {
            windowKey(scancode::LeftAlt, alt),
            windowKey(scancode::keypadDigit(6), alt),
            windowKey(scancode::keypadDigit(6), alt, false),
            windowKey(scancode::keypadDigit(5), alt),
            windowKey(scancode::keypadDigit(5), alt, false),
            windowKey(scancode::LeftAlt, altRelease, false),
        };
        // The digits 6 and 5 make 65, which is 'A'. Comparing the whole list also shows that
        // neither digit gave a code of its own and that the letter came once.
        EXPECT_EQ(keysOf(events), std::vector<console::input::KeyCode>{'A'}) << "Alt let go with flags " << altRelease;
    }
}

// A layout of the player's, which the window system tells by the key's
// symbol, gives the character; the key stays the one at that position.
uint8_t frenchCharacter(uint16_t virtualKey, uint32_t modifiers) {
    // The key is recognised by its virtual key, which stays 'Q' for that position; only the
    // character it types differs from the US one.
    if (virtualKey == 'Q') return (modifiers & ShiftPressed) != 0 ? 'A' : 'a';
    // Every other key falls back to the US layout, so a case can show that a given layout leaves
    // the remaining keys as they were.
    return cells::usCharacter(virtualKey, modifiers);
}

// The layout is a function from virtual key and console modifiers to a character, passed as the
// second argument of consoleKeyEvent. The other tests leave it out and get US characters.
TEST(WindowKeys, TheCharacterIsThatOfTheLayoutGiven) {
    const struct {
        const char* what;
        WindowKeyEvent window;
        KeyEvent console;
    } cases[] = {
        {"the key at Q", windowKey(scancode::letter('Q')), consoleKey('Q', 16, 'a', 0)},
        {"Shift with the key at Q", windowKey(scancode::letter('Q'), keymod::LeftShift),
         consoleKey('Q', 16, 'A', ShiftPressed)},
        {"another key", windowKey(scancode::letter('W')), consoleKey('W', 17, 'w', 0)},
    };
    for (const auto& c : cases) {
        // For the key at Q the layout changes the character to 'a', while virtual key 'Q' and scan
        // code 16 must come through unchanged; Shift reaches the layout as ShiftPressed and gives
        // 'A'.
        const std::optional<KeyEvent> got = consoleKeyEvent(c.window, frenchCharacter);
        EXPECT_TRUE(same(got, c.console)) << c.what << ": got " << describe(got);
    }
}

}  // namespace
}  // namespace quellivax::platform::window
