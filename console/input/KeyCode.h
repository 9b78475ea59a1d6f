// Key codes: the one way a key press travels from the keyboard to the game.
#pragma once

#include <cstdint>

namespace quellivax::console::input {

// 0..255 a character byte; an extended key with extended code x is
// x * 256 + 255; -1 no key.
using KeyCode = int32_t;
constexpr KeyCode NoKey = -1;
constexpr KeyCode extendedKey(int code) { return code * 256 + 255; }
constexpr bool isExtendedKey(KeyCode code) { return code > 255; }
constexpr int extendedCodeOf(KeyCode code) { return (code >> 8) & 0xFF; }

// The keys the line editor acts on, and the one the close request queues.
namespace keys {
constexpr KeyCode Backspace = 8, Tab = 9, LineFeed = 10, Enter = 13, Esc = 27;
constexpr KeyCode Home = extendedKey(0x47), Up = extendedKey(0x48), Left = extendedKey(0x4B), Right = extendedKey(0x4D),
                  End = extendedKey(0x4F), Down = extendedKey(0x50), Delete = extendedKey(0x53),
                  AltF4 = extendedKey(0x6B);
}  // namespace keys

}  // namespace quellivax::console::input
