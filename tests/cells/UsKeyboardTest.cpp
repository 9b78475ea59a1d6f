// The US layout at the ends of its tables: the key that types each byte (the
// control bytes, both ends of the letters, the keys of the last row, DEL and
// the bytes no key types), and the base character of each kind of key.
#include <gtest/gtest.h>

#include <optional>

#include "platform/PcKeyboard.h"
#include "platform/cells/UsKeyboard.h"

namespace quellivax::platform::cells {
namespace {

// Checks the US layout's two lookups against tables written out by hand: usKeyForByte, from a byte
// to the key event that types it, and usBaseChar, from a virtual key to its base character. Each
// test walks its own table, and the two share no state. TypedBy holds the fields of a key event
// that the first test compares, apart from keyDown, which is expected to be true for every key
// found.
struct TypedBy {
    uint16_t virtualKey;
    uint16_t scanCode;
    uint32_t modifiers;
    uint8_t character;
};

// The character is not always the byte: byte 0 comes from Ctrl+Space, whose event carries a space.
// Where several keys could type a byte the table fixes which one is chosen, as for 27, which is
// Esc alone and not Ctrl+[.
TEST(UsKeyboard, TheKeyThatTypesEachByteAtTheEndsOfTheTables) {
    const struct {
        // An int, so that the trace prints a number; a uint8_t would be printed as a character.
        int byte;
        std::optional<TypedBy> key;  // none: no key of the layout types it
    } cases[] = {
        {0, TypedBy{vk::Space, scan::Space, LeftCtrlPressed, ' '}},
        {1, TypedBy{vk::letter('A'), scan::A, LeftCtrlPressed, 1}},
        {26, TypedBy{vk::letter('Z'), scan::Z, LeftCtrlPressed, 26}},
        {27, TypedBy{vk::Escape, scan::Escape, 0, 27}},
        {31, TypedBy{vk::OemMinus, scan::Minus, LeftCtrlPressed | ShiftPressed, 31}},
        {32, TypedBy{vk::Space, scan::Space, 0, ' '}},
        {'!', TypedBy{vk::digit(1), scan::Digit1, ShiftPressed, '!'}},
        {'0', TypedBy{vk::digit(0), scan::Digit0, 0, '0'}},
        {'.', TypedBy{vk::OemPeriod, scan::Period, 0, '.'}},
        {'/', TypedBy{vk::Oem2, scan::Slash, 0, '/'}},
        {'?', TypedBy{vk::Oem2, scan::Slash, ShiftPressed, '?'}},
        {'A', TypedBy{vk::letter('A'), scan::A, ShiftPressed, 'A'}},
        {'Z', TypedBy{vk::letter('Z'), scan::Z, ShiftPressed, 'Z'}},
        {'a', TypedBy{vk::letter('A'), scan::A, 0, 'a'}},
        {'z', TypedBy{vk::letter('Z'), scan::Z, 0, 'z'}},
        {'`', TypedBy{vk::Oem3, scan::Backquote, 0, '`'}},
        {'~', TypedBy{vk::Oem3, scan::Backquote, ShiftPressed, '~'}},
        {127, TypedBy{vk::Back, scan::Backspace, LeftCtrlPressed, 127}},
        {128, std::nullopt},
        {255, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byte);
        std::optional<KeyEvent> key = usKeyForByte(uint8_t(c.byte));
        // Must be an ASSERT: it ends the test when only one side has a key, so past the next line
        // both optionals hold a value. Bytes 128 and 255 pass here with neither.
        ASSERT_EQ(key.has_value(), c.key.has_value());
        if (!key) continue;
        EXPECT_TRUE(key->keyDown);
        EXPECT_EQ(key->virtualKey, c.key->virtualKey);
        EXPECT_EQ(key->scanCode, c.key->scanCode);
        // Compared whole, so a modifier too many fails as well: byte 31 needs exactly left Ctrl
        // and Shift.
        EXPECT_EQ(key->modifiers, c.key->modifiers);
        EXPECT_EQ(key->character, c.key->character);
    }
}

// The base character is the key's own, whatever the modifiers: a letter key gives its capital,
// although the key alone types the small letter, and a keypad digit gives the same character as
// the digit in the main row.
TEST(UsKeyboard, TheBaseCharacterOfEachKindOfKey) {
    const struct {
        uint16_t virtualKey;
        // 0 stands for no character, as for F1, the Up arrow and the codes 0 and 0xFF at the ends
        // of a byte's range.
        uint32_t base;
    } cases[] = {
        {vk::letter('A'), 'A'},
        {vk::letter('Z'), 'Z'},
        {vk::digit(0), '0'},
        {vk::digit(9), '9'},
        {vk::Numpad0, '0'},
        {vk::Numpad0 + 9, '9'},
        {vk::Space, ' '},
        {vk::Back, 8},
        {vk::Return, 13},
        {vk::Oem2, '/'},
        {vk::Oem3, '`'},
        {vk::OemMinus, '-'},
        {vk::Multiply, '*'},
        {vk::F1, 0},
        {vk::Up, 0},
        {0, 0},
        {0xFF, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.virtualKey);
        EXPECT_EQ(usBaseChar(c.virtualKey), c.base);
    }
}

}  // namespace
}  // namespace quellivax::platform::cells
