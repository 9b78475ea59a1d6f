// The grid as the window's pixels, with no window: where the picture goes
// and at what scale in windows at the edges of each whole factor, each cell's
// colours from its attribute, the cursor, the clipping at the canvas's edge
// and the black letterbox around the picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cells/Grid.h"
#include "platform/window/WindowScreen.h"

namespace quellivax::platform::window {
namespace {

TEST(WindowScreen, TakesTheLargestWholeFactorThatFitsAndCentresIt) {
    struct Case {
        int width, height;
        Placement expected;
    };
    // The grid is 640x400 at a factor of 1.
    const Case cases[] = {
        {640, 400, {1, 0, 0}},      {1279, 800, {1, 319, 200}},  // a pixel short of twice the width
        {1280, 799, {1, 320, 199}},                              // a pixel short of twice the height
        {1280, 800, {2, 0, 0}},                                  // just room for twice
        {2000, 800, {2, 360, 0}},                                // room for three across, two down
        {1280, 1300, {2, 0, 250}},                               // room for three down, two across
        {1921, 1201, {3, 0, 0}},                                 // a pixel to spare each way
        {600, 300, {1, 0, 0}},                                   // too small: the top-left part at the grid's own size
        {3840, 2160, {5, 320, 80}},                              // a high-DPI screen
    };
    for (const Case& c : cases) {
        const Placement got = placeScreen(80, 25, c.width, c.height);
        EXPECT_TRUE(got.scale == c.expected.scale && got.x == c.expected.x && got.y == c.expected.y)
            << c.width << "x" << c.height << ": scale " << got.scale << " at " << got.x << "," << got.y;
    }
}

constexpr uint32_t Untouched = 0xDEADBEEF;

// Colour i is i, inverted it is 100 + i: a pixel says which it is.
Canvas canvasOf(std::vector<uint32_t>& pixels, int width, int height, int pitch) {
    pixels.assign(size_t(pitch) * size_t(height), Untouched);
    Canvas canvas;
    canvas.pixels = pixels.data();
    canvas.width = width;
    canvas.height = height;
    canvas.pitch = pitch;
    for (uint32_t i = 0; i < 16; ++i) {
        canvas.colours[i] = i;
        canvas.inverted[i] = 100 + i;
    }
    return canvas;
}

// Three cells a row, two rows: a full block in bright yellow on blue, a blank
// on bright red, a left half block in grey on black.
cells::Grid smallGrid(bool cursorVisible) {
    cells::Grid grid;
    cells::resizeGrid(grid, 3, 2);
    for (int row = 0; row < 2; ++row) {
        cells::cellAt(grid, 0, row) = {219, 0x1E};
        cells::cellAt(grid, 1, row) = {' ', 0xC0};
        cells::cellAt(grid, 2, row) = {221, 0x07};
    }
    grid.cursor = {1, 1};
    grid.cursorVisible = cursorVisible;
    return grid;
}

// What a pixel of smallGrid must be, `gx`, `gy` in glyph pixels of its cell.
uint32_t expectedAt(int column, int row, int gx, int gy, bool cursorVisible) {
    uint32_t colour = column == 0 ? 14 : column == 1 ? 12 : (gx < 4 ? 7 : 0);
    if (cursorVisible && column == 1 && row == 1 && gy >= 12) colour += 100;
    return colour;
}

TEST(WindowScreen, PaintsEachCellInItsAttributesColoursWithTheCursorAsAConsoleShowsIt) {
    for (const bool cursorVisible : {true, false}) {
        for (const int scale : {1, 2, 3}) {
            SCOPED_TRACE((cursorVisible ? "cursor shown, scale " : "cursor hidden, scale ") + std::to_string(scale));
            const cells::Grid grid = smallGrid(cursorVisible);
            const int left = 5, top = 3, width = left + 3 * 8 * scale + 4, height = top + 2 * 16 * scale + 2;
            std::vector<uint32_t> pixels;
            Canvas canvas = canvasOf(pixels, width, height, width);
            paintRows(grid, 0, 1, {scale, left, top}, canvas);
            int wrong = 0;
            std::string first;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const int px = x - left, py = y - top;
                    const bool inside = px >= 0 && py >= 0 && px < 3 * 8 * scale && py < 2 * 16 * scale;
                    const uint32_t expected = inside ? expectedAt(px / (8 * scale), py / (16 * scale), px / scale % 8,
                                                                  py / scale % 16, cursorVisible)
                                                     : Untouched;
                    const uint32_t got = pixels[size_t(y * width + x)];
                    if (got != expected && wrong++ == 0)
                        first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(got) + " where " +
                                std::to_string(expected);
                }
            }
            EXPECT_EQ(wrong, 0) << "pixels wrong, the first at " << first;
        }
    }
}

TEST(WindowScreen, PaintsOnlyTheRowsAskedForAndNothingPastTheCanvasEdge) {
    const cells::Grid grid = smallGrid(true);
    std::vector<uint32_t> pixels;
    // A canvas narrower and shorter than the grid, its rows padded: the
    // padding is not the canvas's to paint.
    const int width = 20, height = 24, pitch = 32;
    Canvas canvas = canvasOf(pixels, width, height, pitch);
    paintRows(grid, 1, 1, {1, 0, 0}, canvas);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < pitch; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            const uint32_t got = pixels[size_t(y * pitch + x)];
            if (x >= width || y < 16) {
                ASSERT_EQ(got, Untouched);
            } else {
                ASSERT_EQ(got, expectedAt(x / 8, 1, x % 8, y - 16, true));
            }
        }
    }
    // Both rows asked for: the first row painted too.
    paintRows(grid, 0, 1, {1, 0, 0}, canvas);
    EXPECT_EQ(pixels[0], 14u);
    EXPECT_EQ(pixels[size_t(15 * pitch + 19)], 7u);
}

TEST(WindowScreen, TheLetterboxIsBlackAllRoundThePictureAndNoneOfIt) {
    // The grid of 3x2 cells at twice its size, off centre, in a larger canvas.
    const int scale = 2, left = 5, top = 7, width = left + 48 + 9, height = top + 64 + 6;
    std::vector<uint32_t> pixels;
    Canvas canvas = canvasOf(pixels, width, height, width);
    constexpr uint32_t Black = 77;
    paintBorder(3, 2, {scale, left, top}, canvas, Black);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool inside = x >= left && x < left + 48 && y >= top && y < top + 64;
            ASSERT_EQ(pixels[size_t(y * width + x)], inside ? Untouched : Black) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace quellivax::platform::window
