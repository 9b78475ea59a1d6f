// The tests' side of the X server: the game's window found by its title, its
// pixels read back from the screen, keys typed through XTest, the window
// resized, and the close button's message sent; and the picture a grid of
// cells must give, drawn here from the font on its own.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "tests/support/MemoryConsole.h"

// Xlib's own names (Window, None, Bool) stay out of the tests that include this.
struct _XDisplay;

namespace quellivax::testing::window {

using WindowId = unsigned long;

// Cells of `columns` x `rows`, row by row, and the cursor, as a console shows them.
struct Screen {
    int columns = 80;
    int rows = 25;
    std::vector<platform::Cell> cells;
    int cursorX = 0;
    int cursorY = 0;
    bool cursorVisible = true;
    std::string text;  // the rows, trailing blanks dropped, for messages
};

// What the in-memory console shows, as a Screen.
Screen screenOf(const MemoryConsole& console);

// 0xRRGGBB pixels, row by row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    bool operator==(const Picture&) const = default;
};

// The picture of `screen` at `scale`: the font's glyphs in the console's
// colours, the cursor's cell inverted in its bottom quarter.
Picture drawnFromFont(const Screen& screen, int scale);
// Where the two differ first, for a message; empty when they do not.
std::string firstDifference(const Picture& seen, const Picture& expected);

class XServer {
public:
    XServer();  // the display DISPLAY names; the test fails without one
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    _XDisplay* display() { return display_; }

    // The top-level window titled `title`, 0 when none is there by the deadline.
    WindowId findWindow(const std::string& title, std::chrono::milliseconds patience);
    struct Box {
        int x, y, width, height;
    };
    Box boxOf(WindowId window);
    // The window's _NET_WM_ICON: width, height, then the 0xAARRGGBB pixels.
    std::vector<uint32_t> iconOf(WindowId window);
    // The whole screen, as a window opening on it has it.
    Box screen();
    // What the screen shows of `box`, read from the root window.
    Picture read(const Box& box);
    // Waits until `wanted` holds of what the window shows (its box read anew
    // each time), by the deadline; the last picture seen stays in `last`.
    bool waitFor(WindowId window, const std::function<bool(const Picture&)>& wanted, std::chrono::milliseconds patience,
                 Picture& last);

    // A press and a release of the key of `keysym`, with Shift when asked.
    void tap(unsigned long keysym, bool shift = false);
    void press(unsigned long keysym, bool down);
    void type(const std::string& text);  // letters, digits and \r
    void resize(WindowId window, int width, int height);
    // Gives `window` the keyboard, which otherwise follows the pointer.
    void focus(WindowId window);
    // A white window of its own over `box` until it is drawn, then gone.
    void cover(const Box& box);
    // The window manager's close message, as the close button sends it.
    void close(WindowId window);

private:
    _XDisplay* display_ = nullptr;
};

// Ends the test's process, failing, when it is still alive after
// `patience`: a wait that never ends fails by this deadline, not by ctest's,
// saying what was waited for.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds patience, std::string what = "a wait");
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The picture the window must show of `screen` in a window of `width` x
// `height`: the grid at the largest whole scale, centred, black around it.
Picture windowPicture(const Screen& screen, int width, int height);

}  // namespace quellivax::testing::window
