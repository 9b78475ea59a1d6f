// The character a key types on the US layout with the modifiers held, as a
// Win32 console reports it in the key's event: for a platform that is told
// which key went down but not what it typed. It stands on the cell console's
// US layout alone, so that it can join platform/cells/UsKeyboard as it is.
#pragma once

#include <cstdint>

namespace quellivax::platform::window {

// The character of `virtualKey` with `modifiers` (the flags of platform/Platform.h),
// 0 for none: Shift and Caps Lock choose the case, Ctrl a control byte where
// the layout has one (1 to 26 with a letter, 27 with [ or Esc), Alt alone
// changes nothing but the keypad's digits, which with it type nothing (they
// make up an Alt code); Ctrl and Alt together type nothing.
uint8_t usCharacter(uint16_t virtualKey, uint32_t modifiers);

}  // namespace quellivax::platform::window
