// The keyboard: console key events turned into key codes, the process-wide
// key queue, polling for a key, the wait that ends when a key arrives, and the
// answer to the console's close requests.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include "console/input/KeyCode.h"
#include "platform/Platform.h"

namespace quellivax::console::input {

// The ring of pending key codes; one slot stays empty, so it holds 511.
struct KeyQueue {
    static constexpr int Slots = 512;
    std::array<KeyCode, Slots> codes{};
    int readIndex = 0;
    int writeIndex = 0;
    bool keyArrived = false;  // a code was queued since checkKeyArrived last looked
    int32_t altCode = 0;      // the number typed so far on the keypad with Alt
    bool handlerInstalled = false;
    std::mutex lock;  // guards the whole queue; no platform call while held
};

KeyQueue& keyQueue();
// Gives the process a fresh, empty queue (for tests; the lock is kept).
void resetKeyQueue();

// Queues a code; a full ring drops its oldest. Any thread may call it (the
// close request does).
void pushKey(KeyCode code);
// The oldest pending code, taken (NoKey: none), after pumping the console's input.
KeyCode takeKey();
// The same, left queued.
KeyCode peekKey();
bool keyAvailable();
// Whether a code was queued since the last call, after pumping the console's input.
bool checkKeyArrived();
// The oldest pending key as text of 0, 1 or 2 bytes.
std::string pollKey();
// Takes the console's pending events into the queue, never waiting; the
// first call installs the close-request handler.
void pumpConsoleInput();
// The code a key press gives (NoKey: none), by the key tables.
KeyCode translateKeyEvent(const platform::KeyEvent& event);
bool inputIsConsole();
// The close-request handler: a close, log-off or shutdown queues Alt+F4 and
// wakes a waiting program; other requests are not its own.
bool onConsoleControl(uint32_t type);
// The exit step that removes the handler, if it was installed.
void removeControlHandler();
// Waits `seconds` (a negative number is passed on as milliseconds: -1 waits
// for a key), as sleepMilliseconds.
void sleepSeconds(int32_t seconds);
// The sliced wait's rules, kept exactly without waking on a clock: a key that
// arrives by the last test ends the wait at once, one after it does not
// shorten it, and input that queues no key never does.
void sleepMilliseconds(int32_t ms);
// Waits without a time limit until console input is pending or a close
// request wakes the program; the caller looks again (the line editor's wait
// for its next key).
void waitForConsoleInput();

}  // namespace quellivax::console::input
