// The renderer's output (RendererOutput.cpp), for its frame planning
// (Renderer.cpp): everything a frame sends, appended to a stroke.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cells/Grid.h"

namespace quellivax::platform::vt::output {

// What the terminal's cursor and rendition are once the bytes so far have
// reached it. Writing the last column leaves the cursor on that row (all
// five terminals have am and xenl) but in a column they do not agree on, so
// only an absolute column (CR, CHA, CUP) may follow.
struct Pen {
    int row = 0;
    int col = 0;
    bool colKnown = true;
    uint16_t attribute = cells::DefaultAttribute;
};

// Bytes for the terminal, appended to a string that the caller keeps, and
// the pen they leave.
struct Stroke {
    std::string& bytes;
    Pen pen;
};

// The terminal's line: the tty turns LF into CR LF (ONLCR) or leaves it alone.
struct Line {
    bool lineFeedReturns = false;

    // The bytes that reach the terminal, an LF that the tty makes CR LF two.
    long cost(std::string_view bytes) const {
        return long(bytes.size()) + (lineFeedReturns ? long(std::count(bytes.begin(), bytes.end(), '\n')) : 0);
    }
};

// The cheapest way from the pen to (row, col); `cells` is what that row shows
// once the frame is done, for writing cells again where that is cheapest.
void moveTo(const Line& line, Stroke& stroke, int row, int col, const Cell* cells);
// Cells `from` to `to` of a row, written at the pen, which follows them.
void drawCells(Stroke& stroke, const Cell* cells, int from, int to);
// At the pen, each in the default rendition, since the blanks they bring
// take the current background on some terminals.
void eraseLine(Stroke& stroke);
void eraseBelow(Stroke& stroke);
void deleteCells(Stroke& stroke, int count);
void insertBlanks(Stroke& stroke, int count);
// The start of a terminal nothing is known of: the default rendition, the
// cursor at the top-left of a blank screen.
void eraseAll(Stroke& stroke);
void cursorVisible(std::string& bytes, bool visible);

}  // namespace quellivax::platform::vt::output
