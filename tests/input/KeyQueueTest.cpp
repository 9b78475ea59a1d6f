// The key queue and what feeds it: the ring, polling, pumping console events
// (Alt plus keypad numbers among them), close requests, and a second thread.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "console/input/Keyboard.h"
#include "platform/cells/UsKeyboard.h"
#include "runtime/Runtime.h"
#include "tests/support/TestEnvironment.h"

namespace quellivax::console::input {
namespace {

using platform::InputEvent;
using platform::KeyEvent;
using testing::MemoryConsole;
namespace vk = platform::vk;
namespace scan = platform::scan;

constexpr auto key = &MemoryConsole::key;

const KeyEvent altKey = key(vk::Menu, scan::Alt, 0, platform::LeftAltPressed);

// Keypad digits with Num Lock on, as typed with Alt held.
KeyEvent keypadDigitWithAlt(int digit) {
    static constexpr uint16_t scanCodes[10] = {scan::Insert, scan::End,          scan::Down,  scan::PageDown,
                                               scan::Left,   scan::KeypadCenter, scan::Right, scan::Home,
                                               scan::Up,     scan::PageUp};
    return key(uint16_t(vk::Numpad0 + digit), scanCodes[digit], 0, platform::LeftAltPressed);
}

// Alt held down, the digits typed on the keypad, then Alt let go.
std::vector<InputEvent> altNumber(const std::string& digits) {
    std::vector<InputEvent> events{MemoryConsole::keyDown(altKey)};
    for (char d : digits) {
        KeyEvent digit = keypadDigitWithAlt(d - '0');
        events.push_back(MemoryConsole::keyDown(digit));
        events.push_back(MemoryConsole::keyUp(digit));
    }
    KeyEvent released = altKey;
    released.modifiers = 0;
    events.push_back(MemoryConsole::keyUp(released));
    return events;
}

std::vector<InputEvent> pressAndRelease(const KeyEvent& press) {
    return {MemoryConsole::keyDown(press), MemoryConsole::keyUp(press)};
}

int pendingCount() {
    KeyQueue& queue = keyQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
    return (queue.writeIndex - queue.readIndex + KeyQueue::Slots) % KeyQueue::Slots;
}

std::vector<KeyCode> takeAll() {
    std::vector<KeyCode> codes;
    for (KeyCode code = takeKey(); code != NoKey; code = takeKey()) codes.push_back(code);
    return codes;
}

std::string bytes(std::initializer_list<int> values) {
    std::string text;
    for (int v : values) text += char(v);
    return text;
}

class KeyQueueTest : public ::testing::Test {
protected:
    void type(const std::vector<InputEvent>& events) {
        for (const InputEvent& event : events) console.scheduleEvent(0, event);
    }

    MemoryConsole console;
    testing::TestEnvironment environment{console};
};

TEST_F(KeyQueueTest, EmptyQueue) {
    EXPECT_EQ(pollKey(), "");
    EXPECT_EQ(takeKey(), NoKey);
    EXPECT_EQ(peekKey(), NoKey);
    EXPECT_FALSE(keyAvailable());
    EXPECT_FALSE(checkKeyArrived());
}

// The ring keeps at most 511 codes and drops the oldest when it is full;
// the codes come out in the order they went in, across the ring's end too.
TEST_F(KeyQueueTest, RingKeepsTheNewest511) {
    for (int pushed : {1, 510, 511, 512, 513, 1024, 100000}) {
        SCOPED_TRACE("pushed " + std::to_string(pushed));
        testing::resetAllState();
        for (int i = 0; i < pushed; ++i) pushKey(i);
        int kept = std::min(pushed, KeyQueue::Slots - 1);
        EXPECT_EQ(pendingCount(), kept);
        std::vector<KeyCode> expected;
        for (int i = pushed - kept; i < pushed; ++i) expected.push_back(i);
        EXPECT_EQ(takeAll(), expected);
    }
}

TEST_F(KeyQueueTest, PeekLeavesTheKeyAndTakeClearsTheArrival) {
    pushKey('a');
    pushKey('b');
    EXPECT_EQ(peekKey(), 'a');
    EXPECT_TRUE(keyAvailable());
    EXPECT_EQ(takeKey(), 'a');
    // The second key was queued before: taking one clears the arrival.
    EXPECT_FALSE(checkKeyArrived());
    EXPECT_EQ(peekKey(), 'b');
    pushKey('c');
    EXPECT_TRUE(checkKeyArrived());
    EXPECT_FALSE(checkKeyArrived());
    EXPECT_EQ(takeAll(), (std::vector<KeyCode>{'b', 'c'}));
}

// What the game sees of a key: one byte for a character, 0 and the extended
// code for an extended key.
TEST_F(KeyQueueTest, PolledKeysAsText) {
    struct Case {
        const char* what;
        KeyEvent key;
        std::string expected;
    };
    const uint32_t alt = platform::LeftAltPressed;
    const std::vector<Case> cases = {
        {"s", MemoryConsole::keyForByte('s'), "s"},
        {"Shift+S", MemoryConsole::keyForByte('S'), "S"},
        {"s with Caps Lock", key(vk::letter('S'), scan::letter('S'), 'S', platform::CapsLockOn), "S"},
        {"Ctrl+S", MemoryConsole::keyForByte(19), bytes({19})},
        {"Alt+S", key(vk::letter('S'), scan::letter('S'), 's', alt), bytes({0, 0x1F})},
        {"Up", MemoryConsole::grayKey(vk::Up, scan::Up), bytes({0, 'H'})},
        {"Down", MemoryConsole::grayKey(vk::Down, scan::Down), bytes({0, 'P'})},
        {"Left", MemoryConsole::grayKey(vk::Left, scan::Left), bytes({0, 'K'})},
        {"Right", MemoryConsole::grayKey(vk::Right, scan::Right), bytes({0, 'M'})},
        {"keypad Left, Num Lock off", key(vk::Left, scan::Left, 0, 0), bytes({0, 'K'})},
        {"Delete", MemoryConsole::grayKey(vk::Delete, scan::Delete), bytes({0, 'S'})},
        {"F1", key(vk::F1, scan::F1, 0, 0), bytes({0, ';'})},
        {"Alt+F4", key(uint16_t(vk::F1 + 3), scan::functionKey(4), 0, alt), bytes({0, 'k'})},
        {"byte 255", MemoryConsole::keyForByte(255), bytes({255})},
        {"an event with no key in it", key(0, 0, 0, 0), ""},
        {"Enter", MemoryConsole::keyForByte(13), bytes({13})},
        {"Shift alone", key(vk::Shift, scan::LeftShift, 0, platform::ShiftPressed), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::resetAllState();
        type(pressAndRelease(c.key));
        EXPECT_EQ(pollKey(), c.expected);
        EXPECT_EQ(pollKey(), "");
    }
}

// Alt held while digits are typed on the keypad types the byte whose code is
// the number modulo 256, when Alt is let go.
TEST_F(KeyQueueTest, AltWithKeypadNumbers) {
    struct Case {
        std::string digits;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"65", "A"},
        {"321", "A"},  // 321 modulo 256
        {"115", "s"},
        {"0065", "A"},
        {"256", bytes({0})},  // a multiple of 256 types the byte 0
        {"512", bytes({0})},
        {"0", ""},  // a number of 0 types nothing
        {"00", ""},
        {"255", bytes({255})},
        {"4294967361", "A"},  // the number wraps at 32 bits
        {"3000000065", "A"},  // and may wrap negative
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("Alt + keypad " + c.digits);
        testing::resetAllState();
        type(altNumber(c.digits));
        EXPECT_EQ(pollKey(), c.expected);
        EXPECT_EQ(pollKey(), "");
        EXPECT_EQ(keyQueue().altCode, 0);
    }
}

TEST_F(KeyQueueTest, AltNumberEndsAtOtherKeys) {
    // The number is queued when the first key without Alt alone is pressed.
    KeyEvent six = keypadDigitWithAlt(6), five = keypadDigitWithAlt(5);
    KeyEvent shift = key(vk::Shift, scan::LeftShift, 0, platform::ShiftPressed | platform::LeftAltPressed);
    type({MemoryConsole::keyDown(altKey), MemoryConsole::keyDown(six), MemoryConsole::keyDown(five),
          MemoryConsole::keyDown(shift)});
    EXPECT_EQ(pollKey(), "A");
    EXPECT_EQ(pollKey(), "");

    // A key that gives a code drops the number typed so far.
    testing::resetAllState();
    KeyEvent altQ = key(vk::letter('Q'), scan::letter('Q'), 'q', platform::LeftAltPressed);
    std::vector<InputEvent> events = altNumber("6");
    events.insert(events.end() - 1, MemoryConsole::keyDown(altQ));
    events.insert(events.end() - 1, MemoryConsole::keyUp(altQ));
    type(events);
    EXPECT_EQ(pollKey(), bytes({0, 0x10}));
    EXPECT_EQ(pollKey(), "");
}

// A press with a repeat count of 0 is no press; other events are not keys.
TEST_F(KeyQueueTest, EventsThatQueueNothing) {
    KeyEvent silent = MemoryConsole::keyForByte('x');
    InputEvent zeroRepeat = MemoryConsole::keyDown(silent);
    zeroRepeat.key.repeatCount = 0;
    InputEvent mouse;
    mouse.kind = InputEvent::Kind::Other;
    mouse.key = MemoryConsole::keyForByte('m');
    InputEvent manyRepeats = MemoryConsole::keyDown(MemoryConsole::keyForByte('r'));
    manyRepeats.key.repeatCount = 65535;
    type({zeroRepeat, mouse, MemoryConsole::keyUp(silent), manyRepeats});
    EXPECT_EQ(takeAll(), std::vector<KeyCode>{'r'});
    EXPECT_EQ(console.pendingEvents(), 0u);
}

// The pump reads only what is pending now, and a failing look at the input
// counts as nothing pending.
TEST_F(KeyQueueTest, PumpReadsOnlyPendingEvents) {
    console.scheduleText(0, "a");
    console.scheduleText(100, "b");
    EXPECT_EQ(takeAll(), std::vector<KeyCode>{'a'});
    EXPECT_EQ(console.nowMs(), 0);
    console.advanceMs(100);
    console.failInputPeek = true;
    EXPECT_EQ(takeKey(), NoKey);
    console.failInputPeek = false;
    EXPECT_EQ(takeKey(), 'b');
}

// The first pump installs the close-request handler and registers its
// removal as an exit step, once.
TEST_F(KeyQueueTest, HandlerIsInstalledOnceWithItsExitStep) {
    removeControlHandler();
    EXPECT_EQ(console.controlHandlerRemovals(), 0);
    EXPECT_FALSE(keyQueue().handlerInstalled);

    pumpConsoleInput();
    pollKey();
    sleepSeconds(0);
    EXPECT_TRUE(keyQueue().handlerInstalled);
    EXPECT_EQ(console.controlHandlerInstalls(), 1);
    EXPECT_EQ(console.controlHandler(), &onConsoleControl);
    const runtime::ExitSteps& steps = runtime::exitSteps();
    ASSERT_EQ(steps.count, 1u);
    EXPECT_EQ(steps.steps[0], &removeControlHandler);

    removeControlHandler();
    EXPECT_EQ(console.controlHandlerRemovals(), 1);
    EXPECT_EQ(console.controlHandler(), nullptr);
}

// Closing the window, logging off and shutting down queue Alt+F4 and are
// handled; everything else is left to the environment.
TEST_F(KeyQueueTest, CloseRequests) {
    for (uint32_t type : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 255u, 0xFFFFFFFFu}) {
        SCOPED_TRACE("control type " + std::to_string(type));
        testing::resetAllState();
        bool handled = type == platform::CtrlCloseEvent || type == platform::CtrlLogoffEvent ||
                       type == platform::CtrlShutdownEvent;
        EXPECT_EQ(onConsoleControl(type), handled);
        EXPECT_EQ(pollKey(), handled ? bytes({0, 'k'}) : "");
    }
}

// The handler's thread pushes while the program's thread takes: every code
// arrives once and in order (run under ThreadSanitizer as well).
TEST_F(KeyQueueTest, PushesFromAnotherThreadLoseNothing) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    GTEST_SKIP()
        << "built without threads (Emscripten without -pthread), as the page is: no second thread to push from";
#endif
    constexpr int total = 20000;
    std::thread pusher([] {
        for (int i = 0; i < total; ++i) {
            // Stay below a full ring, so nothing is dropped on purpose.
            while (pendingCount() >= KeyQueue::Slots - 2) std::this_thread::yield();
            if (i % 1000 == 999)
                onConsoleControl(platform::CtrlCloseEvent);
            else
                pushKey(i);
        }
    });
    std::vector<KeyCode> received;
    while (int(received.size()) < total) {
        KeyCode code = takeKey();
        if (code != NoKey) received.push_back(code);
    }
    pusher.join();
    ASSERT_EQ(received.size(), size_t(total));
    for (int i = 0; i < total; ++i) {
        KeyCode expected = i % 1000 == 999 ? extendedKey(0x6B) : i;
        if (received[size_t(i)] != expected) {
            ADD_FAILURE() << "code " << i << " is " << received[size_t(i)];
            break;
        }
    }
    EXPECT_EQ(takeKey(), NoKey);
}

// 100,000 keys typed before a poll: the newest 511 are kept.
TEST_F(KeyQueueTest, AFloodOfKeysKeepsTheNewest) {
    constexpr int typed = 100000;
    std::string text;
    for (int i = 0; i < typed; ++i) text += char('a' + i % 26);
    console.scheduleText(0, text);
    std::string polled;
    for (std::string next = pollKey(); !next.empty(); next = pollKey()) polled += next;
    EXPECT_EQ(polled, text.substr(typed - 511));
}

// Any sequence of key events, however odd, leaves a consistent queue that
// yields only well-formed key codes.
TEST_F(KeyQueueTest, ArbitraryEventsKeepTheQueueConsistent) {
    std::mt19937 random(20261222);
    auto pick = [&random](uint32_t limit) { return uint32_t(random() % limit); };
    for (int round = 0; round < 200; ++round) {
        int events = int(pick(3000));
        for (int i = 0; i < events; ++i) {
            InputEvent event;
            event.kind = pick(10) == 0 ? InputEvent::Kind::Other : InputEvent::Kind::Key;
            event.key.keyDown = pick(2) == 0;
            event.key.repeatCount = uint16_t(pick(4) == 0 ? pick(65536) : pick(3));
            event.key.virtualKey = uint16_t(pick(3) == 0 ? vk::Numpad0 + pick(10) : pick(65536));
            event.key.scanCode = uint16_t(pick(2) == 0 ? pick(100) : pick(65536));
            event.key.character = uint8_t(pick(256));
            event.key.modifiers = pick(2) == 0 ? pick(0x200) : uint32_t(random());
            console.scheduleEvent(0, event);
        }
        int takes = int(pick(600));
        for (int i = 0; i < takes; ++i) {
            KeyCode code = takeKey();
            bool wellFormed = code == NoKey || (code >= 0 && code <= 255) ||
                              ((code & 0xFF) == 0xFF && (code >> 8) >= 1 && (code >> 8) <= 255);
            if (!wellFormed) {
                ADD_FAILURE() << "round " << round << ": code " << code;
                return;
            }
        }
        const KeyQueue& queue = keyQueue();
        ASSERT_GE(queue.readIndex, 0);
        ASSERT_LT(queue.readIndex, KeyQueue::Slots);
        ASSERT_GE(queue.writeIndex, 0);
        ASSERT_LT(queue.writeIndex, KeyQueue::Slots);
    }
    takeAll();
    EXPECT_EQ(pendingCount(), 0);
    EXPECT_FALSE(keyAvailable());
}

}  // namespace
}  // namespace quellivax::console::input
