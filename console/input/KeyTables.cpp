// The key translation tables as data: the extended codes of the PC BIOS
// keyboard interface by scan code and modifier.
#include "KeyTables.h"

namespace quellivax::console::input {

namespace {
namespace scan = platform::scan;
constexpr KeyValue x(int code) { return extendedKey(code); }
}  // namespace

// Only the extended codes take effect; the character entries are left 0.
// Alt+Tab gives 0x0F; Alt+Backslash and Ctrl with keypad * give nothing.
const std::array<KeyTableRow, scan::LastInTables + 1> KeyTable{{
    // plain, Shift, Ctrl, Alt                // scan code: key
    {0, 0, 0, 0},                          // 0
    {0, 0, 0, x(0x01)},                    // 1: Esc
    {0, 0, 0, x(0x78)},                    // 2: 1
    {0, 0, x(0x03), x(0x79)},              // 3: 2
    {0, 0, 0, x(0x7A)},                    // 4: 3
    {0, 0, 0, x(0x7B)},                    // 5: 4
    {0, 0, 0, x(0x7C)},                    // 6: 5
    {0, 0, 0, x(0x7D)},                    // 7: 6
    {0, 0, 0, x(0x7E)},                    // 8: 7
    {0, 0, 0, x(0x7F)},                    // 9: 8
    {0, 0, 0, x(0x80)},                    // 10: 9
    {0, 0, 0, x(0x81)},                    // 11: 0
    {0, 0, 0, x(0x82)},                    // 12: -
    {0, 0, 0, x(0x83)},                    // 13: =
    {0, 0, 0, x(0x0E)},                    // 14: Backspace
    {0, x(0x0F), x(0x94), x(0x0F)},        // 15: Tab
    {0, 0, 0, x(0x10)},                    // 16: Q
    {0, 0, 0, x(0x11)},                    // 17: W
    {0, 0, 0, x(0x12)},                    // 18: E
    {0, 0, 0, x(0x13)},                    // 19: R
    {0, 0, 0, x(0x14)},                    // 20: T
    {0, 0, 0, x(0x15)},                    // 21: Y
    {0, 0, 0, x(0x16)},                    // 22: U
    {0, 0, 0, x(0x17)},                    // 23: I
    {0, 0, 0, x(0x18)},                    // 24: O
    {0, 0, 0, x(0x19)},                    // 25: P
    {0, 0, 0, x(0x1A)},                    // 26: [
    {0, 0, 0, x(0x1B)},                    // 27: ]
    {0, 0, 0, x(0x1C)},                    // 28: Enter
    {0, 0, 0, 0},                          // 29: Ctrl
    {0, 0, 0, x(0x1E)},                    // 30: A
    {0, 0, 0, x(0x1F)},                    // 31: S
    {0, 0, 0, x(0x20)},                    // 32: D
    {0, 0, 0, x(0x21)},                    // 33: F
    {0, 0, 0, x(0x22)},                    // 34: G
    {0, 0, 0, x(0x23)},                    // 35: H
    {0, 0, 0, x(0x24)},                    // 36: J
    {0, 0, 0, x(0x25)},                    // 37: K
    {0, 0, 0, x(0x26)},                    // 38: L
    {0, 0, 0, x(0x27)},                    // 39: ;
    {0, 0, 0, x(0x28)},                    // 40: '
    {0, 0, 0, x(0x29)},                    // 41: `
    {0, 0, 0, 0},                          // 42: left Shift
    {0, 0, 0, 0},                          // 43: backslash
    {0, 0, 0, x(0x2C)},                    // 44: Z
    {0, 0, 0, x(0x2D)},                    // 45: X
    {0, 0, 0, x(0x2E)},                    // 46: C
    {0, 0, 0, x(0x2F)},                    // 47: V
    {0, 0, 0, x(0x30)},                    // 48: B
    {0, 0, 0, x(0x31)},                    // 49: N
    {0, 0, 0, x(0x32)},                    // 50: M
    {0, 0, 0, x(0x33)},                    // 51: ,
    {0, 0, 0, x(0x34)},                    // 52: .
    {0, 0, 0, x(0x35)},                    // 53: /
    {0, 0, 0, 0},                          // 54: right Shift
    {0, 0, 0, 0},                          // 55: keypad *
    {0, 0, 0, 0},                          // 56: Alt
    {0, 0, 0, 0},                          // 57: space
    {0, 0, 0, 0},                          // 58: Caps Lock
    {x(0x3B), x(0x54), x(0x5E), x(0x68)},  // 59: F1
    {x(0x3C), x(0x55), x(0x5F), x(0x69)},  // 60: F2
    {x(0x3D), x(0x56), x(0x60), x(0x6A)},  // 61: F3
    {x(0x3E), x(0x57), x(0x61), x(0x6B)},  // 62: F4
    {x(0x3F), x(0x58), x(0x62), x(0x6C)},  // 63: F5
    {x(0x40), x(0x59), x(0x63), x(0x6D)},  // 64: F6
    {x(0x41), x(0x5A), x(0x64), x(0x6E)},  // 65: F7
    {x(0x42), x(0x5B), x(0x65), x(0x6F)},  // 66: F8
    {x(0x43), x(0x5C), x(0x66), x(0x70)},  // 67: F9
    {x(0x44), x(0x5D), x(0x67), x(0x71)},  // 68: F10
    {0, 0, 0, 0},                          // 69: Num Lock
    {0, 0, 0, 0},                          // 70: Scroll Lock
    {x(0x47), 0, x(0x77), 0},              // 71: keypad 7 Home
    {x(0x48), 0, x(0x8D), 0},              // 72: keypad 8 Up
    {x(0x49), 0, x(0x84), 0},              // 73: keypad 9 PgUp
    {0, 0, 0, 0},                          // 74: keypad -
    {x(0x4B), 0, x(0x73), 0},              // 75: keypad 4 Left
    {x(0x4C), 0, x(0x8F), x(0x4C)},        // 76: keypad 5
    {x(0x4D), 0, x(0x74), 0},              // 77: keypad 6 Right
    {0, 0, 0, 0},                          // 78: keypad +
    {x(0x4F), 0, x(0x75), 0},              // 79: keypad 1 End
    {x(0x50), 0, x(0x91), 0},              // 80: keypad 2 Down
    {x(0x51), 0, x(0x76), 0},              // 81: keypad 3 PgDn
    {x(0x52), 0, x(0x92), 0},              // 82: keypad 0 Ins
    {x(0x53), 0, x(0x93), 0},              // 83: keypad . Del
    {0, 0, 0, 0},                          // 84
    {0, 0, 0, 0},                          // 85
    {0, 0, 0, 0},                          // 86
    {x(0x85), x(0x87), x(0x89), x(0x8B)},  // 87: F11
    {x(0x86), x(0x88), x(0x8A), x(0x8C)},  // 88: F12
}};

// Shift does not change the cursor and editing keys.
const std::array<GrayKeyTableRow, 12> GrayKeyTable{{
    {scan::Enter, 13, 13, 10, x(0xA6)},                    // keypad Enter
    {scan::Slash, '/', '?', x(0x95), x(0xA4)},             // keypad /
    {scan::Home, x(0x47), x(0x47), x(0x77), x(0x97)},      // Home
    {scan::Up, x(0x48), x(0x48), x(0x8D), x(0x98)},        // Up
    {scan::PageUp, x(0x49), x(0x49), x(0x84), x(0x99)},    // Page Up
    {scan::Left, x(0x4B), x(0x4B), x(0x73), x(0x9B)},      // Left
    {scan::Right, x(0x4D), x(0x4D), x(0x74), x(0x9D)},     // Right
    {scan::End, x(0x4F), x(0x4F), x(0x75), x(0x9F)},       // End
    {scan::Down, x(0x50), x(0x50), x(0x91), x(0xA0)},      // Down
    {scan::PageDown, x(0x51), x(0x51), x(0x76), x(0xA1)},  // Page Down
    {scan::Insert, x(0x52), x(0x52), x(0x92), x(0xA2)},    // Insert
    {scan::Delete, x(0x53), x(0x53), x(0x93), x(0xA3)},    // Delete
}};

}  // namespace quellivax::console::input
