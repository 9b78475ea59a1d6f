// Terminal input bytes turned into the key events of a PC keyboard: a state
// machine fed one byte at a time with the time it was read, so that a lone
// ESC is settled by the clock the caller passes in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace quellivax::platform::vt {

// The keys that terminals report with escape sequences. The keypad's keys
// are those of a PC keypad with Num Lock off.
enum class TerminalKey : uint8_t {
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    BackTab,
    KeypadHome,
    KeypadUp,
    KeypadPageUp,
    KeypadLeft,
    KeypadCenter,
    KeypadRight,
    KeypadEnd,
    KeypadDown,
    KeypadPageDown,
    KeypadInsert,
    KeypadDelete,
    KeypadEnter,
    KeypadDivide,
    KeypadMultiply,
    KeypadMinus,
    KeypadPlus,
};

// The PC key behind a terminal key: virtual key, set-1 scan code, whether it
// sits in the separate cursor and editing block (or is keypad Enter or /),
// and the character it types, 0 for none.
struct KeyIdentity {
    uint16_t virtualKey;
    uint16_t scanCode;
    bool enhanced;
    uint8_t character;
};
KeyIdentity keyIdentityOf(TerminalKey key);

// How long an ESC waits for the rest of a sequence before it is the Esc key,
// and a string a terminal sends (OSC, DCS, SOS, PM, APC) for its next byte.
constexpr int64_t EscapeTimeoutMs = 50;

struct KeyDecoder {
    enum class State : uint8_t {
        Ground,
        Escape,
        Csi,
        Ss3,
        LinuxFunction,
        Discard,
        String,
        StringEscape,
        Utf8,
        MouseReport
    };
    State state = State::Ground;
    bool alt = false;         // an ESC came first: the next key is held with Alt
    std::string parameters;   // the bytes between the introducer and the final byte
    int64_t startedAtMs = 0;  // when the unfinished sequence began
    uint8_t introducer = 0;   // the byte after ESC that began a string; 0 for a C1 one
    bool stringEmpty = true;  // no byte of the string yet; none is kept, whatever its length
    char32_t codePoint = 0;   // UTF-8 being assembled, in text or in a string
    int utf8Remaining = 0;
    int utf8Length = 0;
    int mouseBytesLeft = 0;  // of a mouse report's button and position
};

// Feeds one byte read at `nowMs`; appends a press and a release for every key
// it completes. Unknown sequences and strings give nothing.
void feedKeyByte(KeyDecoder& decoder, uint8_t byte, int64_t nowMs, std::vector<KeyEvent>& out);
// Settles what waited too long: a lone ESC becomes Esc, an introducer alone is
// Alt with that key, a cut-off sequence is dropped.
void settleKeyDecoder(KeyDecoder& decoder, int64_t nowMs, std::vector<KeyEvent>& out);
// True while bytes wait for the rest of a sequence.
bool keyDecoderWaiting(const KeyDecoder& decoder);

}  // namespace quellivax::platform::vt
