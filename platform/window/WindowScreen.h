// The window's picture of the grid: each cell the 8x16 glyph of its byte in
// the console's colours of its attribute, scaled by a whole factor so that
// every glyph pixel is a square of screen pixels, the whole centred in the
// window with black around it; the cursor as a console shows it.
#pragma once

#include <array>
#include <cstdint>

#include "platform/cells/Grid.h"

namespace quellivax::platform::window {

// The console's 16 colours as 0xRRGGBB, indexed by an attribute's four bits
// (bit 0 blue, 1 green, 2 red, 3 bright), as a Win32 console's legacy
// palette: the foreground in bits 0-3 of the attribute, the background in 4-7.
extern const std::array<uint32_t, 16> consolePalette;

// The cursor as a console's default one: the bottom quarter of its cell
// (4 of 16 glyph rows), the cell's pixels there inverted. It does not blink:
// a blink would wake the program twice a second at every prompt.
constexpr int CursorRows = 4;

// Where the 80x25 picture of `columns` x `rows` cells goes in a window of
// `width` x `height` pixels: the largest whole factor that fits (1 in a
// window too small, which then shows the top-left part), and the top-left
// pixel, centred.
struct Placement {
    int scale = 1;
    int x = 0;
    int y = 0;
};
Placement placeScreen(int columns, int rows, int width, int height);

// Pixels of 32 bits, `pitch` of them a row, in the window's pixel format:
// `colours` are the palette's 16 colours in that format, `inverted` the same
// colours inverted (the cursor's).
struct Canvas {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
    std::array<uint32_t, 16> colours{};
    std::array<uint32_t, 16> inverted{};
};

// Paints rows `first` to `last` of `grid` at `placement` (clipped to the
// canvas), the cursor where the grid has it when visible.
void paintRows(const cells::Grid& grid, int first, int last, const Placement& placement, Canvas& canvas);
// Paints the canvas black where the picture is not: the letterbox.
void paintBorder(int columns, int rows, const Placement& placement, Canvas& canvas, uint32_t black);

}  // namespace quellivax::platform::window
