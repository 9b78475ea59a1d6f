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

struct KeyQueue {
    static constexpr int Slots = 512;
    std::array<KeyCode, Slots> codes{};
    int readIndex = 0;
    int writeIndex = 0;
    bool keyArrived = false;
    int32_t altCode = 0;
    bool handlerInstalled = false;
    std::mutex lock;  // guards the whole queue; no platform call while held
};

KeyQueue& keyQueue();
// Gives the process a fresh, empty queue (for tests; the lock is kept).
void resetKeyQueue();

void pushKey(KeyCode code);
KeyCode takeKey();
KeyCode peekKey();
bool keyAvailable();
bool checkKeyArrived();
// The oldest pending key as text of 0, 1 or 2 bytes.
std::string pollKey();
void pumpConsoleInput();
KeyCode translateKeyEvent(const platform::KeyEvent& event);
bool inputIsConsole();
bool onConsoleControl(uint32_t type);
void removeControlHandler();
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
