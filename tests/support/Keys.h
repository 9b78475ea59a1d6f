// Keys as a keyboard types them, for the tests: text through the US layout,
// and the named keys of the editor's table.
#pragma once

#include <initializer_list>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

namespace quellivax::testing {

// A key of the separate cursor and editing block: enhanced, no character.
platform::KeyEvent cursorKey(uint16_t virtualKey, uint16_t scanCode);

// The keys the tests name.
namespace key {
extern const platform::KeyEvent Up, Down, Left, Right, Home, End, Delete, Insert, PageUp, PageDown, F5, AltX, Backspace,
    Tab, Esc, Enter, CtrlEnter;
}  // namespace key

// Key presses in the order typed: texts and named keys.
struct Keys {
    std::vector<platform::KeyEvent> presses;

    Keys() = default;
    Keys(const char* text) { type(text); }                 // NOLINT: a text is the common case
    Keys(const platform::KeyEvent& press) { add(press); }  // NOLINT
    Keys(std::initializer_list<Keys> parts);
    Keys& type(std::string_view text);
    Keys& add(const platform::KeyEvent& press);
    // A press and a release for each key, as a console reports them.
    std::vector<platform::InputEvent> events() const;
};

}  // namespace quellivax::testing
