// The cell grid the terminal platform keeps, and the renderer that brings a
// terminal from what it shows to the grid with few bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace quellivax::platform::terminal {

constexpr uint16_t DefaultAttribute = 7;

struct Grid {
    int width = 0;
    int height = 0;
    std::vector<Cell> cells;  // row by row
    Coord cursor;
    bool cursorVisible = true;
};

// A blank grid of the given size, cursor at the top-left cell.
void resizeGrid(Grid& grid, int width, int height);
Cell& cellAt(Grid& grid, int x, int y);
const Cell& cellAt(const Grid& grid, int x, int y);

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

}  // namespace quellivax::platform::terminal
