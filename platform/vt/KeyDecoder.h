// Terminal input bytes turned into the key events of a PC keyboard: a state
// machine fed one byte at a time with the time it was read, so that a lone
// ESC is settled by the clock the caller passes in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace quellivax::platform::vt {

// The keys that terminals report with escape sequences.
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
};

// The PC key behind a terminal key: virtual key, set-1 scan code, and whether
// it sits in the separate cursor and editing block.
struct KeyIdentity {
    uint16_t virtualKey;
    uint16_t scanCode;
    bool enhanced;
};
KeyIdentity keyIdentityOf(TerminalKey key);

// How long an ESC waits for the rest of a sequence before it is the Esc key.
constexpr int64_t EscapeTimeoutMs = 50;

struct KeyDecoder {
    enum class State : uint8_t { Ground, Escape, Csi, Ss3, LinuxFunction, Discard, Utf8 };
    State state = State::Ground;
    bool alt = false;         // an ESC came first: the next key is held with Alt
    std::string parameters;   // the bytes between the introducer and the final byte
    int64_t startedAtMs = 0;  // when the unfinished sequence began
    char32_t codePoint = 0;   // UTF-8 being assembled
    int utf8Remaining = 0;
    int utf8Length = 0;
};

// Feeds one byte read at `nowMs`; appends a press and a release for every key
// it completes. Unknown sequences give nothing.
void feedKeyByte(KeyDecoder& decoder, uint8_t byte, int64_t nowMs, std::vector<KeyEvent>& out);
// Settles what waited too long: a lone ESC becomes Esc, a cut-off sequence is dropped.
void settleKeyDecoder(KeyDecoder& decoder, int64_t nowMs, std::vector<KeyEvent>& out);
// True while bytes wait for the rest of a sequence.
bool keyDecoderWaiting(const KeyDecoder& decoder);

}  // namespace quellivax::platform::vt
