// The renderer that brings a terminal from what it shows to the grid with few bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/vt/Grid.h"

namespace quellivax::platform::vt {

// What the terminal is known to show.
struct TerminalView {
    Grid shown;
    bool valid = false;  // false: the next frame clears and repaints everything
    uint16_t attribute = DefaultAttribute;
    // The tty turns LF into CR LF (ONLCR): a line feed then ends in column 0
    // and costs two bytes. False when output post-processing is off.
    bool lineFeedReturns = false;
    // Per row of `shown`: nothing but default blanks. Kept by renderFrame, so
    // that erasing to the end of the screen needs no look at the rows outside
    // the changed span.
    std::vector<uint8_t> blankRows;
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
// changed span are compared: the others must equal the view.
void renderFrame(const Grid& target, TerminalView& view, std::string& out);

// The bytes that leave the terminal for the shell: default rendition, cursor
// shown, on the line after the last line in use.
void renderGoodbye(const Grid& shown, std::string& out);

}  // namespace quellivax::platform::vt
