// The keyboard: console key events turned into key codes, the process-wide
// key queue, polling for a key, the sliced wait that ends when a key arrives,
// and the answer to the console's close requests.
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
void sleepMilliseconds(int32_t ms);
// Sleeps `ms` milliseconds on the platform's clock and ends early only when a
// key arrives: input that queues no key (a release, a lone modifier, a focus
// event, bytes that decode to nothing) does not shorten it, and a key that
// follows such input is found at the next look.
void sleepUnlessKeyArrives(uint32_t ms);

}  // namespace quellivax::console::input
