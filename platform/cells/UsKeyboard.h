// The US PC keyboard layout: the base character of a virtual key, and the key
// (virtual key, set-1 scan code, modifiers) that types a given byte. Shared by
// every platform that has to make up key events itself.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/PcKeyboard.h"
#include "platform/Platform.h"

namespace quellivax::platform::cells {

// MapVirtualKey(vk, MAPVK_VK_TO_CHAR) on a US layout: the unshifted character,
// capital letters for letter keys, 0 for keys without a character.
uint32_t usBaseChar(uint16_t virtualKey);

// The key of a US keyboard that types `byte`, with the Shift or Ctrl flags it
// needs and `character` set to what a console reports for it: the byte
// itself, except for 0, which is Ctrl+Space and reports a blank. Bytes above
// 127 give nothing.
std::optional<KeyEvent> usKeyForByte(uint8_t byte);

}  // namespace quellivax::platform::cells
