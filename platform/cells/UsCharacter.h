// The character a key types on the US layout with the modifiers held, as a
// Win32 console reports it in the key's event: for a platform that is told
// which key went down and, apart or not at all, what it typed (a window
// system's key event and its text event), so that it gives the seam one key
// event with its character.
#pragma once

#include <cstdint>

namespace quellivax::platform::cells {

// The character of `virtualKey` with `modifiers` (the flags of platform/Platform.h),
// 0 for none: Shift and Caps Lock choose the case, Ctrl a control byte where
// the layout has one (1 to 26 with a letter, 27 with [ or Esc), Alt alone
// changes nothing but the keypad's digits, which with it type nothing (they
// make up an Alt code); Ctrl and Alt together type nothing.
uint8_t usCharacter(uint16_t virtualKey, uint32_t modifiers);

// What a key types with its modifiers on a keyboard layout, as usCharacter
// does on the US one: the hook of a platform whose window system tells it
// the player's layout (by the key's symbol), which gives its own.
using KeyCharacter = uint8_t (*)(uint16_t virtualKey, uint32_t modifiers);

}  // namespace quellivax::platform::cells
