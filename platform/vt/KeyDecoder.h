// Terminal input bytes turned into the key events of a PC keyboard: a state
// machine fed one byte at a time with the time it was read, so that a lone
// ESC is settled by the clock the caller passes in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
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

// How long an ESC waits for the rest of a sequence before it is the Esc key.
constexpr int64_t EscapeTimeoutMs = 50;
// A string a terminal sends unasked (OSC, DCS, APC, PM, SOS) longer than this
// is given up: the decoder goes back to reading keys.
constexpr size_t MaxStringLength = 512;

struct KeyDecoder {
    enum class State : uint8_t { Ground, Escape, Csi, Ss3, LinuxFunction, Discard, String, StringEscape, Utf8 };
    State state = State::Ground;
    bool alt = false;         // an ESC came first: the next key is held with Alt
    std::string parameters;   // the bytes between the introducer and the final byte
    int64_t startedAtMs = 0;  // when the unfinished sequence began
    uint8_t introducer = 0;   // the byte after ESC that began a string
    size_t stringLength = 0;  // bytes of the string so far
    char32_t codePoint = 0;   // UTF-8 being assembled
    int utf8Remaining = 0;
    int utf8Length = 0;
};

// Feeds one byte read at `nowMs`; appends a press and a release for every key
// it completes. Unknown sequences and strings give nothing.
void feedKeyByte(KeyDecoder& decoder, uint8_t byte, int64_t nowMs, std::vector<KeyEvent>& out);
// Settles what waited too long: a lone ESC becomes Esc, an introducer alone is
// Alt with that key, a cut-off sequence is dropped.
void settleKeyDecoder(KeyDecoder& decoder, int64_t nowMs, std::vector<KeyEvent>& out);
// True while bytes wait for the rest of a sequence.
bool keyDecoderWaiting(const KeyDecoder& decoder);

// The input events a terminal's bytes decode to, queued for the seam's peek
// and read as a console queues its own.
class KeyEventQueue {
public:
    // Decodes bytes read at `nowMs`; every key they complete is queued.
    void feed(const uint8_t* bytes, size_t count, int64_t nowMs);
    // The same for bytes the program found waiting to be read at `nowMs`:
    // they go on with an unfinished sequence however long ago it began, since
    // they were there before the program looked. A lone ESC is one that the
    // program, looking, saw nothing follow within the timeout.
    void feedFound(const uint8_t* bytes, size_t count, int64_t nowMs);
    // Queues what waited too long by `nowMs` (a lone ESC is then the Esc key).
    void settle(int64_t nowMs);
    // When settle is next due to decide on bytes that wait for more, if any do.
    std::optional<int64_t> settlesAtMs() const;
    bool empty() const { return events_.empty(); }
    size_t size() const { return events_.size(); }
    // The oldest event; false when none is queued. `take` also removes it.
    bool peek(InputEvent& event) const;
    bool take(InputEvent& event);

private:
    void queueDecoded();

    KeyDecoder decoder_;
    std::vector<KeyEvent> decoded_;
    std::deque<InputEvent> events_;
};

}  // namespace quellivax::platform::vt
