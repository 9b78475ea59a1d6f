// The Win32 platform's waits on a real console: what ends a wait for input
// (pending events, a wake from another thread, the close request), and a
// pending burst of events drained in batches, in order.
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

DWORD elapsedMs(DWORD start) { return GetTickCount() - start; }

// Runs `action` on a thread of its own after `delayMs`.
struct Later {
    Later(DWORD delayMs, Platform& platform, void (*action)(Platform&)) : delay(delayMs), run(action), on(platform) {
        thread = CreateThread(nullptr, 0, &Later::main, this, 0, nullptr);
    }
    ~Later() {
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

// A wait for input ends when a wake comes from another thread, at once when
// one was given before it, and when events are pending; a plain sleep is not
// ended by a wake, which then ends the next wait for input.
void checkWhatEndsAWait(Checks& checks, Platform& real) {
    FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
    DWORD start = GetTickCount();
    {
        Later wake(100, real, [](Platform& p) { p.wake(); });
        waitForInput(real);
    }
    checks.expect(elapsedMs(start) < 3000, "a wake from another thread ends a wait without a time limit");
    start = GetTickCount();
    {
        Later wake(100, real, [](Platform& p) { p.wake(); });
        sleepFor(real, 5000, true);
    }
    checks.expect(elapsedMs(start) < 3000, "a wake from another thread ends a wait that input may end");

    real.wake();
    start = GetTickCount();
    waitForInput(real);
    checks.expect(elapsedMs(start) < 1000, "a wake given before the wait ends it at once");

    real.wake();
    start = GetTickCount();
    sleepFor(real, 150, false);
    checks.expect(elapsedMs(start) + 20 >= 150, "a wake does not shorten a plain sleep");
    start = GetTickCount();
    sleepFor(real, 5000, true);
    checks.expect(elapsedMs(start) < 1000, "the wake a plain sleep left ends the next wait");

    typeKeys({platform::KeyEvent{true, 1, 'A', 0x1E, 'a', 0}});
    start = GetTickCount();
    waitForInput(real);
    checks.expect(elapsedMs(start) < 1000, "pending input ends a wait without a time limit at once");
    FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
}

// The close request's handler runs on the console's thread: it wakes the
// program that waits for a key, which takes Alt+F4.
void checkTheCloseRequestEndsAWait(Checks& checks, Platform& real) {
    TestEnvironment environment(real);
    FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
    DWORD start = GetTickCount();
    {
        Later request(100, real, [](Platform&) { console::input::onConsoleControl(platform::CtrlCloseEvent); });
        console::input::sleepSeconds(-1);
    }
    DWORD took = elapsedMs(start);
    std::string polled = console::input::pollKey();
    checks.expect(took < 3000, "a close request ends a wait for a key (took " + std::to_string(took) + " ms)");
    checks.expectEqual(std::string({'\0', 'k'}), polled, "the close request's Alt+F4 is polled after the wait");
}

// A burst larger than a batch, pending at once: the pump drains all of it,
// and the ring keeps the newest 511 keys in the order they were typed.
void checkABurstIsDrainedInOrder(Checks& checks, Platform& real) {
    TestEnvironment environment(real);
    FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
    std::vector<platform::KeyEvent> keys;
    std::string typed;
    for (int i = 0; i < 1500; ++i) {
        const char letter = char('a' + i % 26);
        if (std::optional<platform::KeyEvent> key = platform::cells::usKeyForByte(uint8_t(letter)))
            keys.push_back(*key);
        typed += letter;
    }
    typeKeys(keys);
    console::input::pumpConsoleInput();
    DWORD left = 0;
    GetNumberOfConsoleInputEvents(GetStdHandle(STD_INPUT_HANDLE), &left);
    std::string polled;
    for (std::string key = console::input::pollKey(); !key.empty(); key = console::input::pollKey()) polled += key;
    checks.expect(left == 0, "one pump drains every pending event (" + std::to_string(left) + " left)");
    checks.expectEqual(typed.substr(typed.size() - 511), polled, "the ring keeps the newest 511 keys, in order");
}

}  // namespace

void checkWaits(Checks& checks) {
    TestEnvironment environment(platform::win32::openWin32Platform());
    Platform* real = &environment.platform();
    checkWhatEndsAWait(checks, *real);
    checkTheCloseRequestEndsAWait(checks, *real);
    checkABurstIsDrainedInOrder(checks, *real);
}

}  // namespace quellivax::testing::win32
