// The X server as the tests see it, and the grid drawn from the font.
#include "XServer.h"

#include <gtest/gtest.h>
// After GoogleTest, whose names Xlib's macros would replace.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/window/Glyphs.h"

namespace quellivax::testing::window {

namespace {

// A Win32 console's 16 colours, written out here rather than taken from the
// platform, which the pictures check.
constexpr std::array<uint32_t, 16> Palette = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                              0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                                              0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
// These sizes are in glyph pixels, before any scaling, so the cursor takes glyph rows 12 to 15 of
// its cell.
constexpr int CellWidth = 8, CellHeight = 16, CursorHeight = 4;

// XFetchName allocates the name, which has to go back through XFree. A window with no name gives
// an empty string, the same as one whose name is empty.
std::string titleOf(Display* display, ::Window window) {
    char* name = nullptr;
    std::string title;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) title = name;
    if (name != nullptr) XFree(name);
    return title;
}

}  // namespace

// `columns` and `rows` keep their defaults of 80 and 25 whatever the console's size. drawnFromFont
// finds a cell by `columns`, so the console has to be 80 wide with at least 25 rows.
Screen screenOf(const MemoryConsole& console) {
    Screen screen;
    for (int y = 0; y < console.bufferHeight(); ++y)
        for (int x = 0; x < console.width(); ++x) screen.cells.push_back(console.cell(x, y));
    screen.cursorX = console.cursor().x;
    screen.cursorY = console.cursor().y;
    screen.cursorVisible = console.visible();
    screen.text = console.screen();
    return screen;
}

// Works backwards from each picture pixel to the cell and glyph pixel it shows. `scale` must be at
// least 1, as it is a divisor, and `cells` must hold at least `columns` times `rows` entries.
Picture drawnFromFont(const Screen& screen, int scale) {
    Picture picture;
    picture.width = screen.columns * CellWidth * scale;
    picture.height = screen.rows * CellHeight * scale;
    picture.pixels.assign(size_t(picture.width) * size_t(picture.height), 0);
    for (int py = 0; py < picture.height; ++py) {
        for (int px = 0; px < picture.width; ++px) {
            // At scale 2 a cell is 16 pixels wide, so px 37 falls in column 2, and 37 / 2 % 8
            // makes it glyph pixel 2 of that cell.
            const int column = px / (CellWidth * scale), row = py / (CellHeight * scale);
            const int gx = px / scale % CellWidth, gy = py / scale % CellHeight;
            const platform::Cell& cell = screen.cells[size_t(row * screen.columns + column)];
            const bool ink = platform::window::inkAt(platform::window::glyphOf(cell.ch), gx, gy);
            // The low four bits are the ink and the high four the paper: 0x1E gives Palette[14],
            // 0xFFFF00, on Palette[1], 0x000080.
            uint32_t colour = Palette[size_t(ink ? cell.attribute & 15 : (cell.attribute >> 4) & 15)];
            // The cursor inverts ink and paper alike, so 0xC0C0C0 turns into 0x3F3F3F. The mask
            // leaves the top byte zero, as it is in the pixels that read() returns.
            if (screen.cursorVisible && column == screen.cursorX && row == screen.cursorY &&
                gy >= CellHeight - CursorHeight)
                colour ^= 0xFFFFFF;
            picture.pixels[size_t(py * picture.width + px)] = colour;
        }
    }
    return picture;
}

Picture windowPicture(const Screen& screen, int width, int height) {
    // Whole division rounds down: 80x25 cells in 1300x850 give min(1300 / 640, 850 / 400) = 2, and
    // the 1280x800 grid then starts at 10,25. A window too small for scale 1 still gets 1.
    const int scale = std::max(1, std::min(width / (screen.columns * CellWidth), height / (screen.rows * CellHeight)));
    const Picture grid = drawnFromFont(screen, scale);
    const int left = std::max(0, (width - grid.width) / 2), top = std::max(0, (height - grid.height) / 2);
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(size_t(width) * size_t(height), 0);
    // When the grid is larger than the window its offset is 0, and the bounds on `top + y` and
    // `left + x` cut off the right and bottom.
    for (int y = 0; y < grid.height && top + y < height; ++y)
        for (int x = 0; x < grid.width && left + x < width; ++x)
            picture.pixels[size_t((top + y) * width + left + x)] = grid.pixels[size_t(y * grid.width + x)];
    return picture;
}

std::string firstDifference(const Picture& seen, const Picture& expected) {
    // The sizes have to agree before the pixels are compared, because the loop below uses one
    // index for both pictures.
    if (seen.width != expected.width || seen.height != expected.height)
        return "a picture of " + std::to_string(seen.width) + "x" + std::to_string(seen.height) + " where " +
               std::to_string(expected.width) + "x" + std::to_string(expected.height) + " was expected";
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < seen.pixels.size(); ++i) {
        if (seen.pixels[i] == expected.pixels[i]) continue;
        if (differing++ == 0) first = i;
    }
    if (differing == 0) return "";
    char text[160];
    // The index turns back into x and y through the width: in a picture 640 wide, index 1290 is
    // (10, 2).
    std::snprintf(text, sizeof text, "%zu pixels differ, the first at (%zu, %zu): %06X where %06X was expected",
                  differing, first % size_t(seen.width), first / size_t(seen.width), seen.pixels[first],
                  expected.pixels[first]);
    return text;
}

// The failure does not throw, so the object exists with a null display. The destructor and
// findWindow allow for that; the other methods hand the display to Xlib as it is.
XServer::XServer() {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) ADD_FAILURE() << "no X server at DISPLAY (tests/window/stage.sh starts Xvfb)";
}

XServer::~XServer() {
    if (display_ != nullptr) XCloseDisplay(display_);
}

::Window XServer::findWindow(const std::string& title, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (display_ != nullptr) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        ::Window found = 0;
        // Only direct children of the root are looked at, so a window that a window manager has
        // put inside a frame of its own would not be found.
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) != 0) {
            for (unsigned i = 0; i < count && found == 0; ++i) {
                XWindowAttributes attributes;
                if (titleOf(display_, children[i]) == title &&
                    XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable)
                    found = children[i];
            }
            if (children != nullptr) XFree(children);
        }
        // The deadline is checked after a search, so even a patience of zero looks once.
        if (found != 0 || std::chrono::steady_clock::now() > deadline) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

// The attributes place a window relative to its parent. Translating its 0,0 to the root gives the
// screen position that read() needs.
XServer::Box XServer::boxOf(::Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

std::vector<uint32_t> XServer::iconOf(::Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<uint32_t> icon;
    if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_ICON", False), 0, 1 << 20, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data != nullptr && format == 32) {
        // Xlib hands 32-bit items over as longs.
        const long* items = reinterpret_cast<const long*>(data);
        // Where a long has 64 bits the cast keeps the low 32, which hold the item.
        for (unsigned long i = 0; i < count; ++i) icon.push_back(uint32_t(items[i]));
    }
    if (data != nullptr) XFree(data);
    return icon;
}

XServer::Box XServer::screen() {
    return {0, 0, DisplayWidth(display_, DefaultScreen(display_)), DisplayHeight(display_, DefaultScreen(display_))};
}

// The box must lie within the screen, or XGetImage raises an X error. A null image comes back as a
// 0x0 picture with no pixels.
Picture XServer::read(const Box& box) {
    Picture picture;
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), box.x, box.y, unsigned(box.width),
                              unsigned(box.height), AllPlanes, ZPixmap);
    if (image == nullptr) return picture;
    picture.width = box.width;
    picture.height = box.height;
    picture.pixels.resize(size_t(box.width) * size_t(box.height));
    for (int y = 0; y < box.height; ++y)
        for (int x = 0; x < box.width; ++x)
            picture.pixels[size_t(y * box.width + x)] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
    XDestroyImage(image);
    return picture;
}

// Reading the box anew follows a window that is being resized. `wanted` runs at least once and may
// be given an empty picture, so it should check the size before it indexes pixels.
bool XServer::waitFor(::Window window, const std::function<bool(const Picture&)>& wanted,
                      std::chrono::milliseconds patience, Picture& last) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (true) {
        last = read(boxOf(window));
        if (wanted(last)) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A keycode names a key, not a character, so Shift has to be pressed separately. CurrentTime is 0,
// which XTest takes here as no delay.
void XServer::press(unsigned long keysym, bool down) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), down ? True : False, CurrentTime);
    XFlush(display_);
}

// Shift goes down first and up last, or it would miss the key or stay held for later ones. XSync
// waits for the server, not for the window's client to act on the keys.
void XServer::tap(unsigned long keysym, bool shift) {
    if (shift) press(XK_Shift_L, true);
    press(keysym, true);
    press(keysym, false);
    if (shift) press(XK_Shift_L, false);
    XSync(display_, False);
}

void XServer::type(const std::string& text) {
    for (char c : text) {
        if (c == '\r') {
            tap(XK_Return);
        } else if (c >= 'A' && c <= 'Z') {
            // 'C' becomes XK_a + 2, the key of c, with Shift held.
            tap(XK_a + unsigned(c - 'A'), true);
        } else {
            tap(static_cast<unsigned char>(c));  // Latin-1 keysyms are the characters
        }
    }
}

// On return the server has the request, but the client may not have redrawn yet; waitFor is the
// way to wait for that.
void XServer::resize(::Window window, int width, int height) {
    XResizeWindow(display_, window, unsigned(width), unsigned(height));
    XSync(display_, False);
}

void XServer::focus(::Window window) {
    XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
}

void XServer::cover(const Box& box) {
    XSetWindowAttributes attributes{};
    // Override-redirect keeps a window manager from moving, framing or delaying the cover.
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(display_, DefaultScreen(display_));
    const ::Window cover =
        XCreateWindow(display_, DefaultRootWindow(display_), box.x, box.y, unsigned(box.width), unsigned(box.height), 0,
                      CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display_, cover);
    XSync(display_, False);
    // Shown: its middle is white on the screen.
    for (int tries = 0; tries < 200; ++tries) {
        // Gives up after 200 tries of 5 ms, about a second, and goes on without failing.
        const Picture middle = read({box.x + box.width / 2, box.y + box.height / 2, 1, 1});
        if (!middle.pixels.empty() && middle.pixels[0] == 0xFFFFFF) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Removing the cover lays bare what was under it, which the windows below may then be asked to
    // repaint.
    XDestroyWindow(display_, cover);
    XSync(display_, False);
}

// This only sends a request: the window stays until its client acts on it. With an empty event
// mask the event goes to the client that created the window.
void XServer::close(::Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
}

struct Watchdog::State {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    std::thread thread;
};

// The thread keeps a bare pointer to the state, which stays valid because the destructor joins the
// thread before the state is freed.
Watchdog::Watchdog(std::chrono::seconds patience, std::string what) : state_(std::make_unique<State>()) {
    state_->thread = std::thread([state = state_.get(), patience, what = std::move(what)] {
        std::unique_lock<std::mutex> guard(state->lock);
        // The predicate is tested before waiting too, so a finish set before the thread gets here
        // is not missed, and a spurious wake does not end the wait.
        if (state->done.wait_for(guard, patience, [state] { return state->finished; })) return;
        std::fprintf(stderr, "the test outlasted its %lld s waiting for %s\n", (long long)patience.count(),
                     what.c_str());
        std::fflush(stderr);
        // Ends the process without running destructors, which could themselves block on whatever
        // is stuck.
        std::_Exit(1);
    });
}

Watchdog::~Watchdog() {
    {
        // The lock must be released before the join: the thread needs it to leave wait_for, so
        // joining while holding it would deadlock.
        std::lock_guard<std::mutex> guard(state_->lock);
        state_->finished = true;
    }
    state_->done.notify_all();
    state_->thread.join();
}

}  // namespace quellivax::testing::window
