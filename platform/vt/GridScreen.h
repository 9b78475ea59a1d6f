// The seam's output calls over a cell grid, for a platform that draws the grid
// on a terminal-like screen: the grid has the screen's size (buffer and window
// coincide), keeps what it showed beyond a smaller size for when the screen
// grows back, and brings the screen up to date in frames.
#pragma once

#include <string>

#include "platform/Platform.h"
#include "platform/vt/Grid.h"
#include "platform/vt/Renderer.h"

namespace quellivax::platform::vt {

class GridScreen {
public:
    // A grid of one row or column would look like no console at all to the
    // output layer, which then never draws again; such a screen shows a corner
    // of a grid of this size instead.
    static constexpr int MinCells = 2;

    // The screen's size in cells. Cells beyond a smaller size are kept and come
    // back when the screen grows again; the cursor is shown inside the grid.
    void resize(int columns, int rows);
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    const Grid& grid() const { return grid_; }

    // The buffer is the grid, the window all of it.
    void screenBufferInfo(ScreenBufferInfo& info) const;
    // The writes clip to the grid: cells outside it are dropped.
    void fillRow(Coord start, int length, uint16_t attribute);
    void writeRow(Coord start, const Cell* cells, int count);
    void scrollRect(Rect source, int16_t destinationTop, uint16_t fillAttribute);
    void setCursorPosition(Coord position);
    bool cursorVisible() const { return grid_.cursorVisible; }
    void setCursorVisible(bool visible) { grid_.cursorVisible = visible; }

    // True when the screen that `view` knows already shows the grid, so that a
    // frame would send nothing; it looks at no cell.
    bool shownBy(const TerminalView& view) const;
    // Appends the bytes that bring the screen from `view` to the grid (nothing
    // when it already agrees) and records the grid as shown.
    void renderFrame(TerminalView& view, std::string& out);

private:
    // The part of the grid the screen has room for, when it is smaller.
    Grid visiblePart() const;

    Grid grid_;
    Grid kept_;  // the cells of every size the screen had, at their places
    Coord cursorSet_;
    int columns_ = 0;
    int rows_ = 0;
};

}  // namespace quellivax::platform::vt
