// Random changes to a grid.
#include "RandomChanges.h"

#include <algorithm>
#include <string>

namespace quellivax::platform::cells {

void markRowsChanged(Grid& grid, int first, int last) {
    for (int y = std::max(first, 0); y <= std::min(last, grid.height - 1); ++y) markRowChanged(grid, y, grid.width);
}

}  // namespace quellivax::platform::cells

namespace quellivax::platform::vt {

using namespace cells;

bool changeAtRandom(Grid& grid, std::mt19937& random, const RandomChanges& how) {
    auto below = [&random](int n) { return int(random() % unsigned(n)); };
    auto putText = [&grid](int x, int y, std::string_view text) {
        for (char c : text) cellAt(grid, x++, y) = Cell{uint8_t(c), DefaultAttribute};
    };
    const uint16_t attributes[] = {7, 7, 7, 0x1F, 0x4E, 0x70, 0x0A, 0xF0};
    // Rows of text that repeat themselves, so that shifts line up with runs of equal cells.
    const std::string pattern = ".....REPLACING PART......PLEASE WAIT....";
    bool resized = false;
    if (how.resizes && below(40) == 0) {
        Grid old = grid;
        // Drawn one after the other, so that every compiler makes the same
        // frames: the height first.
        const int height = below(2 * how.height) + 1;
        const int width = below(2 * how.width) + 1;
        resizeGrid(grid, width, height);
        for (int y = 0; y < std::min(old.height, grid.height); ++y)
            for (int x = 0; x < std::min(old.width, grid.width); ++x) cellAt(grid, x, y) = cellAt(old, x, y);
        resized = grid.width != old.width || grid.height != old.height;
    }
    const int width = grid.width, height = grid.height;
    int changes = below(6);
    for (int i = 0; i < changes; ++i) {
        int y = below(height);
        uint16_t attribute = attributes[below(8)];
        switch (below(10)) {
            case 0: {  // a run of text, any bytes
                int x = below(width);
                for (int n = below(width - x) + 1; n > 0; --n, ++x)
                    cellAt(grid, x, y) = Cell{uint8_t(below(256)), attribute};
                markRowsChanged(grid, y, y);
                break;
            }
            case 1:  // a row blanked from some column
                for (int x = below(width); x < width; ++x) cellAt(grid, x, y) = Cell{' ', 7};
                markRowsChanged(grid, y, y);
                break;
            case 2:  // the screen scrolled up a row
                std::move(grid.cells.begin() + width, grid.cells.end(), grid.cells.begin());
                std::fill(grid.cells.end() - width, grid.cells.end(), Cell{' ', 7});
                markRowsChanged(grid, 0, height - 1);
                break;
            case 3:
                grid.cursor = {int16_t(below(width)), int16_t(y)};
                break;
            case 4:
                grid.cursorVisible = !grid.cursorVisible;
                break;
            case 5:    // cells deleted: the rest of the row moves left
            case 6: {  // cells inserted: the rest moves right
                Cell* row = &cellAt(grid, 0, y);
                int x = below(width);
                int n = std::min(below(3) + 1, width - x);
                if (below(2) == 0) {
                    std::move(row + x + n, row + width, row + x);
                    std::fill(row + width - n, row + width, Cell{' ', 7});
                } else {
                    std::move_backward(row + x, row + width - n, row + width);
                    for (int k = 0; k < n; ++k) row[x + k] = Cell{uint8_t('a' + below(26)), attribute};
                }
                markRowsChanged(grid, y, y);
                break;
            }
            case 7:  // text that repeats itself
                putText(0, y, pattern.substr(size_t(below(int(pattern.size()))), size_t(width)));
                markRowsChanged(grid, y, y);
                break;
            case 8:  // the screen cleared
                std::fill(grid.cells.begin(), grid.cells.end(), Cell{' ', 7});
                grid.cursor = {};
                markRowsChanged(grid, 0, height - 1);
                break;
            case 9: {  // blank from a cell to the end of the screen
                int x = below(width);
                std::fill(grid.cells.begin() + y * width + x, grid.cells.end(), Cell{' ', 7});
                markRowsChanged(grid, y, height - 1);
                break;
            }
        }
    }
    return resized;
}

}  // namespace quellivax::platform::vt
