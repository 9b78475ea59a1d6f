// The renderer that brings a terminal from what it shows to the grid with few bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/vt/Grid.h"

namespace quellivax::platform::vt {

// What the terminal is known to show. The content ends of `shown` are
// exact, and past them its cells are never looked at.
struct TerminalView {
    Grid shown;
    bool valid = false;  // false: the next frame clears and repaints everything
    // The last row of `shown` with content, -1 for none: so that neither an
    // erase to the end of the screen nor the goodbye looks at the rows below.
    int lastUsedRow = -1;
    uint16_t attribute = DefaultAttribute;
    // The tty turns LF into CR LF (ONLCR): a line feed then ends in column 0
    // and costs two bytes. False when output post-processing is off.
    bool lineFeedReturns = false;
};

// One escape sequence the renderer may send; `bytes` has %d for each decimal
// parameter.
struct EscapeSequence {
    const char* mnemonic;
    const char* bytes;
    const char* meaning;
};

// Every sequence renderFrame and renderGoodbye may send.
std::span<const EscapeSequence> escapeSequences();

// Appends the bytes that bring the terminal from `view` to `target` and
// records `target` as shown. Appends nothing when they already agree. When
// the view is valid and has the target's size, only the rows of the target's
// changed span are compared, each up to the target's bound on its content:
// the other rows must equal the view.
void renderFrame(const Grid& target, TerminalView& view, std::string& out);

// The bytes that leave the terminal for the shell: default rendition, cursor
// shown, on the line after the last line in use.
void renderGoodbye(const TerminalView& view, std::string& out);

}  // namespace quellivax::platform::vt
