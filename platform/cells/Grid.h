// The cell grid a platform on cells keeps as the truth of its screen, with the
// span of rows changed since the last frame and where each row's content ends,
// so that bringing the screen up to date looks only at what changed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Platform.h"

namespace quellivax::platform::cells {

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
    // Per row: from this column on it holds nothing but default blanks (the
    // width where nothing is known). A bound: the content may end sooner.
    std::vector<int> contentEnds;
};

// A blank grid of the given size, cursor at the top-left cell, every row
// changed and nothing known of where its content ends.
void resizeGrid(Grid& grid, int width, int height);
Cell& cellAt(Grid& grid, int x, int y);
const Cell& cellAt(const Grid& grid, int x, int y);

// Notes that row `y` changed and holds nothing but default blanks from `end` on.
void markRowChanged(Grid& grid, int y, int end);
bool rowsChanged(const Grid& grid);
// After a frame: nothing has changed since.
void clearRowsChanged(Grid& grid);
// Row y's bound on where its content ends.
int contentBound(const Grid& grid, int y);

}  // namespace quellivax::platform::cells
