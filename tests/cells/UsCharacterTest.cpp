// The US layout's character of a key with its modifiers: the same as the key
// the layout gives for every byte, and what a Win32 console reports for the
// keys and modifiers that no byte is typed with.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/PcKeyboard.h"
#include "platform/cells/UsCharacter.h"
#include "platform/cells/UsKeyboard.h"

namespace quellivax::platform::cells {
namespace {

// The terminal makes its key events from bytes by this table (usKeyForByte):
// each key types its byte back.
TEST(UsCharacter, TheKeyOfEachByteTypesIt) {
    int keys = 0;
    for (int byte = 0; byte < 256; ++byte) {
        const std::optional<KeyEvent> key = usKeyForByte(uint8_t(byte));
        if (!key) continue;
        ++keys;
        EXPECT_EQ(usCharacter(key->virtualKey, key->modifiers), key->character) << "byte " << byte;
    }
    EXPECT_EQ(keys, 128);
}

TEST(UsCharacter, AsAConsoleReportsIt) {
    struct Case {
        const char* what;
        uint16_t virtualKey;
        uint32_t modifiers;
        uint8_t character;
    };
    const uint32_t shift = ShiftPressed, ctrl = LeftCtrlPressed, alt = LeftAltPressed;
    const uint32_t caps = CapsLockOn;
    const Case cases[] = {
        // Shift leaves these as they are.
        {"Shift+Tab", vk::Tab, shift, '\t'},
        {"Shift+Backspace", vk::Back, shift, '\b'},
        {"Shift+Enter", vk::Return, shift, '\r'},
        {"Shift+Esc", vk::Escape, shift, 27},
        {"Shift+space", vk::Space, shift, ' '},
        {"Shift+keypad *", vk::Multiply, shift, '*'},
        {"Shift+keypad +", vk::Add, shift, '+'},
        // Caps Lock turns the letters alone, and Shift turns them back.
        {"a with Caps Lock", vk::letter('A'), caps, 'A'},
        {"Shift+a with Caps Lock", vk::letter('A'), caps | shift, 'a'},
        {"1 with Caps Lock", vk::digit(1), caps, '1'},
        {"Shift+1 with Caps Lock", vk::digit(1), caps | shift, '!'},
        {"Shift+[ with Caps Lock", vk::Oem4, caps | shift, '{'},
        // Ctrl: the letters' control bytes, with Shift or Caps Lock too, and right Ctrl.
        {"Ctrl+[", vk::Oem4, ctrl, 27},
        {"Ctrl+Esc", vk::Escape, ctrl, 27},
        {"Ctrl+Shift+A", vk::letter('A'), ctrl | shift, 1},
        {"Ctrl+Z with Caps Lock", vk::letter('Z'), ctrl | caps, 26},
        {"right Ctrl+C", vk::letter('C'), RightCtrlPressed, 3},
        // Keys the layout types nothing with Ctrl, or Ctrl and Shift.
        {"Ctrl+Tab", vk::Tab, ctrl, 0},
        {"Ctrl+1", vk::digit(1), ctrl, 0},
        {"Ctrl+2", vk::digit(2), ctrl, 0},
        {"Ctrl+Shift+2", vk::digit(2), ctrl | shift, 0},
        {"Ctrl+6", vk::digit(6), ctrl, 0},
        {"Ctrl+-", vk::OemMinus, ctrl, 0},
        {"Ctrl+;", vk::Oem1, ctrl, 0},
        {"Ctrl+Shift+[", vk::Oem4, ctrl | shift, 0},
        {"Ctrl+Shift+space", vk::Space, ctrl | shift, 0},
        {"Ctrl+Shift+Enter", vk::Return, ctrl | shift, 0},
        {"Ctrl+keypad *", vk::Multiply, ctrl, 0},
        // Alt alone changes nothing; with Ctrl nothing is typed (no AltGr here).
        {"Alt+a", vk::letter('A'), alt, 'a'},
        {"Alt+Shift+a", vk::letter('A'), alt | shift, 'A'},
        {"right Alt+a", vk::letter('A'), RightAltPressed, 'a'},
        {"Alt+Shift+1", vk::digit(1), alt | shift, '!'},
        {"Alt+Esc", vk::Escape, alt, 27},
        {"Ctrl+Alt+a", vk::letter('A'), ctrl | alt, 0},
        {"Ctrl+Alt+Shift+1", vk::digit(1), ctrl | alt | shift, 0},
        {"right Ctrl and right Alt with [", vk::Oem4, RightCtrlPressed | RightAltPressed, 0},
        // The keypad: digits alone; with Alt they make up an Alt code and type nothing.
        {"keypad 0", vk::Numpad0, NumLockOn, '0'},
        {"keypad 9", vk::Numpad9, NumLockOn, '9'},
        {"keypad .", vk::Decimal, NumLockOn, '.'},
        {"keypad /", vk::Divide, 0, '/'},
        {"keypad -", vk::Subtract, 0, '-'},
        {"Alt+keypad 6", vk::Numpad0 + 6, alt | NumLockOn, 0},
        {"right Alt+keypad 5", vk::Numpad0 + 5, RightAltPressed | NumLockOn, 0},
        {"Ctrl+keypad 5", vk::Numpad0 + 5, ctrl | NumLockOn, 0},
        {"keypad 5 with Num Lock off", vk::Clear, 0, 0},
        // Keys without a character.
        {"F1", vk::F1, 0, 0},
        {"Shift+F1", vk::F1, shift, 0},
        {"Home", vk::Home, 0, 0},
        {"Delete", vk::Delete, 0, 0},
        {"Shift", vk::Shift, shift, 0},
        {"Ctrl", vk::Control, ctrl, 0},
        {"Alt", vk::Menu, alt, 0},
        {"Num Lock", vk::NumLock, NumLockOn, 0},
        {"Caps Lock", vk::Capital, caps, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(int(usCharacter(c.virtualKey, c.modifiers)), int(c.character)) << c.what;
}

}  // namespace
}  // namespace quellivax::platform::cells
