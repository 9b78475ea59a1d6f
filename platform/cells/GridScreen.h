// The seam's output calls over a cell grid, for a platform whose screen is a
// grid of cells, and the cells each frame shows. The grid is the console's
// buffer, as a Win32 console keeps one: it starts at the screen's size and
// grows with it, but never shrinks, so that nothing the program drew is lost
// to a smaller screen. The program sees a console whose window is the whole
// buffer, and so draws alike at every size of the screen; the screen is a
// window of its own size onto the grid, which follows the cursor as a
// console's window follows the text written into it.
#pragma once

#include <algorithm>

#include "platform/Platform.h"
#include "platform/cells/Grid.h"

namespace quellivax::platform::cells {

class GridScreen {
public:
    // A grid of one row or column would look like no console at all to the
    // output layer, which then never draws again; such a screen shows a
    // window onto a grid of this size instead.
    static constexpr int MinCells = 2;

    // The screen's size in cells. A larger screen makes the grid larger at
    // once; a smaller one shows the part of the grid around the cursor, as
    // far up and left as the cursor lets it.
    void resize(int columns, int rows);
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    const Grid& grid() const { return grid_; }
    // The grid's cell at the top-left of what the screen shows.
    Coord windowOrigin() const { return origin_; }

    // The buffer is the grid, the window all of it, the cursor where the
    // program put it.
    void screenBufferInfo(ScreenBufferInfo& info) const;
    // The writes clip to the grid: cells outside it are dropped.
    void fillRow(Coord start, int length, uint16_t attribute);
    void writeRow(Coord start, const Cell* cells, int count);
    void scrollRect(Rect source, int16_t destinationTop, uint16_t fillAttribute);
    // The screen's window follows the cursor.
    void setCursorPosition(Coord position);
    bool cursorVisible() const { return grid_.cursorVisible; }
    void setCursorVisible(bool visible) { grid_.cursorVisible = visible; }

    // True when a screen known to show `shown` shows the grid already: the
    // part it has room for, with the cursor and its visibility, and no row
    // changed since the last frame. It looks at no cell.
    bool shownBy(const Grid& shown) const;
    // The cells of the next frame, with the rows changed since the last one
    // marked: the grid, or while the screen is smaller the part its window
    // shows, brought up to date.
    const Grid& nextFrame();
    // The frame is on the screen: no row has changed since.
    void frameShown();

private:
    int windowWidth() const { return std::min(columns_, grid_.width); }
    int windowHeight() const { return std::min(rows_, grid_.height); }
    bool shrunk() const { return columns_ < grid_.width || rows_ < grid_.height; }
    // Moves the window the least that brings the cursor into it.
    void follow();
    // Whether the part was cut where the window is, at its size.
    bool partCutHere() const;
    // The part of the grid the window shows, when the screen is smaller,
    // brought up to date from the grid's changed rows; cut afresh where the
    // window moved.
    void updatePart();

    Grid grid_;
    Grid part_;
    Coord partOrigin_;  // where part_ was cut
    Coord origin_;
    int columns_ = 0;
    int rows_ = 0;
};

}  // namespace quellivax::platform::cells
