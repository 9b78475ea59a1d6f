// The tests' keys.
#include "tests/support/Keys.h"

#include "platform/PcKeyboard.h"
#include "tests/support/MemoryConsole.h"

namespace quellivax::testing {

namespace vk = platform::vk;
namespace scan = platform::scan;

// The enhanced flag set by grayKey tells these keys from the numeric pad's, which share their
// virtual keys and scan codes.
platform::KeyEvent cursorKey(uint16_t virtualKey, uint16_t scanCode) {
    return MemoryConsole::grayKey(virtualKey, scanCode);
}

namespace key {
// These constants are filled by function calls at start-up, so a namespace-scope object in another
// source file must not copy them while it is being initialised.
const platform::KeyEvent Up = cursorKey(vk::Up, scan::Up);
const platform::KeyEvent Down = cursorKey(vk::Down, scan::Down);
const platform::KeyEvent Left = cursorKey(vk::Left, scan::Left);
const platform::KeyEvent Right = cursorKey(vk::Right, scan::Right);
const platform::KeyEvent Home = cursorKey(vk::Home, scan::Home);
const platform::KeyEvent End = cursorKey(vk::End, scan::End);
const platform::KeyEvent Delete = cursorKey(vk::Delete, scan::Delete);
const platform::KeyEvent Insert = cursorKey(vk::Insert, scan::Insert);
const platform::KeyEvent PageUp = cursorKey(vk::Prior, scan::PageUp);
const platform::KeyEvent PageDown = cursorKey(vk::Next, scan::PageDown);
// The virtual keys of the function keys are consecutive, so F5 is F1 + 4. It has no character.
const platform::KeyEvent F5 = MemoryConsole::key(uint16_t(vk::F1 + 4), scan::functionKey(5), 0);
const platform::KeyEvent AltX = MemoryConsole::key(vk::letter('X'), scan::letter('X'), 'x', platform::LeftAltPressed);
// These take the same path as typed text, so "\b" inside a text gives the same press as Backspace.
const platform::KeyEvent Backspace = MemoryConsole::keyForByte(8);
const platform::KeyEvent Tab = MemoryConsole::keyForByte(9);
const platform::KeyEvent Esc = MemoryConsole::keyForByte(27);
const platform::KeyEvent Enter = MemoryConsole::keyForByte(13);
const platform::KeyEvent CtrlEnter = MemoryConsole::keyForByte(10);
}  // namespace key

// Texts and single keys have already become Keys through the converting constructors, so joining
// their presses in order is enough. An empty part adds nothing.
Keys::Keys(std::initializer_list<Keys> parts) {
    for (const Keys& part : parts) presses.insert(presses.end(), part.presses.begin(), part.presses.end());
}

// The whole view is typed, including a zero byte, whereas the const char* constructor stops at the
// first one.
Keys& Keys::type(std::string_view text) {
    for (char c : text) add(MemoryConsole::keyForByte(uint8_t(c)));
    return *this;
}

Keys& Keys::add(const platform::KeyEvent& press) {
    presses.push_back(press);
    return *this;
}

// Each key is released before the next goes down, so presses never overlap.
std::vector<platform::InputEvent> Keys::events() const {
    std::vector<platform::InputEvent> events;
    for (const platform::KeyEvent& press : presses) {
        events.push_back(MemoryConsole::keyDown(press));
        events.push_back(MemoryConsole::keyUp(press));
    }
    return events;
}

}  // namespace quellivax::testing
