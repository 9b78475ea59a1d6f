// A desktop window's key events (SDL 2's) as the key events a Win32 console
// reports for the same keys of a US keyboard: the virtual key, the key's scan
// code of a PC keyboard, the character it types, the modifier flags, press or
// release; so that one translation (console/input) serves the window too.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/Platform.h"
#include "platform/cells/UsCharacter.h"

namespace quellivax::platform::window {

// The fields of SDL 2's SDL_KeyboardEvent, with SDL's values, as the platform
// copies them. The key's position decides the key, as it decides a console's
// scan code and, on the US layout, its virtual key; the window system's own
// layout (the keycode) and its auto-repeat change nothing of the event: a
// console reports each repeat as another press.
struct WindowKeyEvent {
    uint16_t scancode = 0;   // SDL_Scancode: the key's USB HID usage
    int32_t keycode = 0;     // SDL_Keycode
    uint16_t modifiers = 0;  // SDL_Keymod: what is held and locked
    bool down = true;        // SDL_PRESSED
    bool repeat = false;
};

// SDL 2's SDL_Keymod bits.
namespace keymod {
constexpr uint16_t LeftShift = 0x0001, RightShift = 0x0002, LeftCtrl = 0x0040, RightCtrl = 0x0080, LeftAlt = 0x0100,
                   RightAlt = 0x0200, LeftGui = 0x0400, RightGui = 0x0800, Num = 0x1000, Caps = 0x2000, Mode = 0x4000,
                   Scroll = 0x8000;
}  // namespace keymod

// SDL 2's SDL_Scancode values (USB HID usages) of a PC keyboard's keys.
namespace scancode {
constexpr uint16_t A = 4, Digit1 = 30, Digit0 = 39, Return = 40, Escape = 41, Backspace = 42, Tab = 43, Space = 44,
                   Minus = 45, Equals = 46, LeftBracket = 47, RightBracket = 48, Backslash = 49, NonUsHash = 50,
                   Semicolon = 51, Apostrophe = 52, Grave = 53, Comma = 54, Period = 55, Slash = 56, CapsLock = 57,
                   F1 = 58, F12 = 69, PrintScreen = 70, ScrollLock = 71, Pause = 72, Insert = 73, Home = 74,
                   PageUp = 75, Delete = 76, End = 77, PageDown = 78, Right = 79, Left = 80, Down = 81, Up = 82,
                   NumLock = 83, KeypadDivide = 84, KeypadMultiply = 85, KeypadMinus = 86, KeypadPlus = 87,
                   KeypadEnter = 88, Keypad1 = 89, Keypad9 = 97, Keypad0 = 98, KeypadPeriod = 99, Application = 101,
                   LeftCtrl = 224, LeftShift = 225, LeftAlt = 226, LeftGui = 227, RightCtrl = 228, RightShift = 229,
                   RightAlt = 230, RightGui = 231;
// The letter keys A to Z lie in a row.
constexpr uint16_t letter(char upper) { return uint16_t(A + (upper - 'A')); }
// The digit keys 1 to 9 and 0 lie in a row: 1 is Digit1, 0 is Digit0.
constexpr uint16_t digitKey(int n) { return n == 0 ? Digit0 : uint16_t(Digit1 + n - 1); }
// The keypad's digit keys 1 to 9 and 0 lie in a row: 1 is Keypad1, 0 is Keypad0.
constexpr uint16_t keypadDigit(int n) { return n == 0 ? Keypad0 : uint16_t(Keypad1 + n - 1); }
}  // namespace scancode

// The console's key event for the window's; nothing for a key that a console
// keyboard does not report (Print Screen and Pause, which the system takes,
// and keys a PC keyboard does not have). The modifier flags are those after
// the event, as a console gives them: a modifier key's press holds it, its
// release lets it go, whatever the window system said. The keypad gives its
// digits with Num Lock on and its cursor keys with it off or with Shift (a
// console then reports the key without Shift); the separate cursor block, keypad
// Enter and /, right Ctrl, right Alt, Num Lock and the system keys are enhanced.
// The character is what `character` gives for the key and the modifiers: the
// US layout's by default, the player's layout's where the window system says it.
std::optional<KeyEvent> consoleKeyEvent(const WindowKeyEvent& event,
                                        cells::KeyCharacter character = cells::usCharacter);

}  // namespace quellivax::platform::window
