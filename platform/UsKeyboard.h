// The US PC keyboard layout: the base character of a virtual key, and the key
// (virtual key, set-1 scan code, modifiers) that types a given byte. Shared by
// every platform that has to make up key events itself.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/Platform.h"

namespace quellivax::platform {

// Virtual keys used outside the layout tables.
namespace vk {
constexpr uint16_t Back = 0x08, Tab = 0x09, Return = 0x0D, Shift = 0x10, Control = 0x11, Menu = 0x12, Escape = 0x1B,
                   Space = 0x20, Prior = 0x21, Next = 0x22, End = 0x23, Home = 0x24, Left = 0x25, Up = 0x26,
                   Right = 0x27, Down = 0x28, Insert = 0x2D, Delete = 0x2E, Numpad0 = 0x60, Multiply = 0x6A, Add = 0x6B,
                   Subtract = 0x6D, Decimal = 0x6E, Divide = 0x6F, F1 = 0x70, F12 = 0x7B;
}  // namespace vk

// MapVirtualKey(vk, MAPVK_VK_TO_CHAR) on a US layout: the unshifted character,
// capital letters for letter keys, 0 for keys without a character.
uint32_t usBaseChar(uint16_t virtualKey);

// The key of a US keyboard that types `byte`, with the Shift or Ctrl flags it
// needs and `character` set to the byte. Bytes no key types (0, 28..31 and
// above 127) give nothing.
std::optional<KeyEvent> usKeyForByte(uint8_t byte);

}  // namespace quellivax::platform
