// The US layout's characters by key and modifiers, after the layout's own
// columns: plain, Shift, Ctrl, and Ctrl with Shift.
#include "platform/cells/UsCharacter.h"

#include <optional>

#include "platform/PcKeyboard.h"
#include "platform/Platform.h"
#include "platform/cells/UsKeyboard.h"

namespace quellivax::platform::cells {

namespace {

// The layout's Ctrl column, and its Ctrl with Shift column, for the keys
// other than letters; every other key types nothing with Ctrl.
uint8_t controlCharacter(uint16_t virtualKey, bool shift) {
    if (shift) {
        if (virtualKey == vk::digit(6)) return 0x1E;  // Ctrl+^
        if (virtualKey == vk::OemMinus) return 0x1F;  // Ctrl+_
        return 0;
    }
    switch (virtualKey) {
        case vk::Oem4:  // [
        case vk::Escape:
            return 0x1B;
        case vk::Oem5:  // backslash
            return 0x1C;
        case vk::Oem6:  // ]
            return 0x1D;
        case vk::Back:
            return 0x7F;
        case vk::Return:
            return '\n';
        case vk::Space:
            return ' ';
        default:
            return 0;
    }
}

// What the key types with Shift: the keys whose character Shift leaves as it
// is, and the other half of each printable key.
uint8_t shiftedCharacter(uint16_t virtualKey) {
    switch (virtualKey) {
        case vk::Back:
        case vk::Tab:
        case vk::Return:
        case vk::Escape:
        case vk::Space:
        case vk::Multiply:
        case vk::Add:
        case vk::Subtract:
        case vk::Decimal:
        case vk::Divide:
            return uint8_t(usBaseChar(virtualKey));
        default:
            break;
    }
    for (int byte = '!'; byte <= '~'; ++byte) {
        std::optional<KeyEvent> key = usKeyForByte(uint8_t(byte));
        if (key && key->virtualKey == virtualKey && key->modifiers == ShiftPressed) return uint8_t(byte);
    }
    return 0;
}

}  // namespace

uint8_t usCharacter(uint16_t virtualKey, uint32_t modifiers) {
    const bool shift = (modifiers & ShiftPressed) != 0;
    const bool ctrl = (modifiers & (LeftCtrlPressed | RightCtrlPressed)) != 0;
    const bool alt = (modifiers & (LeftAltPressed | RightAltPressed)) != 0;
    // The layout has no AltGr.
    if (ctrl && alt) return 0;
    if (virtualKey >= vk::Numpad0 && virtualKey <= vk::Numpad9)
        return shift || ctrl || alt ? 0 : uint8_t('0' + (virtualKey - vk::Numpad0));
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        if (ctrl) return uint8_t(virtualKey - 'A' + 1);
        const bool capital = shift != ((modifiers & CapsLockOn) != 0);
        return uint8_t(capital ? virtualKey : virtualKey - 'A' + 'a');
    }
    if (ctrl) return controlCharacter(virtualKey, shift);
    if (shift) return shiftedCharacter(virtualKey);
    return uint8_t(usBaseChar(virtualKey));
}

}  // namespace quellivax::platform::cells
