// The seam's output calls over a cell grid, for a platform whose screen is a
// grid of cells, and the cells each frame shows. The grid is the console's
// buffer and window at once: it grows with the screen, and takes a smaller
// screen's size only once nothing would be lost; until then the screen shows
// its top-left part, with the cursor inside.
#pragma once

#include "platform/Platform.h"
#include "platform/cells/Grid.h"

namespace quellivax::platform::cells {

class GridScreen {
public:
    // A grid of one row or column would look like no console at all to the
    // output layer, which then never draws again; such a screen shows a corner
    // of a grid of this size instead.
    static constexpr int MinCells = 2;

    // The screen's size in cells. A larger screen makes the grid larger at
    // once; a smaller one makes it smaller once every cell past the smaller
    // size is blank and the cursor inside it (after the program's next clear,
    // as a rule), so that a screen shrunk for a while and grown back shows
    // what the program wrote meanwhile where it wrote it.
    void resize(int columns, int rows);
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    const Grid& grid() const { return grid_; }

    // The buffer is the grid, the window all of it, the cursor where the
    // program put it. The grid takes the screen's smaller size here when it can.
    void screenBufferInfo(ScreenBufferInfo& info);
    // The writes clip to the grid: cells outside it are dropped.
    void fillRow(Coord start, int length, uint16_t attribute);
    void writeRow(Coord start, const Cell* cells, int count);
    void scrollRect(Rect source, int16_t destinationTop, uint16_t fillAttribute);
    void setCursorPosition(Coord position);
    bool cursorVisible() const { return grid_.cursorVisible; }
    void setCursorVisible(bool visible) { grid_.cursorVisible = visible; }

    // True when a screen known to show `shown` shows the grid already: the
    // part it has room for, with the cursor and its visibility, and no row
    // changed since the last frame. It looks at no cell.
    bool shownBy(const Grid& shown) const;
    // The cells of the next frame, with the rows changed since the last one
    // marked: the grid, or while the screen is smaller its top-left part,
    // brought up to date, the cursor kept inside.
    const Grid& nextFrame();
    // The frame is on the screen: no row has changed since.
    void frameShown();

private:
    // Takes the screen's size where it is smaller and nothing would be lost.
    void fit();
    // The part of the grid the screen has room for, when it is smaller,
    // brought up to date from the grid's changed rows.
    void updatePart();
    bool shrunk() const { return columns_ < grid_.width || rows_ < grid_.height; }

    Grid grid_;
    Grid part_;
    int columns_ = 0;
    int rows_ = 0;
};

}  // namespace quellivax::platform::cells
