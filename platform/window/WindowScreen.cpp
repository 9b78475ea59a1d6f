// The grid as pixels: glyphs, colours, the cursor and the letterbox.
#include "platform/window/WindowScreen.h"

#include <algorithm>

#include "platform/window/Glyphs.h"

namespace quellivax::platform::window {

// Turns the cells of a grid into pixels of a canvas. The Placement from placeScreen goes to both
// paintRows and paintBorder, which must get the same one: the first paints the picture and the
// second the four strips around it. Both draw through fill, which does the clipping. Nothing is
// kept between calls, and painting takes its colours from the canvas, not from this palette.
const std::array<uint32_t, 16> consolePalette = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
    0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

Placement placeScreen(int columns, int rows, int width, int height) {
    const int pictureWidth = columns * GlyphWidth, pictureHeight = rows * GlyphHeight;
    Placement placement;
    // Without a picture the default placement (scale 1 at 0,0) is returned, which also keeps the
    // divisions below from dividing by zero.
    if (pictureWidth <= 0 || pictureHeight <= 0) return placement;
    // Whole division rounds down to a factor that fits both ways: 80x25 cells are 640x400 pixels,
    // so 1920x1080 gives min(3, 2) = 2, and the margins below are 320 and 140.
    placement.scale = std::max(1, std::min(width / pictureWidth, height / pictureHeight));
    placement.x = std::max(0, (width - pictureWidth * placement.scale) / 2);
    placement.y = std::max(0, (height - pictureHeight * placement.scale) / 2);
    return placement;
}

namespace {

// Fills the rectangle, clipped to the canvas: nothing of one wholly outside it.
void fill(Canvas& canvas, int left, int top, int width, int height, uint32_t colour) {
    // The far edges are taken before left and top are clamped; afterwards, a rectangle starting
    // left of the canvas would grow by the part cut off.
    const int right = std::min(left + width, canvas.width), bottom = std::min(top + height, canvas.height);
    left = std::max(left, 0);
    top = std::max(top, 0);
    // std::fill needs its start not to lie beyond its end. An empty height needs no such test, as
    // the loop then does not run.
    if (left >= right) return;
    for (int y = top; y < bottom; ++y)
        std::fill(canvas.pixels + y * canvas.pitch + left, canvas.pixels + y * canvas.pitch + right, colour);
}

}  // namespace

void paintRows(const cells::Grid& grid, int first, int last, const Placement& placement, Canvas& canvas) {
    const int scale = placement.scale;
    // Both ends are clamped to the grid, so a caller may ask for more rows than there are; `last`
    // is itself painted.
    first = std::max(first, 0);
    last = std::min(last, grid.height - 1);
    for (int row = first; row <= last; ++row) {
        const bool cursorRow = grid.cursorVisible && grid.cursor.y == row;
        for (int column = 0; column < grid.width; ++column) {
            const Cell& cell = cells::cellAt(grid, column, row);
            const Glyph& glyph = glyphOf(cell.ch);
            // Attribute 0x1F, for example, gives foreground 15 on background 1.
            const int foreground = cell.attribute & 0x0F, background = (cell.attribute >> 4) & 0x0F;
            const bool cursorHere = cursorRow && grid.cursor.x == column;
            const int cellLeft = placement.x + column * GlyphWidth * scale;
            const int cellTop = placement.y + row * GlyphHeight * scale;
            // Only a cell that starts beyond the canvas is skipped; one that straddles the edge is
            // painted as far as fill lets it.
            if (cellLeft >= canvas.width || cellTop >= canvas.height) continue;
            for (int y = 0; y < GlyphHeight; ++y) {
                // With 16 glyph rows and CursorRows 4, these are rows 12 to 15.
                const bool inverted = cursorHere && y >= GlyphHeight - CursorRows;
                const std::array<uint32_t, 16>& colours = inverted ? canvas.inverted : canvas.colours;
                const int top = cellTop + y * scale;
                if (top >= canvas.height) break;
                for (int x = 0; x < GlyphWidth; ++x) {
                    const uint32_t colour = colours[size_t(inkAt(glyph, x, y) ? foreground : background)];
                    fill(canvas, cellLeft + x * scale, top, scale, scale, colour);
                }
            }
        }
    }
}

void paintBorder(int columns, int rows, const Placement& placement, Canvas& canvas, uint32_t black) {
    const int pictureWidth = columns * GlyphWidth * placement.scale;
    const int pictureHeight = rows * GlyphHeight * placement.scale;
    fill(canvas, 0, 0, canvas.width, placement.y, black);
    // The canvas's full height is more than is left below the picture; fill cuts it off, and
    // paints nothing when the picture reaches the bottom edge or passes it.
    fill(canvas, 0, placement.y + pictureHeight, canvas.width, canvas.height, black);
    fill(canvas, 0, placement.y, placement.x, pictureHeight, black);
    fill(canvas, placement.x + pictureWidth, placement.y, canvas.width, pictureHeight, black);
}

}  // namespace quellivax::platform::window
