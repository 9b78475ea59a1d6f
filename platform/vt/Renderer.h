// The renderer that brings a terminal from what it shows to the grid with few bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/cells/Grid.h"
#include "platform/cells/GridScreen.h"

namespace quellivax::platform::vt {

// What the terminal is known to show. The content ends of `shown` are
// exact, and past them its cells are never looked at.
struct TerminalView {
    cells::Grid shown;
    bool valid = false;  // false: the next frame clears and repaints everything
    // The last row of `shown` with content, -1 for none: so that neither an
    // erase to the end of the screen nor the release bytes look at the rows below.
    int lastUsedRow = -1;
    uint16_t attribute = cells::DefaultAttribute;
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

// Every sequence renderFrame and renderRelease may send.
std::span<const EscapeSequence> escapeSequences();

// Appends the bytes that bring the terminal from `view` to `target` and
// records `target` as shown. Appends nothing when they already agree. When
// the view is valid and has the target's size, only the rows of the target's
// changed span are compared, each up to the target's bound on its content:
// the other rows must equal the view.
void renderFrame(const cells::Grid& target, TerminalView& view, std::string& out);

// True when the terminal that `view` knows shows the screen's grid already, so
// that a frame would send nothing; it looks at no cell.
bool shownBy(const cells::GridScreen& screen, const TerminalView& view);
// Appends the bytes that bring the terminal from `view` to the screen's next
// frame (nothing when it shows it already) and records the frame as shown.
void renderFrame(cells::GridScreen& screen, TerminalView& view, std::string& out);

// The release bytes, which leave the terminal to the shell: default
// rendition, cursor shown, on the line after the last line in use.
void renderRelease(const TerminalView& view, std::string& out);

}  // namespace quellivax::platform::vt
