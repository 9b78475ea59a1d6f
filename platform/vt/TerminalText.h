// Raw bytes as a terminal is sent them outside a frame: as text it shows, never
// as control sequences.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quellivax::platform::vt {

// Appends each byte as its code page 437 glyph in UTF-8, so that nothing
// printed can be a control sequence, but for the bytes that move the cursor or
// ring (CR, LF, BS, Tab, BEL), which pass as they are.
void appendTerminalText(std::string& out, const uint8_t* bytes, size_t count);

}  // namespace quellivax::platform::vt
