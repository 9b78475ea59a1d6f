// The shared console scenarios on the window platform, under a display: the
// window opened at each scenario's size, its keys typed through the X server,
// and what the window shows read back from the screen, as text held to the
// screens of the in-memory console and as pixels held to the picture of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "XServer.h"
#include "platform/PcKeyboard.h"
#include "platform/window/Glyphs.h"
#include "platform/window/WindowPlatform.h"
#include "tests/scenarios/Scenarios.h"
#include "tests/support/ScreenText.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Waits.h"

// After GoogleTest, whose names Xlib's macros would replace.
#include <X11/keysym.h>

namespace quellivax::testing::window {
namespace {

using namespace std::chrono_literals;
namespace vk = platform::vk;
using scenarios::Scenario;

constexpr const char* Title = "Quellivax";
constexpr int CellWidth = 8, CellHeight = 16, CursorRows = 4;
// What the scenarios write in: the console's grey on black.
constexpr uint16_t Plain = 0x07;
// A cell that no glyph in two colours gives; no scenario writes it.
constexpr char Unreadable = '#';

// Types `key` on the display's keyboard: a press and a release.
void type(XServer& x, const platform::KeyEvent& key) {
    const char c = char(key.character);
    unsigned long keysym = 0;
    bool shift = false;
    if (c == '\r') {
        keysym = XK_Return;
    } else if (c == '\b') {
        keysym = XK_BackSpace;
    } else if (c == '\t') {
        keysym = XK_Tab;
    } else if (c == '\x1b') {
        keysym = XK_Escape;
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ') {
        keysym = static_cast<unsigned char>(c);  // Latin-1 keysyms are the characters
    } else if (c >= 'A' && c <= 'Z') {
        keysym = XK_a + unsigned(c - 'A');
        shift = true;
    } else if (c == 0) {
        switch (key.virtualKey) {
            case vk::Up:
                keysym = XK_Up;
                break;
            case vk::Down:
                keysym = XK_Down;
                break;
            case vk::Left:
                keysym = XK_Left;
                break;
            case vk::Right:
                keysym = XK_Right;
                break;
            case vk::Home:
                keysym = XK_Home;
                break;
            case vk::End:
                keysym = XK_End;
                break;
            case vk::Insert:
                keysym = XK_Insert;
                break;
            case vk::Delete:
                keysym = XK_Delete;
                break;
            default:
                break;
        }
    }
    if (keysym == 0) {
        ADD_FAILURE() << "no key for character " << int(key.character) << ", virtual key " << key.virtualKey;
        return;
    }
    x.tap(keysym, shift);
    // Apart by more than SDL's window for telling a key's repeat from a new
    // press of it, as a typist's keys are.
    std::this_thread::sleep_for(3ms);
}

// The cells a scenario's screen text stands for, `_` being the cursor; the
// text does not say what its cell holds, which is `underCursor`.
Screen screenOf(const std::string& text, int columns, int rows, uint8_t underCursor) {
    Screen screen;
    screen.columns = columns;
    screen.rows = rows;
    screen.cells.assign(size_t(columns * rows), platform::Cell{' ', Plain});
    screen.cursorVisible = false;
    screen.text = text;
    int x = 0, y = 0;
    for (const char c : text) {
        if (c == '\n') {
            x = 0;
            ++y;
            continue;
        }
        if (c == '_') {
            screen.cursorVisible = true;
            screen.cursorX = x;
            screen.cursorY = y;
        }
        if (x < columns && y < rows) screen.cells[size_t(y * columns + x)].ch = c == '_' ? underCursor : uint8_t(c);
        ++x;
    }
    return screen;
}

// A cell as read from the picture: its byte, and whether the cursor is on it.
struct CellRead {
    bool readable = false;
    uint8_t byte = 0;
    bool cursor = false;
    char text() const {
        if (!readable) return Unreadable;
        if (cursor) return '_';
        return byte >= ' ' && byte < 127 ? char(byte) : Unreadable;
    }
};

// The cell whose glyph pixels' colours are `samples` (16 rows of 8): the
// first byte whose glyph gives them in two colours, the cursor's rows
// inverted or not.
CellRead readCell(const std::array<uint32_t, CellWidth * CellHeight>& samples) {
    for (const bool cursor : {false, true}) {
        for (int n = 0; n < 256; ++n) {
            const uint8_t byte = uint8_t((n + ' ') % 256);  // the space first of the blank glyphs
            const platform::window::Glyph& glyph = platform::window::glyphOf(byte);
            uint32_t colour[2] = {0, 0};
            bool seen[2] = {false, false}, fits = true;
            for (int gy = 0; gy < CellHeight && fits; ++gy) {
                for (int gx = 0; gx < CellWidth && fits; ++gx) {
                    uint32_t pixel = samples[size_t(gy * CellWidth + gx)];
                    if (cursor && gy >= CellHeight - CursorRows) pixel ^= 0xFFFFFF;
                    const int ink = platform::window::inkAt(glyph, gx, gy) ? 1 : 0;
                    if (!seen[ink]) {
                        seen[ink] = true;
                        colour[ink] = pixel;
                    }
                    fits = colour[ink] == pixel;
                }
            }
            if (fits) return {true, byte, cursor};
        }
    }
    return {};
}

// The cells of a grid of `columns` x `rows` in the window's picture, row by
// row: each read at the middle of its glyph pixels, at the largest whole
// scale the window has room for, centred.
std::vector<CellRead> readCells(const Picture& picture, int columns, int rows) {
    const int scale =
        std::max(1, std::min(picture.width / (columns * CellWidth), picture.height / (rows * CellHeight)));
    const int left = std::max(0, (picture.width - columns * CellWidth * scale) / 2);
    const int top = std::max(0, (picture.height - rows * CellHeight * scale) / 2);
    std::vector<CellRead> cells;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            std::array<uint32_t, CellWidth * CellHeight> samples{};
            bool inside = true;
            for (int gy = 0; gy < CellHeight && inside; ++gy) {
                for (int gx = 0; gx < CellWidth && inside; ++gx) {
                    const int px = left + (column * CellWidth + gx) * scale + scale / 2;
                    const int py = top + (row * CellHeight + gy) * scale + scale / 2;
                    inside = px < picture.width && py < picture.height;
                    if (inside) samples[size_t(gy * CellWidth + gx)] = picture.pixels[size_t(py * picture.width + px)];
                }
            }
            cells.push_back(inside ? readCell(samples) : CellRead{});
        }
    }
    return cells;
}

// The picture as MemoryConsole::screen('_') gives a console's screen.
std::string textOf(const std::vector<CellRead>& cells, int columns) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i % size_t(columns) == 0) lines.emplace_back();
        lines.back() += cells[i].text();
    }
    return trimmedRows(std::move(lines));
}

TEST(WindowScenarios, GiveTheirScreensOnTheWindow) {
    for (const Scenario& scenario : scenarios::allScenarios()) {
        SCOPED_TRACE(scenario.name);
        const scenarios::Geometry size = scenario.console;
        if (size.bufferHeight != size.windowHeight) {
            std::printf("skipped \"%s\": the window's grid is its buffer, there is no taller one\n", scenario.name);
            continue;
        }
        // A scenario whose key the window lost would wait for it for ever.
        Watchdog watchdog{60s, std::string("the end of the scenario \"") + scenario.name + "\""};
        std::string error;
        std::unique_ptr<platform::Platform> opened =
            platform::window::openWindowPlatform(error, size.width, size.windowHeight);
        ASSERT_NE(opened, nullptr) << error;
        TestEnvironment environment{std::move(opened)};
        platform::Platform& window = environment.platform();
        XServer x;
        const WindowId id = x.findWindow(Title, 10s);
        ASSERT_NE(id, 0u) << "the window of the scenario";
        x.focus(id);
        for (const platform::KeyEvent& key : scenario.keys) type(x, key);

        const std::string result = scenario.run();
        const int columns = size.width, rows = size.windowHeight;
        // Watched from another thread while the window answers its own
        // events, an exposure among them.
        std::atomic<bool> watching{true};
        Picture seen;
        std::thread watcher([&] {
            XServer reading;
            reading.waitFor(
                id,
                [&](const Picture& p) {
                    return textOf(readCells(p, columns, rows), columns) == scenario.expectedScreen;
                },
                5s, seen);
            watching = false;
        });
        const platform::WaitClock clock(window);
        while (watching) window.wait(clock.after(clock.now(), 100'000), platform::NoInputEnds);
        watcher.join();
        EXPECT_EQ(result, scenario.expectedResult);
        const std::vector<CellRead> cells = readCells(seen, columns, rows);
        EXPECT_EQ(textOf(cells, columns), scenario.expectedScreen);
        // And drawn as the font draws those cells, in the console's colours.
        uint8_t underCursor = ' ';
        for (const CellRead& cell : cells)
            if (cell.cursor) underCursor = cell.byte;
        const Screen expected = screenOf(scenario.expectedScreen, columns, rows, underCursor);
        EXPECT_EQ(firstDifference(seen, windowPicture(expected, seen.width, seen.height)), "");

        environment.close();
        // Gone before the next scenario's window is looked for by its title.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (x.findWindow(Title, 0ms) != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        ASSERT_EQ(x.findWindow(Title, 0ms), 0u) << "the scenario's window still shown after its close";
    }
}

}  // namespace
}  // namespace quellivax::testing::window
