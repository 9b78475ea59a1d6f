// The vocabulary of a PC keyboard as a console reports it: virtual keys and
// set-1 scan codes by name, for every layer that makes or reads key events.
#pragma once

#include <cstdint>

namespace quellivax::platform {

// Virtual keys (the layout-independent key codes of a console key event).
namespace vk {
constexpr uint16_t Back = 0x08, Tab = 0x09, Clear = 0x0C, Return = 0x0D, Shift = 0x10, Control = 0x11, Menu = 0x12,
                   Escape = 0x1B, Space = 0x20, Prior = 0x21, Next = 0x22, End = 0x23, Home = 0x24, Left = 0x25,
                   Up = 0x26, Right = 0x27, Down = 0x28, Insert = 0x2D, Delete = 0x2E, Numpad0 = 0x60, Numpad9 = 0x69,
                   Multiply = 0x6A, Add = 0x6B, Subtract = 0x6D, Decimal = 0x6E, Divide = 0x6F, F1 = 0x70, F10 = 0x79,
                   F11 = 0x7A, F12 = 0x7B;
}  // namespace vk

}  // namespace quellivax::platform
