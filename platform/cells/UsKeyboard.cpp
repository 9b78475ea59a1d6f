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

// The keys that type printable ASCII but the letters, by position on the
// keyboard: the letter keys are their capital letters (vk::letter, scan::letter).
constexpr PrintableKey digitRow(int n, char shifted) {
    return {vk::digit(n), scan::digitKey(n), char('0' + n), shifted};
}
constexpr std::array<PrintableKey, 21> printableKeys{{
    digitRow(1, '!'),
    digitRow(2, '@'),
    digitRow(3, '#'),
    digitRow(4, '$'),
    digitRow(5, '%'),
    digitRow(6, '^'),
    digitRow(7, '&'),
    digitRow(8, '*'),
    digitRow(9, '('),
    digitRow(0, ')'),
    {vk::OemMinus, scan::Minus, '-', '_'},
    {vk::OemPlus, scan::Equals, '=', '+'},
    {vk::Oem4, scan::LeftBracket, '[', '{'},
    {vk::Oem6, scan::RightBracket, ']', '}'},
    {vk::Oem1, scan::Semicolon, ';', ':'},
    {vk::Oem7, scan::Quote, '\'', '"'},
    {vk::Oem3, scan::Backquote, '`', '~'},
    {vk::Oem5, scan::Backslash, '\\', '|'},
    {vk::OemComma, scan::Comma, ',', '<'},
    {vk::OemPeriod, scan::Period, '.', '>'},
    {vk::Oem2, scan::Slash, '/', '?'},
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
constexpr std::array<ControlKey, 12> controlKeys{{
    // Terminals send 0 for Ctrl+Space; the layout types a blank for it.
    {'\0', vk::Space, scan::Space, LeftCtrlPressed, ' '},
    {'\b', vk::Back, scan::Backspace, 0, '\b'},
    {'\t', vk::Tab, scan::Tab, 0, '\t'},
    {'\n', vk::Return, scan::Enter, LeftCtrlPressed, '\n'},  // Ctrl+Enter
    {'\r', vk::Return, scan::Enter, 0, '\r'},
    {0x1B, vk::Escape, scan::Escape, 0, 0x1B},
    {0x1C, vk::Oem5, scan::Backslash, LeftCtrlPressed, 0x1C},                       // Ctrl+backslash
    {0x1D, vk::Oem6, scan::RightBracket, LeftCtrlPressed, 0x1D},                    // Ctrl+]
    {0x1E, vk::digit(6), scan::digitKey(6), LeftCtrlPressed | ShiftPressed, 0x1E},  // Ctrl+^
    {0x1F, vk::OemMinus, scan::Minus, LeftCtrlPressed | ShiftPressed, 0x1F},        // Ctrl+_
    {' ', vk::Space, scan::Space, 0, ' '},
    {0x7F, vk::Back, scan::Backspace, LeftCtrlPressed, 0x7F},  // Ctrl+Backspace
}};

}  // namespace

uint32_t usBaseChar(uint16_t virtualKey) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') return virtualKey;
    if (virtualKey >= '0' && virtualKey <= '9') return virtualKey;
    if (virtualKey >= vk::Numpad0 && virtualKey <= vk::Numpad9) return '0' + (virtualKey - vk::Numpad0);
    switch (virtualKey) {
        case vk::Back:
            return '\b';
        case vk::Tab:
            return '\t';
        case vk::Return:
            return '\r';
        case vk::Escape:
            return 0x1B;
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
    // The letters and digits were given above; the rest of the printable keys here.
    for (const PrintableKey& key : printableKeys)
        if (key.virtualKey == virtualKey) return uint8_t(key.plain);
    return 0;
}

std::optional<KeyEvent> usKeyForByte(uint8_t byte) {
    KeyEvent key;
    key.keyDown = true;
    key.repeatCount = 1;
    key.character = byte;
    for (const ControlKey& control : controlKeys) {
        if (control.byte != byte) continue;
        key.virtualKey = control.virtualKey;
        key.scanCode = control.scanCode;
        key.modifiers = control.modifiers;
        key.character = control.character;
        return key;
    }
    if (byte >= 1 && byte <= 26) {
        char upper = char('A' + byte - 1);
        key.virtualKey = vk::letter(upper);
        key.scanCode = scan::letter(upper);
        key.modifiers = LeftCtrlPressed;
        return key;
    }
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')) {
        const char upper = char(byte >= 'a' ? byte - 'a' + 'A' : byte);
        key.virtualKey = vk::letter(upper);
        key.scanCode = scan::letter(upper);
        if (byte == uint8_t(upper)) key.modifiers = ShiftPressed;
        return key;
    }
    for (const PrintableKey& entry : printableKeys) {
        if (uint8_t(entry.plain) == byte || uint8_t(entry.shifted) == byte) {
            key.virtualKey = entry.virtualKey;
            key.scanCode = entry.scanCode;
            if (uint8_t(entry.shifted) == byte) key.modifiers = ShiftPressed;
            return key;
        }
    }
    return std::nullopt;
}

}  // namespace quellivax::platform::cells
