// The cell grid and its changed rows.
#include "platform/vt/Grid.h"

#include <algorithm>

namespace quellivax::platform::vt {

// The old contents are dropped, not reflowed, and all rows count as changed; a height of 0 gives
// the range 0 to -1, which is empty.
void resizeGrid(Grid& grid, int width, int height) {
    grid.width = width;
    grid.height = height;
    grid.cells.assign(size_t(width) * size_t(height), Cell{' ', DefaultAttribute});
    grid.cursor = {};
    grid.changedFirst = 0;
    grid.changedLast = height - 1;
}

// Cells lie row by row: at width 80, x 5, y 2 is index 165. The caller keeps x and y inside the
// grid.
Cell& cellAt(Grid& grid, int x, int y) { return grid.cells[size_t(y) * size_t(grid.width) + size_t(x)]; }

const Cell& cellAt(const Grid& grid, int x, int y) { return grid.cells[size_t(y) * size_t(grid.width) + size_t(x)]; }

void markRowsChanged(Grid& grid, int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, grid.height - 1);
    if (first > last) return;
    // An empty range is replaced, not widened: after a clear (0 to -1), marking rows 5 to 6 would
    // otherwise give 0 to 6.
    if (!rowsChanged(grid)) {
        grid.changedFirst = first;
        grid.changedLast = last;
        return;
    }
    // One range covers all changes, so marking rows 2 and 10 also takes in those between.
    grid.changedFirst = std::min(grid.changedFirst, first);
    grid.changedLast = std::max(grid.changedLast, last);
}

bool rowsChanged(const Grid& grid) { return grid.changedFirst <= grid.changedLast; }

void clearRowsChanged(Grid& grid) {
    grid.changedFirst = 0;
    grid.changedLast = -1;
}

}  // namespace quellivax::platform::vt
