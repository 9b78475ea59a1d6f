// The seam's output calls over the cell grid, and the cells of its frames.
#include "platform/cells/GridScreen.h"

#include <algorithm>

namespace quellivax::platform::cells {

namespace {

// Compares the low byte alone, so 0x0107 counts as the default too.
bool isDefaultBlank(uint16_t attribute) { return (attribute & 0xFF) == DefaultAttribute; }

// The `width` x `height` cells of `from` from `origin` on, in a grid of
// their own (default blanks where `from` has none), the cursor as it stands
// there, kept inside; every row changed.
Grid cut(const Grid& from, Coord origin, int width, int height) {
    Grid to;
    resizeGrid(to, width, height);
    for (int y = 0; y < height; ++y) {
        const int fromY = origin.y + y;
        const int end = fromY < from.height ? std::clamp(contentBound(from, fromY) - origin.x, 0,
                                                         std::min(width, from.width - origin.x))
                                            : 0;
        if (end > 0) std::copy_n(&cellAt(from, origin.x, fromY), end, &cellAt(to, 0, y));
        to.contentEnds[size_t(y)] = end;
    }
    to.cursor = {int16_t(std::clamp(from.cursor.x - origin.x, 0, std::max(width - 1, 0))),
                 int16_t(std::clamp(from.cursor.y - origin.y, 0, std::max(height - 1, 0)))};
    to.cursorVisible = from.cursorVisible;
    return to;
}

}  // namespace

void GridScreen::resize(int columns, int rows) {
    // A screen of another size shows as much of the buffer's top-left part
    // as it can with the cursor in it: the program draws from there.
    if (columns != columns_ || rows != rows_) origin_ = {};
    columns_ = columns;
    rows_ = rows;
    const int width = std::max({columns, MinCells, grid_.width});
    const int height = std::max({rows, MinCells, grid_.height});
    if (width != grid_.width || height != grid_.height) grid_ = cut(grid_, {}, width, height);
    // A part kept from an earlier time at this size would miss the frames
    // drawn from the whole grid since: the next one is cut afresh.
    part_ = Grid{};
    follow();
}

void GridScreen::follow() {
    const int width = windowWidth(), height = windowHeight();
    if (width <= 0 || height <= 0) return;
    const Coord cursor = grid_.cursor;
    origin_.x = int16_t(std::clamp(std::clamp<int>(origin_.x, cursor.x - width + 1, cursor.x), 0, grid_.width - width));
    origin_.y =
        int16_t(std::clamp(std::clamp<int>(origin_.y, cursor.y - height + 1, cursor.y), 0, grid_.height - height));
}

void GridScreen::screenBufferInfo(ScreenBufferInfo& info) const {
    info.size = {int16_t(grid_.width), int16_t(grid_.height)};
    info.cursor = grid_.cursor;
    info.attribute = DefaultAttribute;
    info.window = {0, 0, int16_t(grid_.width - 1), int16_t(grid_.height - 1)};
}

void GridScreen::fillRow(Coord start, int length, uint16_t attribute) {
    if (start.y < 0 || start.y >= grid_.height) return;
    int from = std::max<int>(start.x, 0);
    int to = std::min<int>(start.x + length, grid_.width);
    if (from >= to) return;
    Cell* row = &cellAt(grid_, 0, start.y);
    const int end = contentBound(grid_, start.y);
    if (!isDefaultBlank(attribute)) {
        std::fill(row + from, row + to, Cell{' ', attribute});
        // Blanks in another attribute are visible, so they count as content and can only push the
        // row's end outwards.
        markRowChanged(grid_, start.y, std::max(end, to));
        return;
    }
    // Past the row's content the cells are default blanks already: a clear
    // of a large screen costs what its content does.
    if (from >= end) return;
    std::fill(row + from, row + std::min(to, end), Cell{' ', attribute});
    // Clearing through the end pulls it back to `from`: with content to 40, a clear of 10 to 80
    // writes cells 10 to 39 and leaves the end at 10. A clear of 10 to 20 leaves it at 40, as
    // content may follow.
    markRowChanged(grid_, start.y, to >= end ? from : end);
}

void GridScreen::writeRow(Coord start, const Cell* cells, int count) {
    if (start.y < 0 || start.y >= grid_.height) return;
    int from = std::max<int>(start.x, 0);
    int to = std::min<int>(start.x + count, grid_.width);
    if (from >= to) return;
    // The source is clipped by the same amount as the target: 10 cells from x = -3 put cells 3 to
    // 9 into columns 0 to 6.
    std::copy(cells + (from - start.x), cells + (to - start.x), &cellAt(grid_, from, start.y));
    markRowChanged(grid_, start.y, std::max(contentBound(grid_, start.y), to));
}

void GridScreen::scrollRect(Rect source, int16_t destinationTop, uint16_t fillAttribute) {
    int left = std::max<int>(source.left, 0), right = std::min<int>(source.right, grid_.width - 1);
    int top = std::max<int>(source.top, 0), bottom = std::min<int>(source.bottom, grid_.height - 1);
    if (left > right || top > bottom) return;
    // Measured from the caller's top, not the clipped one, so that rows keep their distance when
    // the source starts above the grid.
    int shift = destinationTop - source.top;
    int width = right - left + 1;
    // Whole rows take their content's end along; a part of a row leaves it
    // ending at most past the part.
    const bool wholeRows = left == 0 && right == grid_.width - 1;
    auto endAfter = [&](int y, int movedEnd) {
        return wholeRows ? movedEnd : std::max(contentBound(grid_, y), right + 1);
    };
    // Source and destination may overlap, so all rows are lifted out and blanked before any is put
    // down; moving them one by one could overwrite rows still to be read.
    std::vector<Cell> moved;
    std::vector<int> movedEnds;
    moved.reserve(size_t(width) * size_t(bottom - top + 1));
    const int fillEnd = isDefaultBlank(fillAttribute) ? 0 : grid_.width;
    for (int y = top; y <= bottom; ++y) {
        Cell* row = &cellAt(grid_, left, y);
        moved.insert(moved.end(), row, row + width);
        // Read before `markRowChanged` below replaces this row's bound with that of the fill.
        movedEnds.push_back(contentBound(grid_, y));
        std::fill(row, row + width, Cell{' ', fillAttribute});
        markRowChanged(grid_, y, endAfter(y, fillEnd));
    }
    for (int y = top; y <= bottom; ++y) {
        int to = y + shift;
        // Rows moved past the top or bottom are dropped, though their old place has been blanked
        // already.
        if (to < 0 || to >= grid_.height) continue;
        std::copy_n(moved.begin() + ptrdiff_t(y - top) * width, width, &cellAt(grid_, left, to));
        markRowChanged(grid_, to, endAfter(to, movedEnds[size_t(y - top)]));
    }
}

void GridScreen::setCursorPosition(Coord position) {
    grid_.cursor = {int16_t(std::clamp<int>(position.x, 0, grid_.width - 1)),
                    int16_t(std::clamp<int>(position.y, 0, grid_.height - 1))};
    follow();
}

bool GridScreen::shownBy(const Grid& shown) const {
    if (rowsChanged(grid_)) return false;
    const int width = windowWidth(), height = windowHeight();
    if (shown.width != width || shown.height != height) return false;
    // A window moved since the last frame shows other cells.
    if (shrunk() && !partCutHere()) return false;
    return shown.cursorVisible == grid_.cursorVisible && shown.cursor.x == grid_.cursor.x - origin_.x &&
           shown.cursor.y == grid_.cursor.y - origin_.y;
}

bool GridScreen::partCutHere() const {
    return part_.width == windowWidth() && part_.height == windowHeight() && partOrigin_.x == origin_.x &&
           partOrigin_.y == origin_.y;
}

void GridScreen::updatePart() {
    const int width = windowWidth(), height = windowHeight();
    if (!partCutHere()) {
        part_ = cut(grid_, origin_, width, height);
        partOrigin_ = origin_;
        return;
    }
    const int first = std::max<int>(grid_.changedFirst, origin_.y);
    const int last = std::min<int>(grid_.changedLast, origin_.y + height - 1);
    for (int y = first; y <= last; ++y) {
        const int partY = y - origin_.y;
        const int end = std::clamp(contentBound(grid_, y) - origin_.x, 0, width);
        // As far as either row's content goes: the grid's cells past its
        // content are blanks, which clear what the part held there.
        std::copy_n(&cellAt(grid_, origin_.x, y), std::max(end, contentBound(part_, partY)), &cellAt(part_, 0, partY));
        markRowChanged(part_, partY, end);
    }
    part_.cursor = {int16_t(grid_.cursor.x - origin_.x), int16_t(grid_.cursor.y - origin_.y)};
    part_.cursorVisible = grid_.cursorVisible;
}

const Grid& GridScreen::nextFrame() {
    // A screen one column wide also comes this way, as the grid keeps at least `MinCells` columns.
    if (!shrunk()) return grid_;
    updatePart();
    return part_;
}

// Both grids carry their own marks, and either may have been the frame, so both are cleared. Call
// it only after the frame is out, or its changes are lost to the next one.
void GridScreen::frameShown() {
    clearRowsChanged(part_);
    clearRowsChanged(grid_);
}

}  // namespace quellivax::platform::cells
