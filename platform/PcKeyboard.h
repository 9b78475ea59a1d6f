// The vocabulary of a PC keyboard as a console reports it: virtual keys and
// set-1 scan codes by name, for every layer that makes or reads key events.
#pragma once

#include <cstdint>

namespace quellivax::platform {

// Virtual keys: the layout-independent key codes of a console key event.
namespace vk {
constexpr uint16_t Back = 0x08, Tab = 0x09, Clear = 0x0C, Return = 0x0D, Shift = 0x10, Control = 0x11, Menu = 0x12,
                   Capital = 0x14, Escape = 0x1B, Space = 0x20, Prior = 0x21, Next = 0x22, End = 0x23, Home = 0x24,
                   Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28, Insert = 0x2D, Delete = 0x2E, Numpad0 = 0x60,
                   Numpad9 = 0x69, Multiply = 0x6A, Add = 0x6B, Subtract = 0x6D, Decimal = 0x6E, Divide = 0x6F,
                   F1 = 0x70, F10 = 0x79, F11 = 0x7A, F12 = 0x7B, NumLock = 0x90, Scroll = 0x91, OemPlus = 0xBB,
                   OemComma = 0xBC, OemMinus = 0xBD, OemPeriod = 0xBE, Oem2 = 0xBF, Oem3 = 0xC0, Oem4 = 0xDB,
                   Oem5 = 0xDC, Oem6 = 0xDD, Oem7 = 0xDE, Oem1 = 0xBA;
// The letter and digit keys are their capital letter or digit.
constexpr uint16_t letter(char upper) { return uint16_t(upper); }
constexpr uint16_t digit(int n) { return uint16_t('0' + n); }
}  // namespace vk

// Scan codes of PC keyboard set 1: the key's position. The keypad's digit keys
// share theirs with the cursor block, which the enhanced flag tells apart.
namespace scan {
constexpr uint16_t Escape = 1, Digit1 = 2, Digit0 = 11, Minus = 12, Equals = 13, Backspace = 14, Tab = 15, Q = 16,
                   LeftBracket = 26, RightBracket = 27, Enter = 28, Control = 29, A = 30, Semicolon = 39, Quote = 40,
                   Backquote = 41, LeftShift = 42, Backslash = 43, Z = 44, Comma = 51, Period = 52, Slash = 53,
                   RightShift = 54, KeypadMultiply = 55, Alt = 56, Space = 57, CapsLock = 58, F1 = 59, F10 = 68,
                   NumLock = 69, ScrollLock = 70, Home = 71, Up = 72, PageUp = 73, KeypadMinus = 74, Left = 75,
                   KeypadCenter = 76, Right = 77, KeypadPlus = 78, End = 79, Down = 80, PageDown = 81, Insert = 82,
                   Delete = 83, F11 = 87, F12 = 88;
// The last scan code the key tables have a row for.
constexpr uint16_t LastInTables = F12;
// The digit keys 1 to 9 and 0 lie in a row: 1 is Digit1, 0 is Digit0.
constexpr uint16_t digitKey(int n) { return n == 0 ? Digit0 : uint16_t(Digit1 + n - 1); }
// The letter keys, by their capital letter.
constexpr uint16_t letter(char upper) {
    constexpr const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    constexpr uint16_t starts[] = {Q, A, Z};
    for (int row = 0; row < 3; ++row)
        for (int i = 0; rows[row][i] != '\0'; ++i)
            if (rows[row][i] == upper) return uint16_t(starts[row] + i);
    return 0;
}
// Function keys F1 to F10 lie in a row; F11 and F12 come later.
constexpr uint16_t functionKey(int n) { return n <= 10 ? uint16_t(F1 + n - 1) : n == 11 ? F11 : F12; }
}  // namespace scan

}  // namespace quellivax::platform
