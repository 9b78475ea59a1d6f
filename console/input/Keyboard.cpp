// The keyboard: draining console input into the key queue, translating key
// presses, polling, the sliced wait and the answer to close requests.
#include "console/input/Keyboard.h"

#include <cctype>
#include <cstdint>
#include <limits>

#include "KeyTables.h"
#include "runtime/Runtime.h"

namespace quellivax::console::input {

namespace {

using platform::KeyEvent;

namespace vk = platform::vk;
constexpr int32_t SliceMs = 50;

bool altHeld(uint32_t modifiers) { return (modifiers & (platform::RightAltPressed | platform::LeftAltPressed)) != 0; }
bool ctrlHeld(uint32_t modifiers) {
    return (modifiers & (platform::RightCtrlPressed | platform::LeftCtrlPressed)) != 0;
}
bool shiftHeld(uint32_t modifiers) { return (modifiers & platform::ShiftPressed) != 0; }
bool altOnly(uint32_t modifiers) { return altHeld(modifiers) && !ctrlHeld(modifiers) && !shiftHeld(modifiers); }

// The caller holds the queue's lock.
void pushLocked(KeyQueue& queue, KeyCode code) {
    queue.codes[size_t(queue.writeIndex)] = code;
    int next = (queue.writeIndex + 1) % KeyQueue::Slots;
    if (next == queue.readIndex) queue.readIndex = (next + 1) % KeyQueue::Slots;
    queue.writeIndex = next;
    queue.keyArrived = true;
}

// A number typed on the keypad with Alt is a character byte: its value modulo 256.
KeyCode altCodeCharacter(int32_t altCode) { return KeyCode(uint32_t(altCode) % 256); }

// Queues what one pressed or released key gives, together with the Alt
// number typed so far. `code` is the press's translation (-1 for a release).
void queueKeyEvent(const KeyEvent& event, KeyCode code) {
    KeyQueue& queue = keyQueue();
    bool alone = altOnly(event.modifiers);
    std::lock_guard<std::mutex> guard(queue.lock);
    if (event.keyDown && event.virtualKey >= vk::Numpad0 && event.virtualKey <= vk::Numpad9 && alone) {
        // The number wraps like the 32-bit integer it is.
        queue.altCode = int32_t(uint32_t(queue.altCode) * 10u + uint32_t(event.virtualKey - vk::Numpad0));
        if (code != NoKey) pushLocked(queue, code);
    } else if (event.keyDown && code != NoKey) {
        queue.altCode = 0;
        pushLocked(queue, code);
    } else if (!alone && queue.altCode != 0) {
        pushLocked(queue, altCodeCharacter(queue.altCode));
        queue.altCode = 0;
    }
}

// The value the held modifier selects from a row: Alt before Ctrl before Shift.
KeyValue selectValue(uint32_t modifiers, KeyValue plain, KeyValue shift, KeyValue ctrl, KeyValue alt) {
    if (altHeld(modifiers)) return alt;
    if (ctrlHeld(modifiers)) return ctrl;
    if (shiftHeld(modifiers)) return shift;
    return plain;
}

bool anyModifier(uint32_t modifiers) { return altHeld(modifiers) || ctrlHeld(modifiers) || shiftHeld(modifiers); }

KeyCode translateGrayKey(const KeyEvent& event) {
    for (const GrayKeyTableRow& row : GrayKeyTable) {
        if (row.scanCode != event.scanCode) continue;
        KeyValue value = selectValue(event.modifiers, row.plain, row.shift, row.ctrl, row.alt);
        if (anyModifier(event.modifiers) && value == 0) return NoKey;
        return value;
    }
    return NoKey;
}

using platform::NoDeadline;
using platform::NoInputEnds;
using platform::WaitClock;

// Sleeps until `moment` on `clock`, whatever comes meanwhile.
void sleepUntil(platform::Platform& console, const WaitClock& clock, int64_t moment) {
    while (clock.usUntil(moment) > 0) console.wait(moment, NoInputEnds);
}

uint32_t otherCase(uint32_t base) {
    if (base > 255) return base;
    int c = int(base);
    if (std::isupper(c)) return uint32_t(std::tolower(c));
    if (std::islower(c)) return uint32_t(std::toupper(c));
    return base;
}

}  // namespace

void pushKey(KeyCode code) {
    KeyQueue& queue = keyQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
    pushLocked(queue, code);
}

KeyCode takeKey() {
    pumpConsoleInput();
    KeyCode code = NoKey;
    {
        KeyQueue& queue = keyQueue();
        std::lock_guard<std::mutex> guard(queue.lock);
        if (queue.readIndex == queue.writeIndex) return NoKey;
        code = queue.codes[size_t(queue.readIndex)];
        queue.readIndex = (queue.readIndex + 1) % KeyQueue::Slots;
    }
    // A key already queued must not end the next wait.
    checkKeyArrived();
    return code;
}

KeyCode peekKey() {
    pumpConsoleInput();
    KeyQueue& queue = keyQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
    if (queue.readIndex == queue.writeIndex) return NoKey;
    return queue.codes[size_t(queue.readIndex)];
}

bool keyAvailable() { return peekKey() != NoKey; }

bool checkKeyArrived() {
    pumpConsoleInput();
    KeyQueue& queue = keyQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
    bool arrived = queue.keyArrived;
    queue.keyArrived = false;
    return arrived;
}

std::string pollKey() {
    KeyCode code = takeKey();
    if (code == NoKey) return {};
    if (code < 256) return std::string(1, char(code));
    return std::string{'\0', char(extendedCodeOf(code))};
}

void pumpConsoleInput() {
    platform::Platform& console = platform::current();
    bool firstUse = false;
    {
        KeyQueue& queue = keyQueue();
        std::lock_guard<std::mutex> guard(queue.lock);
        firstUse = !queue.handlerInstalled;
        queue.handlerInstalled = true;
    }
    if (firstUse) {
        runtime::registerExitStep(removeControlHandler);
        console.setControlHandler(onConsoleControl, true);
    }
    // Only events already pending are read: the pump never blocks.
    platform::InputEvent event;
    while (console.peekInput(event) && console.readInput(event)) {
        if (event.kind != platform::InputEvent::Kind::Key) continue;
        const KeyEvent& key = event.key;
        if (key.keyDown && key.repeatCount == 0) continue;
        KeyCode code = key.keyDown ? translateKeyEvent(key) : NoKey;
        queueKeyEvent(key, code);
    }
}

KeyCode translateKeyEvent(const KeyEvent& event) {
    uint32_t ch = event.character;
    if (ch == 0 && (event.modifiers & platform::EnhancedKey) != 0) return translateGrayKey(event);
    if (event.scanCode >= KeyTable.size()) return ch != 0 ? KeyCode(ch) : NoKey;

    uint32_t base = platform::current().virtualKeyToChar(event.virtualKey) & 0xFFFF;
    uint32_t other = otherCase(base);
    const KeyTableRow& row = KeyTable[event.scanCode];
    KeyValue value = 0;
    if (anyModifier(event.modifiers))
        value = selectValue(event.modifiers, row.plain, row.shift, row.ctrl, row.alt);
    else
        value = ch != 0 ? KeyValue(base & 0xFF) : row.plain;  // the base is a character value
    // A character of its own (typed with AltGr, say) wins over the table.
    if (isExtendedKey(value) && (ch == base || ch == other)) return value;
    return ch != 0 ? KeyCode(ch) : NoKey;
}

bool inputIsConsole() { return platform::current().inputIsConsole(); }

bool onConsoleControl(uint32_t type) {
    switch (type) {
        case platform::CtrlCloseEvent:
        case platform::CtrlLogoffEvent:
        case platform::CtrlShutdownEvent:
            pushKey(keys::AltF4);
            // A program waiting for a key is woken to take it.
            platform::current().wake();
            return true;
        default:
            return false;
    }
}

void removeControlHandler() {
    bool installed = false;
    {
        KeyQueue& queue = keyQueue();
        std::lock_guard<std::mutex> guard(queue.lock);
        installed = queue.handlerInstalled;
    }
    if (installed) platform::current().setControlHandler(onConsoleControl, false);
}

void sleepSeconds(int32_t seconds) {
    if (seconds < 0) {
        sleepMilliseconds(seconds);
        return;
    }
    // Beyond about 24 days the product no longer fits; wait as long as we can.
    int64_t ms = int64_t(seconds) * 1000;
    sleepMilliseconds(int32_t(ms > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : ms));
}

void sleepMilliseconds(int32_t ms) {
    platform::Platform& console = platform::current();
    if (ms == -1) {
        while (!checkKeyArrived()) console.wait(NoDeadline, NoDeadline);
        return;
    }
    if (ms < 0) return;
    const WaitClock clock(console);
    const int64_t start = clock.now();
    const int64_t end = clock.after(start, int64_t(ms) * 1000);
    if (ms > 99) {
        // The sliced wait tests at 0, 50, 100, ... while more than a slice is
        // left after the test's slice; the last test is followed by its slice
        // and the rest, slept without a test. One wait to the end, which a
        // key ends up to the last test: a quiet one wakes once.
        const int32_t lastTestMs = (ms - SliceMs - 1) / SliceMs * SliceMs;
        const int64_t lastTest = clock.after(start, int64_t(lastTestMs) * 1000);
        // Input that queues no key ends a wait too, and the wait goes on.
        while (!checkKeyArrived()) {
            if (clock.usUntil(lastTest) < 0 || !console.wait(end, lastTest)) {
                sleepUntil(console, clock, end);
                return;
            }
        }
        return;
    }
    // Below 100 ms nothing is tested; each such sleep is a wait, of no time too.
    console.wait(end, NoInputEnds);
}

void waitForConsoleInput() { platform::current().wait(NoDeadline, NoDeadline); }

}  // namespace quellivax::console::input
