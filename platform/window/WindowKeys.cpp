// The window's keys by position: the PC key each USB HID usage is, and the
// console's modifier flags from SDL's.
#include "platform/window/WindowKeys.h"

#include <array>

#include "platform/PcKeyboard.h"
#include "platform/cells/UsCharacter.h"

namespace quellivax::platform::window {

namespace {

// Virtual keys and scan codes a console reports that the rest of the tree
// has no use for by name.
constexpr uint16_t VkLeftWindows = 0x5B, VkRightWindows = 0x5C, VkApplications = 0x5D;
// These equal the virtual keys above number for number but fill another field of the event, so
// each table row names both; the rows that use them are all enhanced.
constexpr uint16_t ScanLeftWindows = 0x5B, ScanRightWindows = 0x5C, ScanApplications = 0x5D;

// One key as the window names it and as the console reports it. The table's rows fill the fields
// in this order, and pcKeyAt builds the same record for letters and digits, so consoleKeyEvent
// treats every key alike.
struct PcKey {
    // What pcKeyAt searches by, a USB HID usage; scanCode below, one capital apart, is the PC
    // keyboard's number and goes out in the event.
    uint16_t scancode;    // the window's
    uint16_t virtualKey;  // with Num Lock off, for the keypad's digit keys
    uint16_t scanCode;
    // Tells apart keys that share both codes: Return (usage 40) and keypad Enter (88) differ in
    // nothing else. The two Shift keys differ by scan code instead, so neither is enhanced.
    bool enhanced;
    // 0 means that Num Lock does not change the key, and consoleKeyEvent tests for it; the
    // keypad's period has one too.
    uint16_t numLockKey = 0;  // a keypad digit key's virtual key with Num Lock on
};

// Every key but the letters and the digit row, which lie in order.
constexpr auto pcKeys = std::to_array<PcKey>({
    {scancode::Return, vk::Return, scan::Enter, false},
    {scancode::Escape, vk::Escape, scan::Escape, false},
    {scancode::Backspace, vk::Back, scan::Backspace, false},
    {scancode::Tab, vk::Tab, scan::Tab, false},
    {scancode::Space, vk::Space, scan::Space, false},
    {scancode::Minus, vk::OemMinus, scan::Minus, false},
    {scancode::Equals, vk::OemPlus, scan::Equals, false},
    {scancode::LeftBracket, vk::Oem4, scan::LeftBracket, false},
    {scancode::RightBracket, vk::Oem6, scan::RightBracket, false},
    {scancode::Backslash, vk::Oem5, scan::Backslash, false},
    // An ISO keyboard's key at the backslash key's place, which systems report either way.
    {scancode::NonUsHash, vk::Oem5, scan::Backslash, false},
    {scancode::Semicolon, vk::Oem1, scan::Semicolon, false},
    {scancode::Apostrophe, vk::Oem7, scan::Quote, false},
    {scancode::Grave, vk::Oem3, scan::Backquote, false},
    {scancode::Comma, vk::OemComma, scan::Comma, false},
    {scancode::Period, vk::OemPeriod, scan::Period, false},
    {scancode::Slash, vk::Oem2, scan::Slash, false},
    {scancode::CapsLock, vk::Capital, scan::CapsLock, false},
    {scancode::F1, vk::F1, scan::F1, false},
    {scancode::F1 + 1, vk::F1 + 1, scan::F1 + 1, false},
    {scancode::F1 + 2, vk::F1 + 2, scan::F1 + 2, false},
    {scancode::F1 + 3, vk::F1 + 3, scan::F1 + 3, false},
    {scancode::F1 + 4, vk::F1 + 4, scan::F1 + 4, false},
    {scancode::F1 + 5, vk::F1 + 5, scan::F1 + 5, false},
    {scancode::F1 + 6, vk::F1 + 6, scan::F1 + 6, false},
    {scancode::F1 + 7, vk::F1 + 7, scan::F1 + 7, false},
    {scancode::F1 + 8, vk::F1 + 8, scan::F1 + 8, false},
    {scancode::F1 + 9, vk::F10, scan::F10, false},
    {scancode::F1 + 10, vk::F11, scan::F11, false},
    {scancode::F12, vk::F12, scan::F12, false},
    {scancode::ScrollLock, vk::Scroll, scan::ScrollLock, false},
    {scancode::Insert, vk::Insert, scan::Insert, true},
    {scancode::Home, vk::Home, scan::Home, true},
    {scancode::PageUp, vk::Prior, scan::PageUp, true},
    {scancode::Delete, vk::Delete, scan::Delete, true},
    {scancode::End, vk::End, scan::End, true},
    {scancode::PageDown, vk::Next, scan::PageDown, true},
    {scancode::Right, vk::Right, scan::Right, true},
    {scancode::Left, vk::Left, scan::Left, true},
    {scancode::Down, vk::Down, scan::Down, true},
    {scancode::Up, vk::Up, scan::Up, true},
    {scancode::NumLock, vk::NumLock, scan::NumLock, true},
    {scancode::KeypadDivide, vk::Divide, scan::Slash, true},
    {scancode::KeypadMultiply, vk::Multiply, scan::KeypadMultiply, false},
    {scancode::KeypadMinus, vk::Subtract, scan::KeypadMinus, false},
    {scancode::KeypadPlus, vk::Add, scan::KeypadPlus, false},
    {scancode::KeypadEnter, vk::Return, scan::Enter, true},
    {scancode::keypadDigit(1), vk::End, scan::End, false, vk::Numpad0 + 1},
    {scancode::keypadDigit(2), vk::Down, scan::Down, false, vk::Numpad0 + 2},
    {scancode::keypadDigit(3), vk::Next, scan::PageDown, false, vk::Numpad0 + 3},
    {scancode::keypadDigit(4), vk::Left, scan::Left, false, vk::Numpad0 + 4},
    {scancode::keypadDigit(5), vk::Clear, scan::KeypadCenter, false, vk::Numpad0 + 5},
    {scancode::keypadDigit(6), vk::Right, scan::Right, false, vk::Numpad0 + 6},
    {scancode::keypadDigit(7), vk::Home, scan::Home, false, vk::Numpad0 + 7},
    {scancode::keypadDigit(8), vk::Up, scan::Up, false, vk::Numpad0 + 8},
    {scancode::keypadDigit(9), vk::Prior, scan::PageUp, false, vk::Numpad9},
    {scancode::keypadDigit(0), vk::Insert, scan::Insert, false, vk::Numpad0},
    {scancode::KeypadPeriod, vk::Delete, scan::Delete, false, vk::Decimal},
    {scancode::Application, VkApplications, ScanApplications, true},
    {scancode::LeftCtrl, vk::Control, scan::Control, false},
    {scancode::LeftShift, vk::Shift, scan::LeftShift, false},
    {scancode::LeftAlt, vk::Menu, scan::Alt, false},
    {scancode::LeftGui, VkLeftWindows, ScanLeftWindows, true},
    {scancode::RightCtrl, vk::Control, scan::Control, true},
    {scancode::RightShift, vk::Shift, scan::RightShift, false},
    {scancode::RightAlt, vk::Menu, scan::Alt, true},
    {scancode::RightGui, VkRightWindows, ScanRightWindows, true},
});

// Letters and digits are computed from their distance to the first key of their row, anything else
// is looked up in the table. A position found in neither, such as 100, gives nothing, and the
// caller then drops the event.
std::optional<PcKey> pcKeyAt(uint16_t position) {
    // Usages 4 to 29, the end excluded because 30 is already the digit 1. Position 6 gives 'A' +
    // 2, the C key.
    if (position >= scancode::A && position < scancode::A + 26) {
        const char upper = char('A' + (position - scancode::A));
        return PcKey{position, vk::letter(upper), scan::letter(upper), false};
    }
    // Here the end is included, as 0 comes last in the row: 30 gives 1, 38 gives 9, and 39 gives
    // 10 % 10 = 0.
    if (position >= scancode::Digit1 && position <= scancode::Digit0) {
        const int n = (position - scancode::Digit1 + 1) % 10;
        return PcKey{position, vk::digit(n), scan::digitKey(n), false};
    }
    for (const PcKey& key : pcKeys)
        if (key.scancode == position) return key;
    return std::nullopt;
}

// The SDL modifier bit a modifier key holds, 0 for other keys.
uint16_t ownModifier(uint16_t position) {
    // Each side has its own bit, so that releasing one Shift leaves the other held. The lock keys
    // fall to 0: their bits tell a state that is toggled, not a key held down, and are taken as
    // the event gives them.
    switch (position) {
        case scancode::LeftShift:
            return keymod::LeftShift;
        case scancode::RightShift:
            return keymod::RightShift;
        case scancode::LeftCtrl:
            return keymod::LeftCtrl;
        case scancode::RightCtrl:
            return keymod::RightCtrl;
        case scancode::LeftAlt:
            return keymod::LeftAlt;
        case scancode::RightAlt:
            return keymod::RightAlt;
        default:
            return 0;
    }
}

// Both Shift keys fold into one flag, while Ctrl and Alt keep their sides. The Gui and Mode bits
// set no flag.
uint32_t consoleModifiers(uint16_t held) {
    uint32_t flags = 0;
    if ((held & (keymod::LeftShift | keymod::RightShift)) != 0) flags |= ShiftPressed;
    if ((held & keymod::LeftCtrl) != 0) flags |= LeftCtrlPressed;
    if ((held & keymod::RightCtrl) != 0) flags |= RightCtrlPressed;
    if ((held & keymod::LeftAlt) != 0) flags |= LeftAltPressed;
    if ((held & keymod::RightAlt) != 0) flags |= RightAltPressed;
    if ((held & keymod::Num) != 0) flags |= NumLockOn;
    if ((held & keymod::Caps) != 0) flags |= CapsLockOn;
    if ((held & keymod::Scroll) != 0) flags |= ScrollLockOn;
    return flags;
}

}  // namespace

// The order matters: the key's own modifier is settled before the flags are made, and the keypad's
// choice before the character is asked for, since each step reads the result of the one before.
std::optional<KeyEvent> consoleKeyEvent(const WindowKeyEvent& event, cells::KeyCharacter character) {
    const std::optional<PcKey> key = pcKeyAt(event.scancode);
    if (!key) return std::nullopt;
    uint16_t held = event.modifiers;
    // Left Shift released with 0x0003 reported leaves 0x0002: the right one is still down, so
    // ShiftPressed stays set.
    if (const uint16_t own = ownModifier(event.scancode); own != 0)
        held = uint16_t(event.down ? held | own : held & ~own);
    uint32_t modifiers = consoleModifiers(held);

    uint16_t virtualKey = key->virtualKey;
    // Keypad 7 with Num Lock on gives Numpad0 + 7, and with Shift as well Home without the Shift
    // flag. With Num Lock off this is skipped: Home, and a held Shift stays reported. The scan
    // code is the same in all cases.
    if (key->numLockKey != 0 && (modifiers & NumLockOn) != 0) {
        // Shift turns the keypad back into cursor keys, and is not reported with them.
        if ((modifiers & ShiftPressed) != 0)
            modifiers &= ~ShiftPressed;
        else
            virtualKey = key->numLockKey;
    }

    KeyEvent console;
    console.keyDown = event.down;
    console.repeatCount = 1;
    console.virtualKey = virtualKey;
    console.scanCode = key->scanCode;
    // Asked with the virtual key and flags as the keypad step left them, for releases as well as
    // presses. EnhancedKey is added only afterwards, so `character` does not see it.
    console.character = character(virtualKey, modifiers);
    console.modifiers = modifiers | (key->enhanced ? EnhancedKey : 0);
    return console;
}

}  // namespace quellivax::platform::window
