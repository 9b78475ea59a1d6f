// The US PC keyboard layout tables.
#include "platform/vt/UsKeyboard.h"

#include <array>

namespace quellivax::platform::vt {

namespace {

// One table of keys serves lookups in both directions: from a virtual key to its base character,
// and from a typed byte to the key press that would produce it. Both lookups settle control and
// editing keys in a switch first and turn to the table for what is left. The table is constant and
// nothing else is kept, so calls may come in any order.
struct PrintableKey {
    uint16_t virtualKey;
    uint16_t scanCode;
    char plain;
    char shifted;
};

// The keys that type printable ASCII, by position on the keyboard.
constexpr std::array<PrintableKey, 47> printableKeys{{
    {0x31, 2, '1', '!'},  {0x32, 3, '2', '@'},   {0x33, 4, '3', '#'},  {0x34, 5, '4', '$'},  {0x35, 6, '5', '%'},
    {0x36, 7, '6', '^'},  {0x37, 8, '7', '&'},   {0x38, 9, '8', '*'},  {0x39, 10, '9', '('}, {0x30, 11, '0', ')'},
    {0xBD, 12, '-', '_'}, {0xBB, 13, '=', '+'},  {0x51, 16, 'q', 'Q'}, {0x57, 17, 'w', 'W'}, {0x45, 18, 'e', 'E'},
    {0x52, 19, 'r', 'R'}, {0x54, 20, 't', 'T'},  {0x59, 21, 'y', 'Y'}, {0x55, 22, 'u', 'U'}, {0x49, 23, 'i', 'I'},
    {0x4F, 24, 'o', 'O'}, {0x50, 25, 'p', 'P'},  {0xDB, 26, '[', '{'}, {0xDD, 27, ']', '}'}, {0x41, 30, 'a', 'A'},
    {0x53, 31, 's', 'S'}, {0x44, 32, 'd', 'D'},  {0x46, 33, 'f', 'F'}, {0x47, 34, 'g', 'G'}, {0x48, 35, 'h', 'H'},
    {0x4A, 36, 'j', 'J'}, {0x4B, 37, 'k', 'K'},  {0x4C, 38, 'l', 'L'}, {0xBA, 39, ';', ':'}, {0xDE, 40, '\'', '"'},
    {0xC0, 41, '`', '~'}, {0xDC, 43, '\\', '|'}, {0x5A, 44, 'z', 'Z'}, {0x58, 45, 'x', 'X'}, {0x43, 46, 'c', 'C'},
    {0x56, 47, 'v', 'V'}, {0x42, 48, 'b', 'B'},  {0x4E, 49, 'n', 'N'}, {0x4D, 50, 'm', 'M'}, {0xBC, 51, ',', '<'},
    {0xBE, 52, '.', '>'}, {0xBF, 53, '/', '?'},
}};

// Compares the shifted column, so the letter must be upper case: 'C' gives 46, while 'c' finds
// nothing and gives 0.
constexpr uint16_t scanOfLetter(char upper) {
    for (const PrintableKey& key : printableKeys)
        if (key.shifted == upper) return key.scanCode;
    return 0;
}

}  // namespace

// Gives the character without Shift, except that letters come back in upper case; 0 means the key
// has none. Letter and digit key codes equal their ASCII codes, so they return unchanged.
uint32_t usBaseChar(uint16_t virtualKey) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') return virtualKey;
    if (virtualKey >= '0' && virtualKey <= '9') return virtualKey;
    if (virtualKey >= vk::Numpad0 && virtualKey <= vk::Numpad0 + 9) return '0' + (virtualKey - vk::Numpad0);
    switch (virtualKey) {
        case vk::Back:
            return 8;
        case vk::Tab:
            return 9;
        case vk::Return:
            return 13;
        case vk::Escape:
            return 27;
        case vk::Space:
            return ' ';
        case vk::Multiply:
            return '*';
        case vk::Add:
            return '+';
        case vk::Subtract:
            return '-';
        case vk::Decimal:
            return '.';
        case vk::Divide:
            return '/';
        default:
            break;
    }
    // Letters and digits have already returned, so a match here is punctuation: 0xBA gives ';'.
    for (const PrintableKey& key : printableKeys)
        if (key.virtualKey == virtualKey && !(virtualKey >= 'A' && virtualKey <= 'Z')) return uint8_t(key.plain);
    return 0;
}

std::optional<KeyEvent> usKeyForByte(uint8_t byte) {
    KeyEvent key;
    key.keyDown = true;
    key.repeatCount = 1;
    key.character = byte;
    // These cases must come before the Ctrl+letter range: 8, 9, 10 and 13 lie within 1 to 26 and
    // would otherwise become Ctrl+H, I, J and M.
    switch (byte) {
        case 8:
            key.virtualKey = vk::Back;
            key.scanCode = 14;
            return key;
        case 9:
            key.virtualKey = vk::Tab;
            key.scanCode = 15;
            return key;
        case 10:
            key.virtualKey = vk::Return;
            key.scanCode = 28;
            key.modifiers = LeftCtrlPressed;
            return key;
        case 13:
            key.virtualKey = vk::Return;
            key.scanCode = 28;
            return key;
        case 27:
            key.virtualKey = vk::Escape;
            key.scanCode = 1;
            return key;
        case 32:
            key.virtualKey = vk::Space;
            key.scanCode = 57;
            return key;
        case 127:
            key.virtualKey = vk::Back;
            key.scanCode = 14;
            key.modifiers = LeftCtrlPressed;
            return key;
        default:
            break;
    }
    // Byte 3 gives 'A' + 3 - 1 = 'C': virtual key 0x43, scan code 46, Ctrl held, while the
    // character stays 3.
    if (byte >= 1 && byte <= 26) {
        char upper = char('A' + byte - 1);
        key.virtualKey = uint16_t(uint8_t(upper));
        key.scanCode = scanOfLetter(upper);
        key.modifiers = LeftCtrlPressed;
        return key;
    }
    // No character appears twice in the table, so the first match is the only one. For '!' it is
    // the key 0x31 with scan code 2, and the match in the shifted column adds Shift.
    for (const PrintableKey& entry : printableKeys) {
        if (uint8_t(entry.plain) == byte || uint8_t(entry.shifted) == byte) {
            key.virtualKey = entry.virtualKey;
            key.scanCode = entry.scanCode;
            if (uint8_t(entry.shifted) == byte) key.modifiers = ShiftPressed;
            return key;
        }
    }
    // Reached by 0, 28 to 31 and everything from 128 up, which no key here types.
    return std::nullopt;
}

}  // namespace quellivax::platform::vt
