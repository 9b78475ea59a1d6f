// The window platform in this process, under a display: the one wait's rule
// with keys typed through the X server, wakes from another thread, the beep's
// call, the window drawn anew while a wait goes on and without OpenGL, keys
// typed through the server as a console reports them, no key left down when
// the focus goes, and the game's repair drawn as the in-memory console draws
// it.
#include <SDL.h>
#include <gtest/gtest.h>
#include <link.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "XServer.h"
#include "game/GameState.h"
#include "game/Repair.h"
#include "platform/window/Icon.h"
#include "platform/window/WindowPlatform.h"
#include "tests/support/TestEnvironment.h"

// After GoogleTest, whose names Xlib's macros would replace.
#include <X11/keysym.h>

namespace quellivax::testing::window {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::unique_ptr<platform::Platform> openWindow() {
    std::string error;
    std::unique_ptr<platform::Platform> window = platform::window::openWindowPlatform(error);
    EXPECT_NE(window, nullptr) << error;
    return window;
}

int64_t msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class WindowPlatform : public ::testing::Test {
protected:
    Watchdog watchdog{60s};
    TestEnvironment environment{openWindow()};
    platform::Platform& window = environment.platform();
    platform::WaitClock clock{window};
    XServer x;
    WindowId id = x.findWindow("Quellivax", 10s);

    void SetUp() override { ASSERT_NE(id, 0u); }

    int64_t after(int64_t ms) { return clock.after(clock.now(), ms * 1000); }
    // Takes what the queue holds; the number of key events.
    int drain() {
        int keys = 0;
        platform::InputEvent event;
        while (window.readInput(event)) keys += event.kind == platform::InputEvent::Kind::Key ? 1 : 0;
        return keys;
    }
};

TEST_F(WindowPlatform, AKeyEndsTheWaitOnlyUntilItsLastMomentForInput) {
    struct Case {
        int typedAtMs;
        bool ends;
    };
    // A one-second wait that input may end for 900 ms, as the game's tick is.
    for (const Case c : {Case{200, true}, Case{950, false}}) {
        SCOPED_TRACE(c.typedAtMs);
        drain();
        std::thread typist([&] {
            XServer typing;
            std::this_thread::sleep_for(std::chrono::milliseconds(c.typedAtMs));
            typing.tap(XK_a);
        });
        const auto start = Clock::now();
        const bool ended = window.wait(after(1000), after(900));
        const int64_t took = msSince(start);
        typist.join();
        EXPECT_EQ(ended, c.ends);
        if (c.ends) {
            EXPECT_GE(took, c.typedAtMs - 5);
            EXPECT_LT(took, 900);
        } else {
            EXPECT_GE(took, 1000) << "ends at its deadline, never before";
        }
        // Either way the key is taken in: the caller finds it.
        platform::InputEvent event;
        ASSERT_TRUE(window.peekInput(event) || window.wait(after(2000), after(2000)));
        ASSERT_TRUE(window.readInput(event));
        EXPECT_TRUE(event.key.keyDown);
        EXPECT_EQ(event.key.character, 'a');
    }
    // Pending as the wait begins: it ends at once; past its last moment for
    // input, it lasts to its deadline.
    x.tap(XK_b);
    EXPECT_TRUE(window.wait(after(5000), after(5000)));
    const auto start = Clock::now();
    EXPECT_FALSE(window.wait(after(300), platform::NoInputEnds));
    EXPECT_GE(msSince(start), 300);
    EXPECT_GE(drain(), 1);
}

TEST_F(WindowPlatform, AWakeFromAnotherThreadEndsTheWaitOrTheNextOne) {
    drain();
    std::thread waker([&] {
        std::this_thread::sleep_for(100ms);
        window.wake();
    });
    auto start = Clock::now();
    EXPECT_TRUE(window.wait(platform::NoDeadline, after(10000)));
    EXPECT_LT(msSince(start), 2000);
    waker.join();

    // Given while no wait goes on: the next one ends at once.
    window.wake();
    start = Clock::now();
    EXPECT_TRUE(window.wait(after(3000), after(3000)));
    EXPECT_LT(msSince(start), 1000);

    // Given past the wait's last moment for input: kept for the next wait.
    std::thread late([&] {
        std::this_thread::sleep_for(150ms);
        window.wake();
    });
    EXPECT_FALSE(window.wait(after(400), after(50)));
    late.join();
    start = Clock::now();
    EXPECT_TRUE(window.wait(after(3000), after(3000)));
    EXPECT_LT(msSince(start), 1000);
    // Taken by the wait it ended: the next lasts its time.
    start = Clock::now();
    EXPECT_FALSE(window.wait(after(300), after(300)));
    EXPECT_GE(msSince(start), 300);
}

TEST_F(WindowPlatform, TheBeepLastsItsToneWhateverIsTyped) {
    drain();
    std::thread typist([&] {
        XServer typing;
        std::this_thread::sleep_for(50ms);
        typing.tap(XK_c);
    });
    const auto start = Clock::now();
    window.beep(1000, 250);
    const int64_t took = msSince(start);
    typist.join();
    EXPECT_GE(took, 250);
    EXPECT_LT(took, 1000);
    // The key typed meanwhile is kept for the game.
    platform::InputEvent event;
    ASSERT_TRUE(window.peekInput(event) || window.wait(after(2000), after(2000)));
    ASSERT_TRUE(window.readInput(event));
    EXPECT_EQ(event.key.character, 'c');
}

TEST_F(WindowPlatform, DrawsWithoutOpenGL) {
    const std::vector<platform::Cell> row(80, platform::Cell{219, 0x1E});
    window.writeRow({0, 0}, row.data(), 80);
    window.wait(after(50), platform::NoInputEnds);
    // The loaded libraries, from the dynamic linker (no /proc, which only Linux has).
    std::string loaded;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* names) {
            *static_cast<std::string*>(names) += std::string(info->dlpi_name) + "\n";
            return 0;
        },
        &loaded);
    ASSERT_NE(loaded.find("libSDL2"), std::string::npos) << "no library list: " << loaded;
    for (const char* library : {"libGL", "libEGL", "libOpenGL"})
        EXPECT_EQ(loaded.find(library), std::string::npos) << library << " is loaded";
}

TEST_F(WindowPlatform, ShowsItsIcon) {
    const std::vector<uint32_t> icon = x.iconOf(id);
    const auto expected = platform::window::iconPixels();
    ASSERT_EQ(icon.size(), expected.size() + 2) << "the window's _NET_WM_ICON";
    EXPECT_EQ(icon[0], uint32_t(platform::window::IconSize));
    EXPECT_EQ(icon[1], uint32_t(platform::window::IconSize));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), icon.begin() + 2));
}

TEST_F(WindowPlatform, KeysTypedThroughTheServerAsAConsoleReportsThem) {
    struct Case {
        const char* what;
        unsigned long modifier;  // held around the key, or 0
        unsigned long keysym;
        uint16_t virtualKey;
        uint8_t character;
        uint32_t modifiers;  // of those the game looks at
    };
    // Under Xvfb Num Lock is off: the keypad's 7 is Home.
    const Case cases[] = {
        {"Shift+Tab", XK_Shift_L, XK_Tab, 0x09, 9, platform::ShiftPressed},
        {"Ctrl+[", XK_Control_L, XK_bracketleft, 0xDB, 27, platform::LeftCtrlPressed},
        {"Shift+A", XK_Shift_L, XK_a, 'A', 'A', platform::ShiftPressed},
        {"the keypad's 7", 0, XK_KP_Home, 0x24, 0, 0},
        {"Alt+keypad 6", XK_Alt_L, XK_KP_Right, 0x27, 0, platform::LeftAltPressed},
    };
    constexpr uint32_t Watched = platform::ShiftPressed | platform::LeftCtrlPressed | platform::LeftAltPressed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drain();
        XServer typing;
        if (c.modifier != 0) typing.press(c.modifier, true);
        typing.tap(c.keysym);
        if (c.modifier != 0) typing.press(c.modifier, false);
        // The key's press, past the modifier's.
        std::optional<platform::KeyEvent> pressed;
        const auto start = Clock::now();
        while (!pressed && msSince(start) < 5000) {
            platform::InputEvent event;
            if (!window.readInput(event)) {
                window.wait(after(100), after(100));
                continue;
            }
            const uint16_t vk = event.key.virtualKey;
            if (event.key.keyDown && vk != 0x10 && vk != 0x11 && vk != 0x12) pressed = event.key;
        }
        ASSERT_TRUE(pressed.has_value());
        EXPECT_EQ(pressed->virtualKey, c.virtualKey);
        EXPECT_EQ(pressed->character, c.character);
        EXPECT_EQ(pressed->modifiers & Watched, c.modifiers);
    }
}

// A screen of its own: every glyph and colour pair somewhere, the cursor in the middle.
Screen patterned() {
    Screen screen;
    for (int i = 0; i < 80 * 25; ++i) screen.cells.push_back({uint8_t(i % 256), uint16_t((i / 7) % 256)});
    screen.cursorX = 40;
    screen.cursorY = 12;
    return screen;
}

TEST_F(WindowPlatform, IsDrawnAnewAtItsNewSizeWhileAWaitGoesOn) {
    const Screen screen = patterned();
    for (int y = 0; y < 25; ++y) window.writeRow({0, int16_t(y)}, &screen.cells[size_t(y * 80)], 80);
    window.setCursorPosition({40, 12});
    drain();
    // Sizes with room for 1 and 2 times the grid, and room to spare around it.
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{700, 460}, Size{1300, 805}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        std::atomic<bool> waiting{true};
        bool shown = false;
        Picture seen;
        std::thread watcher([&] {
            XServer watching;
            watching.resize(id, size.width, size.height);
            shown = watching.waitFor(
                id,
                [&](const Picture& p) {
                    return p.width == size.width && p.height == size.height && waiting &&
                           p == windowPicture(screen, p.width, p.height);
                },
                2s, seen);
        });
        // Input cannot end it: only the window's own events come meanwhile.
        window.wait(after(2500), platform::NoInputEnds);
        waiting = false;
        watcher.join();
        EXPECT_TRUE(shown) << firstDifference(seen, windowPicture(screen, seen.width, seen.height));
    }
    // Resized while a row low down changed: the new size drawn whole, not
    // from the changed row on.
    Screen changed = screen;
    for (int column = 0; column < 80; ++column)
        changed.cells[size_t(20 * 80 + column)] = {uint8_t('A' + column % 26), 0x1F};
    window.writeRow({0, 20}, &changed.cells[20 * 80], 80);
    x.resize(id, 900, 500);
    std::this_thread::sleep_for(200ms);  // the new size reaches the program's queue
    window.wait(after(100), platform::NoInputEnds);
    Picture last;
    EXPECT_TRUE(x.waitFor(
        id, [&](const Picture& p) { return p.width == 900 && p == windowPicture(changed, p.width, p.height); }, 2s,
        last))
        << firstDifference(last, windowPicture(changed, last.width, last.height));
}

TEST_F(WindowPlatform, IsDrawnAgainWhereAnotherWindowCoveredIt) {
    const Screen screen = patterned();
    for (int y = 0; y < 25; ++y) window.writeRow({0, int16_t(y)}, &screen.cells[size_t(y * 80)], 80);
    window.setCursorPosition({40, 12});
    window.wait(after(100), platform::NoInputEnds);
    Picture seen;
    ASSERT_TRUE(x.waitFor(
        id, [&](const Picture& p) { return p == windowPicture(screen, p.width, p.height); }, 2s, seen))
        << firstDifference(seen, windowPicture(screen, seen.width, seen.height));
    // A white window over part of it, then gone: what it covered is exposed.
    const XServer::Box box = x.boxOf(id);
    x.cover({box.x + 50, box.y + 40, box.width / 2, box.height / 2});
    std::atomic<bool> waiting{true};
    bool shown = false;
    std::thread watcher([&] {
        XServer watching;
        shown = watching.waitFor(
            id, [&](const Picture& p) { return waiting && p == windowPicture(screen, p.width, p.height); }, 2s, seen);
    });
    window.wait(after(2500), platform::NoInputEnds);
    waiting = false;
    watcher.join();
    EXPECT_TRUE(shown) << firstDifference(seen, windowPicture(screen, seen.width, seen.height));
}

TEST_F(WindowPlatform, LeavesNoKeyDownWhenTheFocusGoes) {
    drain();
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.state = SDL_PRESSED;
    down.key.keysym.scancode = SDL_SCANCODE_LSHIFT;
    down.key.keysym.sym = SDLK_LSHIFT;
    SDL_PushEvent(&down);
    down.key.keysym.scancode = SDL_SCANCODE_X;
    down.key.keysym.sym = SDLK_x;
    down.key.keysym.mod = KMOD_LSHIFT;
    SDL_PushEvent(&down);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&focus);
    std::vector<platform::KeyEvent> keys;
    platform::InputEvent event;
    while (window.readInput(event)) keys.push_back(event.key);
    int down_count = 0;
    std::vector<uint16_t> held;
    for (const platform::KeyEvent& key : keys) {
        if (key.keyDown) {
            held.push_back(key.virtualKey);
            ++down_count;
        } else {
            std::erase(held, key.virtualKey);
        }
    }
    EXPECT_EQ(down_count, 2);
    EXPECT_TRUE(held.empty()) << held.size() << " keys left down";
}

// The repair of a broken robot, up to its confirmation.
void breakDown(game::GameState& state) {
    game::loadTables(state);
    state.statusScreenShown = 1;
    state.cookies = 100;
    state.robots[3].status = "BROKEN";
}

TEST(WindowRepair, IsDrawnAsTheConsoleDrawsIt) {
    Watchdog watchdog{60s};
    Screen expected;
    {
        MemoryConsole console;
        TestEnvironment environment{console};
        breakDown(game::gameState());
        EXPECT_THROW(game::repairFactory(game::gameState()), Stuck);
        expected = screenOf(console);
    }
    ASSERT_NE(expected.text.find("ENTER R TO REPLACE BROKEN PART"), std::string::npos) << expected.text;

    TestEnvironment environment{openWindow()};
    XServer x;
    const WindowId id = x.findWindow("Quellivax", 10s);
    ASSERT_NE(id, 0u);
    bool shown = false;
    Picture seen;
    std::thread player([&] {
        XServer playing;
        shown = playing.waitFor(
            id, [&](const Picture& p) { return p == windowPicture(expected, p.width, p.height); }, 10s, seen);
        // The answer, so that the repair goes on to its end.
        playing.type("r\r");
    });
    breakDown(game::gameState());
    game::repairFactory(game::gameState());
    player.join();
    EXPECT_TRUE(shown) << firstDifference(seen, windowPicture(expected, seen.width, seen.height)) << "\nexpected:\n"
                       << expected.text;
}

}  // namespace
}  // namespace quellivax::testing::window
