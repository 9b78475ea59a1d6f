// The cell grid a terminal-like platform keeps as the truth of its screen, with
// the span of rows changed since the last frame, so that bringing the terminal
// up to date looks only at what changed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Platform.h"

namespace quellivax::platform::vt {

constexpr uint16_t DefaultAttribute = 7;

struct Grid {
    int width = 0;
    int height = 0;
    std::vector<Cell> cells;  // row by row
    Coord cursor;
    bool cursorVisible = true;
    // Rows that may differ from the last frame: changedFirst to changedLast,
    // none when changedFirst > changedLast.
    int changedFirst = 0;
    int changedLast = -1;
};

// A blank grid of the given size, cursor at the top-left cell, every row changed.
void resizeGrid(Grid& grid, int width, int height);
Cell& cellAt(Grid& grid, int x, int y);
const Cell& cellAt(const Grid& grid, int x, int y);

// Notes that rows `first` to `last` may have changed.
void markRowsChanged(Grid& grid, int first, int last);
bool rowsChanged(const Grid& grid);
// After a frame: nothing has changed since.
void clearRowsChanged(Grid& grid);

}  // namespace quellivax::platform::vt
