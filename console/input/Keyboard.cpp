// The keyboard: draining console input into the key queue, translating key
// presses, polling, the sliced wait and the answer to close requests.
#include "console/input/Keyboard.h"

#include <cctype>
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

// Time passed on the clock the platform sleeps on: its high-resolution
// counter, or its tick count when it has none.
class Stopwatch {
public:
    explicit Stopwatch(platform::Platform& console) : console_(console) {
        hasCounter_ = console_.performanceFrequency(frequency_) && frequency_ > 0;
        if (hasCounter_) {
            startCount_ = console_.performanceCounter();
        } else {
            startTick_ = console_.tickCount();
        }
    }
    int64_t elapsedUs() const {
        if (!hasCounter_) return int64_t(uint32_t(console_.tickCount() - startTick_)) * 1000;
        int64_t counts = console_.performanceCounter() - startCount_;
        return counts / frequency_ * 1'000'000 + counts % frequency_ * 1'000'000 / frequency_;
    }

private:
    platform::Platform& console_;
    bool hasCounter_ = false;
    int64_t frequency_ = 0;
    int64_t startCount_ = 0;
    uint32_t startTick_ = 0;
};

// Whole milliseconds that cover `us`: a wait never ends before its time.
uint32_t coveringMs(int64_t us) { return uint32_t((us + 999) / 1000); }

// Looks for a key until `lastTestUs` on `clock`, in a wait that lasts to
// `endUs` and that input wakes before the last test: a key that arrives by
// then is found at once, input that queues none does not end the wait. True
// when a key arrived.
bool keyArrivesBy(platform::Platform& console, const Stopwatch& clock, int64_t lastTestUs, int64_t endUs) {
    while (true) {
        if (checkKeyArrived()) return true;
        const int64_t elapsedUs = clock.elapsedUs();
        if (elapsedUs >= lastTestUs) return false;
        if (!console.sleepTested(coveringMs(endUs - elapsedUs), coveringMs(lastTestUs - elapsedUs))) return false;
    }
}

// Sleeps until `untilUs` on `clock`, whatever comes meanwhile.
void sleepUntil(platform::Platform& console, const Stopwatch& clock, int64_t untilUs) {
    for (int64_t leftUs = untilUs - clock.elapsedUs(); leftUs > 0; leftUs = untilUs - clock.elapsedUs())
        console.sleep(coveringMs(leftUs), false);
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
    return std::string{'\0', char((code >> 8) & 0xFF)};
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
        while (!checkKeyArrived()) console.waitForInput();
        return;
    }
    if (ms > 99) {
        // The sliced wait tests at 0, 50, 100, ... while more than a slice is
        // left after the test's slice; the last test is followed by its slice
        // and the rest, slept without a test.
        const int32_t lastTestMs = (ms - SliceMs - 1) / SliceMs * SliceMs;
        const Stopwatch clock(console);
        if (keyArrivesBy(console, clock, int64_t(lastTestMs) * 1000, int64_t(ms) * 1000)) return;
        sleepUntil(console, clock, int64_t(ms) * 1000);
        return;
    }
    if (ms >= 0) console.sleep(uint32_t(ms), false);
}

void waitForConsoleInput() { platform::current().waitForInput(); }

}  // namespace quellivax::console::input
