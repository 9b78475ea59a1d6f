// The cell grid, its changed rows and where their content ends.
#include "platform/cells/Grid.h"

#include <algorithm>

namespace quellivax::platform::cells {

// Keeps the cells in one row-major array and folds changed rows into a single span, so rows
// between two changed ones count as changed too; a row's content end is replaced, not widened, by
// its latest mark.
void resizeGrid(Grid& grid, int width, int height) {
    grid.width = width;
    grid.height = height;
    grid.cells.assign(size_t(width) * size_t(height), Cell{' ', DefaultAttribute});
    grid.cursor = {};
    grid.changedFirst = 0;
    grid.changedLast = height - 1;
    grid.contentEnds.assign(size_t(std::max(height, 0)), width);
}

Cell& cellAt(Grid& grid, int x, int y) { return grid.cells[size_t(y) * size_t(grid.width) + size_t(x)]; }

const Cell& cellAt(const Grid& grid, int x, int y) { return grid.cells[size_t(y) * size_t(grid.width) + size_t(x)]; }

void markRowChanged(Grid& grid, int y, int end) {
    if (y < 0 || y >= grid.height) return;
    if (grid.contentEnds.size() != size_t(grid.height)) grid.contentEnds.assign(size_t(grid.height), grid.width);
    grid.contentEnds[size_t(y)] = std::clamp(end, 0, grid.width);
    // An empty span is replaced, not widened: from 0..-1, marking row 5 through min and max would
    // give 0..5 instead of 5..5.
    if (!rowsChanged(grid)) {
        grid.changedFirst = grid.changedLast = y;
        return;
    }
    grid.changedFirst = std::min(grid.changedFirst, y);
    grid.changedLast = std::max(grid.changedLast, y);
}

bool rowsChanged(const Grid& grid) { return grid.changedFirst <= grid.changedLast; }

void clearRowsChanged(Grid& grid) {
    grid.changedFirst = 0;
    grid.changedLast = -1;
}

int contentBound(const Grid& grid, int y) {
    // A negative y turns into a huge size_t, so it too gets the full width, the bound that
    // promises no blanks.
    return size_t(y) < grid.contentEnds.size() ? grid.contentEnds[size_t(y)] : grid.width;
}

}  // namespace quellivax::platform::cells
