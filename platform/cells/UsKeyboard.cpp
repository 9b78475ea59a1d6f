// The US PC keyboard layout tables.
#include "platform/cells/UsKeyboard.h"

#include <array>

namespace quellivax::platform::cells {

namespace {

// Translates between keys and characters for a US layout, in both directions, from two constant
// tables and no other state. Going from a key to its base character, fixed ranges and a switch
// answer first, and the printable table serves the remaining punctuation keys. Going from a byte
// to a key event, the control table is searched first, then Ctrl with a letter is computed, then
// the printable table is searched. That order matters, because some control bytes have both a key
// of their own and a Ctrl+letter form.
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

// The keys that type a control byte, and the character the console reports
// for each; Ctrl with A to Z follows from the letter keys.
struct ControlKey {
    uint8_t byte;
    uint16_t virtualKey;
    uint16_t scanCode;
    uint32_t modifiers;
    uint8_t character;
};
// A key may have several rows, told apart by modifiers: Back gives 8 alone and 127 with Ctrl. Each
// byte has one row, so the order of rows does not matter.
constexpr std::array<ControlKey, 12> controlKeys{{
    // Terminals send 0 for Ctrl+Space; the layout types a blank for it.
    {0, vk::Space, scan::Space, LeftCtrlPressed, ' '},
    {8, vk::Back, scan::Backspace, 0, 8},
    {9, vk::Tab, scan::Tab, 0, 9},
    {10, vk::Return, scan::Enter, LeftCtrlPressed, 10},
    {13, vk::Return, scan::Enter, 0, 13},
    {27, vk::Escape, scan::Escape, 0, 27},
    {28, vk::Oem5, scan::Backslash, LeftCtrlPressed, 28},
    {29, vk::Oem6, scan::RightBracket, LeftCtrlPressed, 29},
    {30, vk::digit(6), scan::digitKey(6), LeftCtrlPressed | ShiftPressed, 30},  // Ctrl+^
    {31, vk::OemMinus, scan::Minus, LeftCtrlPressed | ShiftPressed, 31},        // Ctrl+_
    {32, vk::Space, scan::Space, 0, 32},
    {127, vk::Back, scan::Backspace, LeftCtrlPressed, 127},
}};

}  // namespace

uint32_t usBaseChar(uint16_t virtualKey) {
    // Letter and digit key codes equal the ASCII capitals and digits, so 0x51 returns 'Q'. The
    // table would give the lower-case 'q'.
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
    // Punctuation keys get here, for example 0xBD, which returns '-'.
    for (const PrintableKey& key : printableKeys)
        if (key.virtualKey == virtualKey && !(virtualKey >= 'A' && virtualKey <= 'Z')) return uint8_t(key.plain);
    return 0;
}

std::optional<KeyEvent> usKeyForByte(uint8_t byte) {
    KeyEvent key;
    key.keyDown = true;
    key.repeatCount = 1;
    // The byte itself stands unless a control row replaces it, which changes the value only for
    // byte 0.
    key.character = byte;
    for (const ControlKey& control : controlKeys) {
        if (control.byte != byte) continue;
        key.virtualKey = control.virtualKey;
        key.scanCode = control.scanCode;
        key.modifiers = control.modifiers;
        key.character = control.character;
        return key;
    }
    // Bytes 8, 9, 10 and 13 have already returned as Backspace, Tab and the two forms of Enter, so
    // they never become Ctrl+H, I, J or M.
    if (byte >= 1 && byte <= 26) {
        // Byte 3 gives 'A' + 3 - 1 = 'C', so the event is Ctrl+C with character 3.
        char upper = char('A' + byte - 1);
        key.virtualKey = uint16_t(uint8_t(upper));
        key.scanCode = scan::letter(upper);
        key.modifiers = LeftCtrlPressed;
        return key;
    }
    for (const PrintableKey& entry : printableKeys) {
        // No character occurs twice in the table, so the first match is the only one. Byte 33,
        // '!', finds the key 0x31 with scan code 2 and adds Shift.
        if (uint8_t(entry.plain) == byte || uint8_t(entry.shifted) == byte) {
            key.virtualKey = entry.virtualKey;
            key.scanCode = entry.scanCode;
            if (uint8_t(entry.shifted) == byte) key.modifiers = ShiftPressed;
            return key;
        }
    }
    // Only bytes 128 to 255 get here: the steps above cover 0 to 32 and 127, and the table holds
    // all of 33 to 126.
    return std::nullopt;
}

}  // namespace quellivax::platform::cells
