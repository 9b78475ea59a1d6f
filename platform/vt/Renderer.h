// The renderer that brings a terminal from what it shows to the grid with few bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vt/Grid.h"

namespace quellivax::platform::vt {

// What the terminal is known to show.
struct TerminalView {
    Grid shown;
    bool valid = false;  // false: the next frame clears and repaints everything
    uint16_t attribute = DefaultAttribute;
};

// Appends the bytes that bring the terminal from `view` to `target` and
// records `target` as shown. Appends nothing when they already agree.
void renderFrame(const Grid& target, TerminalView& view, std::string& out);

// The bytes that leave the terminal for the shell: default rendition, cursor
// shown, on the line after the last line in use.
void renderGoodbye(const Grid& shown, std::string& out);

}  // namespace quellivax::platform::vt
