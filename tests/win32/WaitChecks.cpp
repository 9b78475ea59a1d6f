// The Win32 platform's waits on a real console: what ends a wait for input
// (pending events, a wake from another thread, the close request), and a
// pending burst of events drained in batches, in order. Every wait is bounded:
// one that never ends fails by name instead of holding the group.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "Checks.h"
#include "RealConsole.h"
#include "console/input/Keyboard.h"
#include "platform/cells/UsKeyboard.h"
#include "platform/win32/Win32Platform.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Waits.h"

namespace quellivax::testing::win32 {

namespace {

using platform::Platform;

// Runs `action` on a thread of its own after `delayMs`; the thread is joined
// when the object goes, within the bound of the step that made it.
struct Later {
    Later(DWORD delayMs, Platform& platform, void (*action)(Platform&)) : delay(delayMs), run(action), on(platform) {
        thread = CreateThread(nullptr, 0, &Later::main, this, 0, nullptr);
    }
    ~Later() {
        if (thread == nullptr) return;
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    static DWORD WINAPI main(void* self) {
        auto* later = static_cast<Later*>(self);
        Sleep(later->delay);
        later->run(later->on);
        return 0;
    }
    DWORD delay;
    void (*run)(Platform&);
    Platform& on;
    HANDLE thread = nullptr;
};

void wakeUp(Platform& platform) { platform.wake(); }
void requestClose(Platform&) { console::input::onConsoleControl(platform::CtrlCloseEvent); }

// When the other thread gives its wake or makes its request.
constexpr DWORD WakeDelayMs = 100;

// A wait for input ends when a wake comes from another thread, at once when
// one was given before it, and when events are pending; a plain sleep is not
// ended by a wake, which then ends the next wait for input.
// How long `wait` lasted, `action` (a wake, a close request) done on another
// thread WakeDelayMs after the clock started: the thread is made after the
// clock starts, and joined after the wait is timed.
template <class Wait>
DWORD endedLater(Checks& checks, const std::string& what, Platform& real, void (*action)(Platform&), Wait wait) {
    DWORD took = 0;
    timed(checks, what, [&] {
        const Stopwatch clock;
        Later later(WakeDelayMs, real, action);
        checks.expect(later.thread != nullptr, "set-up: a thread to act on the wait");
        wait();
        took = clock.ms();
    });
    return took;
}

void checkWhatEndsAWait(Checks& checks, Platform& real) {
    flushInput(checks);
    DWORD took = endedLater(checks, "a wait without a time limit, ended by a wake from another thread", real, wakeUp,
                            [&] { waitForInput(real); });
    checks.expect(took >= WakeDelayMs && took < 3000,
                  "a wake from another thread ends a wait without a time limit, not before" + tookText(took));
    took = endedLater(checks, "a wait that input may end, ended by a wake from another thread", real, wakeUp,
                      [&] { sleepFor(real, 5000, true); });
    checks.expect(took >= WakeDelayMs && took < 3000,
                  "a wake from another thread ends a wait that input may end, not before" + tookText(took));

    real.wake();
    took = timed(checks, "a wait without a time limit after a wake", [&] { waitForInput(real); });
    checks.expect(took < 1000, "a wake given before the wait ends it at once" + tookText(took));

    real.wake();
    took = timed(checks, "a plain sleep of 150 ms after a wake", [&] { sleepFor(real, 150, false); });
    checks.expect(took + EarlyMs >= 150, "a wake does not shorten a plain sleep" + tookText(took));
    took = timed(checks, "a wait that input may end after a plain sleep", [&] { sleepFor(real, 5000, true); });
    checks.expect(took < 1000, "the wake a plain sleep left ends the next wait" + tookText(took));

    typeKeys(checks, {platform::KeyEvent{true, 1, 'A', 0x1E, 'a', 0}});
    took = timed(checks, "a wait without a time limit with input pending", [&] { waitForInput(real); });
    checks.expect(took < 1000, "pending input ends a wait without a time limit at once" + tookText(took));
    flushInput(checks);
}

// The edges of a wait: no time at all, and events already taken from the
// console into the platform's batch, which the console no longer signals.
void checkTheWaitsEdges(Checks& checks, Platform& real) {
    flushInput(checks);
    for (bool wakeOnInput : {false, true})
        for (uint32_t ms : {0u, 1u}) {
            const std::string what = std::string(wakeOnInput ? "a sleep that input may end" : "a plain sleep") +
                                     " of " + std::to_string(ms) + " ms";
            const DWORD took = timed(checks, what, [&] { sleepFor(real, ms, wakeOnInput); });
            checks.expect(took + EarlyMs >= ms && took < 1000, what + " lasts its time" + tookText(took));
        }
    typeKeys(checks, {platform::KeyEvent{true, 1, 'A', 0x1E, 'a', 0}});
    platform::InputEvent event;
    checks.expect(real.peekInput(event), "set-up: a key is pending");
    checks.expect(pendingEvents(checks) == 0, "set-up: the key's events are in the platform's batch");
    DWORD took = timed(checks, "a wait without a time limit with events in the batch", [&] { waitForInput(real); });
    checks.expect(took < 1000, "events in the batch end a wait without a time limit at once" + tookText(took));
    took = timed(checks, "a wait that input may end with events in the batch", [&] { sleepFor(real, 5000, true); });
    checks.expect(took < 1000, "events in the batch end a wait that input may end at once" + tookText(took));
    while (real.readInput(event)) {}
}

// Bursts of events around the size of the platform's batch (1024): each event
// is read once, in order, whichever batch it falls in. Every event is a key
// event but every seventh, another kind, so both kinds cross the edges.
void checkBatchEdges(Checks& checks, Platform& real) {
    for (int count : {1, 1023, 1024, 1025, 2048, 2049}) {
        const std::string what = "a burst of " + std::to_string(count) + " events";
        flushInput(checks);
        std::vector<INPUT_RECORD> records(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            INPUT_RECORD& record = records[size_t(i)];
            if (i % 7 == 6) {
                record.EventType = MENU_EVENT;
                record.Event.MenuEvent.dwCommandId = UINT(i);
                continue;
            }
            record.EventType = KEY_EVENT;
            record.Event.KeyEvent.bKeyDown = TRUE;
            record.Event.KeyEvent.wRepeatCount = 1;
            record.Event.KeyEvent.wVirtualKeyCode = WORD(i);
        }
        putRecords(checks, records);
        std::string order;
        int read = 0;
        timed(checks, what + ", read", [&] {
            platform::InputEvent event;
            for (; read <= count && real.readInput(event); ++read) {
                const bool key = read % 7 != 6;
                const bool right = key ? event.kind == platform::InputEvent::Kind::Key && event.key.virtualKey == read
                                       : event.kind == platform::InputEvent::Kind::Other;
                if (!right && order.empty()) order = "event " + std::to_string(read) + " is out of place";
            }
        });
        checks.expect(read == count && order.empty(), what + " is read once each, in order (" + std::to_string(read) +
                                                          " read" + (order.empty() ? "" : "; " + order) + ")");
    }
}

// The close request's handler runs on the console's thread: it wakes the
// program that waits for a key, which takes Alt+F4.
void checkTheCloseRequestEndsAWait(Checks& checks, Platform& real) {
    TestEnvironment environment(real);
    flushInput(checks);
    DWORD took = endedLater(checks, "a wait for a key, ended by a close request", real, requestClose,
                            [] { console::input::sleepSeconds(-1); });
    std::string polled = console::input::pollKey();
    checks.expect(took >= WakeDelayMs && took < 3000,
                  "a close request ends a wait for a key, not before" + tookText(took));
    checks.expectEqual(std::string({'\0', 'k'}), polled, "the close request's Alt+F4 is polled after the wait");
}

// A burst larger than a batch, pending at once: the pump drains all of it,
// and the ring keeps the newest 511 keys in the order they were typed.
void checkABurstIsDrainedInOrder(Checks& checks, Platform& real) {
    TestEnvironment environment(real);
    flushInput(checks);
    std::vector<platform::KeyEvent> keys;
    std::string typed;
    for (int i = 0; i < 1500; ++i) {
        const char letter = char('a' + i % 26);
        if (std::optional<platform::KeyEvent> key = platform::cells::usKeyForByte(uint8_t(letter)))
            keys.push_back(*key);
        typed += letter;
    }
    typeKeys(checks, keys);
    timed(checks, "a pump of 3000 pending events", [] { console::input::pumpConsoleInput(); });
    DWORD left = pendingEvents(checks);
    std::string polled;
    timed(checks, "the keys polled after a burst", [&] {
        for (std::string key = console::input::pollKey(); !key.empty(); key = console::input::pollKey()) polled += key;
    });
    checks.expect(left == 0, "one pump drains every pending event (" + std::to_string(left) + " left)");
    checks.expectEqual(typed.substr(typed.size() - 511), polled, "the ring keeps the newest 511 keys, in order");
}

}  // namespace

void checkWaits(Checks& checks) {
    TestEnvironment environment(platform::win32::openWin32Platform());
    runChecks(checks, environment.platform(),
              {{"the checks of what ends a wait", checkWhatEndsAWait},
               {"the checks of the wait's edges", checkTheWaitsEdges},
               {"the checks of the batch's edges", checkBatchEdges},
               {"the close request's check", checkTheCloseRequestEndsAWait},
               {"the burst's check", checkABurstIsDrainedInOrder}});
}

}  // namespace quellivax::testing::win32
