// The terminal key decoder and its sequence tables (xterm and compatibles,
// tmux and screen, rxvt, the Linux console).
#include "platform/vt/KeyDecoder.h"

#include <array>
#include <optional>

#include "platform/PcKeyboard.h"
#include "platform/cells/Cp437.h"
#include "platform/cells/UsKeyboard.h"

namespace quellivax::platform::vt {

namespace {

namespace scan = platform::scan;
namespace vk = platform::vk;
using cells::cp437ByteForCodePoint;
using cells::usKeyForByte;
using State = KeyDecoder::State;

// Sequences ending in a letter: CSI [1;m] X and SS3 [m] X (xterm, tmux,
// screen, rxvt). Some finals are a key after one introducer only.
enum Introducer : uint8_t { AfterCsi = 1, AfterSs3 = 2, AfterEither = 3 };
struct LetterKey {
    char final;
    TerminalKey key;
    uint8_t after = AfterEither;
};
constexpr std::array<LetterKey, 29> letterKeys{{
    {'A', TerminalKey::Up},
    {'B', TerminalKey::Down},
    {'C', TerminalKey::Right},
    {'D', TerminalKey::Left},
    {'H', TerminalKey::Home},
    {'F', TerminalKey::End},
    {'P', TerminalKey::F1},
    {'Q', TerminalKey::F2},
    {'R', TerminalKey::F3},
    {'S', TerminalKey::F4},
    {'Z', TerminalKey::BackTab},
    // Keypad 5 with Num Lock off: xterm's CSI E and SS3 E, the Linux console's CSI G.
    {'E', TerminalKey::KeypadCenter},
    {'G', TerminalKey::KeypadCenter, AfterCsi},
    // The keypad in application mode (xterm, rxvt): a letter after SS3 for each key.
    {'M', TerminalKey::KeypadEnter, AfterSs3},
    {'j', TerminalKey::KeypadMultiply, AfterSs3},
    {'k', TerminalKey::KeypadPlus, AfterSs3},
    {'m', TerminalKey::KeypadMinus, AfterSs3},
    {'n', TerminalKey::KeypadDelete, AfterSs3},
    {'o', TerminalKey::KeypadDivide, AfterSs3},
    {'p', TerminalKey::KeypadInsert, AfterSs3},
    {'q', TerminalKey::KeypadEnd, AfterSs3},
    {'r', TerminalKey::KeypadDown, AfterSs3},
    {'s', TerminalKey::KeypadPageDown, AfterSs3},
    {'t', TerminalKey::KeypadLeft, AfterSs3},
    {'u', TerminalKey::KeypadCenter, AfterSs3},
    {'v', TerminalKey::KeypadRight, AfterSs3},
    {'w', TerminalKey::KeypadHome, AfterSs3},
    {'x', TerminalKey::KeypadUp, AfterSs3},
    {'y', TerminalKey::KeypadPageUp, AfterSs3},
}};

// rxvt's modified arrows: CSI a..d with Shift, SS3 a..d with Ctrl.
constexpr std::array<LetterKey, 4> rxvtArrowKeys{{
    {'a', TerminalKey::Up},
    {'b', TerminalKey::Down},
    {'c', TerminalKey::Right},
    {'d', TerminalKey::Left},
}};

// Sequences CSI n [;m] ~ (and rxvt's $ ^ @ endings). rxvt and the Linux console
// send 25..34 for Shift with F3..F10.
struct NumberedKey {
    int number;
    TerminalKey key;
    uint32_t modifiers;
};
constexpr std::array<NumberedKey, 28> numberedKeys{{
    {1, TerminalKey::Home, 0},
    {2, TerminalKey::Insert, 0},
    {3, TerminalKey::Delete, 0},
    {4, TerminalKey::End, 0},
    {5, TerminalKey::PageUp, 0},
    {6, TerminalKey::PageDown, 0},
    {7, TerminalKey::Home, 0},
    {8, TerminalKey::End, 0},
    {11, TerminalKey::F1, 0},
    {12, TerminalKey::F2, 0},
    {13, TerminalKey::F3, 0},
    {14, TerminalKey::F4, 0},
    {15, TerminalKey::F5, 0},
    {17, TerminalKey::F6, 0},
    {18, TerminalKey::F7, 0},
    {19, TerminalKey::F8, 0},
    {20, TerminalKey::F9, 0},
    {21, TerminalKey::F10, 0},
    {23, TerminalKey::F11, 0},
    {24, TerminalKey::F12, 0},
    {25, TerminalKey::F3, ShiftPressed},
    {26, TerminalKey::F4, ShiftPressed},
    {28, TerminalKey::F5, ShiftPressed},
    {29, TerminalKey::F6, ShiftPressed},
    {31, TerminalKey::F7, ShiftPressed},
    {32, TerminalKey::F8, ShiftPressed},
    {33, TerminalKey::F9, ShiftPressed},
    {34, TerminalKey::F10, ShiftPressed},
}};

// rxvt's endings of the numbered sequences.
struct SuffixModifiers {
    char final;
    uint32_t modifiers;
};
constexpr std::array<SuffixModifiers, 4> numberedSuffixes{{
    {'~', 0},
    {'$', ShiftPressed},
    {'^', LeftCtrlPressed},
    {'@', LeftCtrlPressed | ShiftPressed},
}};

// The Linux console's F1..F5: ESC [ [ A..E.
constexpr std::array<TerminalKey, 5> linuxFunctionKeys{TerminalKey::F1, TerminalKey::F2, TerminalKey::F3,
                                                       TerminalKey::F4, TerminalKey::F5};

// Longer parameter strings are no key of ours.
constexpr size_t MaxParameters = 16;

void emit(KeyEvent press, std::vector<KeyEvent>& out) {
    press.keyDown = true;
    press.repeatCount = 1;
    out.push_back(press);
    press.keyDown = false;
    out.push_back(press);
}

void emitByte(KeyDecoder& decoder, uint8_t byte, std::vector<KeyEvent>& out) {
    std::optional<KeyEvent> key = usKeyForByte(byte);
    if (!key) return;
    if (decoder.alt) key->modifiers |= LeftAltPressed;
    emit(*key, out);
}

void emitTerminalKey(TerminalKey key, uint32_t modifiers, std::vector<KeyEvent>& out) {
    KeyIdentity identity = keyIdentityOf(key);
    KeyEvent event;
    event.virtualKey = identity.virtualKey;
    event.scanCode = identity.scanCode;
    event.modifiers = modifiers | (identity.enhanced ? EnhancedKey : 0);
    event.character = identity.character;
    // With Ctrl, keypad Enter types a line feed, as Enter does.
    if (event.character == '\r' && (modifiers & LeftCtrlPressed) != 0) event.character = '\n';
    if (key == TerminalKey::BackTab) event.modifiers |= ShiftPressed;
    emit(event, out);
}

// The xterm modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
std::optional<uint32_t> xtermModifiers(int parameter) {
    if (parameter < 1 || parameter > 16) return std::nullopt;
    int bits = parameter - 1;
    uint32_t modifiers = 0;
    if (bits & 1) modifiers |= ShiftPressed;
    if (bits & (2 | 8)) modifiers |= LeftAltPressed;
    if (bits & 4) modifiers |= LeftCtrlPressed;
    return modifiers;
}

// Splits "n;m" into numbers; false for anything else.
bool parseParameters(const std::string& text, std::array<int, 2>& numbers, int& count) {
    numbers = {-1, -1};
    count = 0;
    int value = -1;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value * 10) + (c - '0');
            if (value > 9999) return false;
        } else if (c == ';') {
            if (count == 1) return false;
            numbers[0] = value;
            count = 1;
            value = -1;
        } else {
            return false;
        }
    }
    numbers[count] = value;
    ++count;
    return true;
}

// The end of a CSI or SS3 sequence: a numbered key (CSI only), then a key
// by its final, with the modifiers the parameters give.
void finishSequence(KeyDecoder& decoder, char final, std::vector<KeyEvent>& out) {
    const bool csi = decoder.state == State::Csi;
    const uint32_t alt = decoder.alt ? LeftAltPressed : 0;
    std::array<int, 2> numbers{};
    int count = 0;
    if (!parseParameters(decoder.parameters, numbers, count)) return;
    for (const SuffixModifiers& suffix : numberedSuffixes) {
        if (!csi || suffix.final != final || numbers[0] <= 0) continue;
        for (const NumberedKey& key : numberedKeys) {
            if (key.number != numbers[0]) continue;
            uint32_t modifiers = key.modifiers | suffix.modifiers | alt;
            if (count == 2) {
                std::optional<uint32_t> extra = xtermModifiers(numbers[1]);
                if (!extra) return;
                modifiers |= *extra;
            }
            emitTerminalKey(key.key, modifiers, out);
            return;
        }
        return;
    }
    // No parameters, or the modifier: CSI 1;m X, and SS3 m X in older xterms.
    const bool bare = decoder.parameters.empty();
    std::optional<uint32_t> modifiers = 0;
    if (!bare) {
        if (csi && count == 2 && numbers[0] == 1)
            modifiers = xtermModifiers(numbers[1]);
        else if (!csi && count == 1)
            modifiers = xtermModifiers(numbers[0]);
        else
            modifiers.reset();
    }
    if (!modifiers) return;
    const uint8_t after = csi ? AfterCsi : AfterSs3;
    for (const LetterKey& key : letterKeys) {
        if (key.final != final || (key.after & after) == 0) continue;
        emitTerminalKey(key.key, alt | *modifiers, out);
        return;
    }
    if (!bare) return;
    for (const LetterKey& key : rxvtArrowKeys)
        if (key.final == final) emitTerminalKey(key.key, alt | (csi ? ShiftPressed : LeftCtrlPressed), out);
}

void reset(KeyDecoder& decoder) {
    decoder.state = State::Ground;
    decoder.alt = false;
    decoder.parameters.clear();
    decoder.utf8Remaining = 0;
    decoder.stringEmpty = true;
}

// ESC and one of these begins a string that a terminal sends unasked, an
// answer or a report: OSC, DCS, SOS, PM and APC. It runs to ST (ESC \) or BEL.
bool beginsString(uint8_t byte) { return byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_'; }

// The same five as C1 controls, a byte or a character of their own (DCS,
// SOS, OSC, PM, APC), and ST, which ends them.
bool isC1StringIntroducer(char32_t c) { return c == 0x90 || c == 0x98 || c == 0x9D || c == 0x9E || c == 0x9F; }
constexpr char32_t StringTerminator = 0x9C;

void beginString(KeyDecoder& decoder, uint8_t introducer, int64_t nowMs) {
    reset(decoder);
    decoder.state = State::String;
    decoder.introducer = introducer;
    decoder.startedAtMs = nowMs;
}

// The length of the UTF-8 sequence a lead byte begins; 0 for no lead byte.
int utf8LengthOf(uint8_t byte) {
    return byte >= 0xC2 && byte <= 0xDF ? 2 : byte >= 0xE0 && byte <= 0xEF ? 3 : byte >= 0xF0 && byte <= 0xF4 ? 4 : 0;
}

void feedGround(KeyDecoder& decoder, uint8_t byte, int64_t nowMs, std::vector<KeyEvent>& out) {
    if (byte == 0x1B) {
        decoder.state = State::Escape;
        decoder.startedAtMs = nowMs;
        return;
    }
    if (isC1StringIntroducer(byte)) {
        beginString(decoder, 0, nowMs);
        return;
    }
    if (byte >= 0x80) {
        int length = utf8LengthOf(byte);
        if (length == 0) {
            reset(decoder);
            return;
        }
        decoder.state = State::Utf8;
        decoder.startedAtMs = nowMs;
        decoder.utf8Length = length;
        decoder.utf8Remaining = length - 1;
        decoder.codePoint = char32_t(byte & (0x7F >> length));
        return;
    }
    // DEL is what the Backspace key sends on most terminals.
    emitByte(decoder, byte == 0x7F ? uint8_t(8) : byte, out);
    reset(decoder);
}

void feedEscape(KeyDecoder& decoder, uint8_t byte, int64_t nowMs, std::vector<KeyEvent>& out) {
    if (byte == '[') {
        decoder.state = State::Csi;
    } else if (byte == 'O') {
        decoder.state = State::Ss3;
    } else if (beginsString(byte)) {
        beginString(decoder, byte, nowMs);
    } else if (byte == 0x1B && !decoder.alt) {
        // ESC ESC: Alt with what follows (rxvt sends Alt+arrow so).
        decoder.alt = true;
    } else if (byte == 0x1B) {
        emitByte(decoder, 0x1B, out);
        reset(decoder);
        decoder.state = State::Escape;
        decoder.startedAtMs = nowMs;
    } else {
        decoder.alt = true;
        decoder.state = State::Ground;
        feedGround(decoder, byte, nowMs, out);
    }
}

// The bytes between an introducer and the final byte of CSI or SS3.
void collectParameter(KeyDecoder& decoder, uint8_t byte) {
    decoder.parameters += char(byte);
    if (decoder.parameters.size() > MaxParameters) decoder.state = State::Discard;
}

// A string's bytes are dropped as they come, so that one of any length
// costs nothing to hold. Its text may be UTF-8, whose characters can hold
// the byte 0x9C: that ends the string only as a byte of its own, or as the
// character U+009C.
void feedString(KeyDecoder& decoder, uint8_t byte, int64_t nowMs, std::vector<KeyEvent>& out) {
    if (decoder.state == State::StringEscape) {
        // ST ends the string; ESC and anything else ends it and begins anew.
        reset(decoder);
        if (byte == '\\') return;
        decoder.state = State::Escape;
        decoder.startedAtMs = nowMs;
        feedEscape(decoder, byte, nowMs, out);
        return;
    }
    // A string waits for its end only while its bytes keep coming.
    decoder.startedAtMs = nowMs;
    decoder.stringEmpty = false;
    if (decoder.utf8Remaining > 0 && (byte & 0xC0) == 0x80) {
        decoder.codePoint = (decoder.codePoint << 6) | char32_t(byte & 0x3F);
        if (--decoder.utf8Remaining == 0 && decoder.utf8Length == 2 && decoder.codePoint == StringTerminator)
            reset(decoder);
        return;
    }
    decoder.utf8Remaining = 0;
    if (byte == 0x07 || byte == 0x18 || byte == 0x1A || byte == StringTerminator) {
        // BEL and ST end it; CAN and SUB cancel it, as they do in terminals.
        reset(decoder);
    } else if (byte == 0x1B) {
        decoder.state = State::StringEscape;
    } else if (byte < 0x20) {
        // No answer holds another control byte: it was typed (after a stray
        // introducer in noise, say), cuts the string off and counts on its own.
        reset(decoder);
        feedGround(decoder, byte, nowMs, out);
    } else if (int length = utf8LengthOf(byte); length > 0) {
        decoder.utf8Length = length;
        decoder.utf8Remaining = length - 1;
        decoder.codePoint = char32_t(byte & (0x7F >> length));
    }
}

void feedUtf8(KeyDecoder& decoder, uint8_t byte, int64_t nowMs, std::vector<KeyEvent>& out) {
    if ((byte & 0xC0) != 0x80) {
        // A broken character gives nothing; the byte starts afresh.
        bool alt = decoder.alt;
        reset(decoder);
        decoder.alt = alt && byte != 0x1B;
        feedGround(decoder, byte, nowMs, out);
        return;
    }
    decoder.codePoint = (decoder.codePoint << 6) | char32_t(byte & 0x3F);
    if (--decoder.utf8Remaining > 0) return;
    constexpr std::array<char32_t, 5> smallest{0, 0, 0x80, 0x800, 0x10000};
    char32_t c = decoder.codePoint;
    bool valid = c >= smallest[size_t(decoder.utf8Length)] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
    if (valid && isC1StringIntroducer(c)) {
        beginString(decoder, 0, nowMs);
        return;
    }
    if (valid) {
        if (std::optional<uint8_t> cp = cp437ByteForCodePoint(c)) {
            if (*cp < 0x80) {
                emitByte(decoder, *cp, out);
            } else {
                KeyEvent key;
                key.character = *cp;
                if (decoder.alt) key.modifiers |= LeftAltPressed;
                emit(key, out);
            }
        }
    }
    reset(decoder);
}

}  // namespace

KeyIdentity keyIdentityOf(TerminalKey key) {
    // Keyed by name, so that the enum's order means nothing; the compiler
    // names any key left out.
    switch (key) {
        case TerminalKey::Up:
            return {vk::Up, scan::Up, true, 0};
        case TerminalKey::Down:
            return {vk::Down, scan::Down, true, 0};
        case TerminalKey::Left:
            return {vk::Left, scan::Left, true, 0};
        case TerminalKey::Right:
            return {vk::Right, scan::Right, true, 0};
        case TerminalKey::Home:
            return {vk::Home, scan::Home, true, 0};
        case TerminalKey::End:
            return {vk::End, scan::End, true, 0};
        case TerminalKey::PageUp:
            return {vk::Prior, scan::PageUp, true, 0};
        case TerminalKey::PageDown:
            return {vk::Next, scan::PageDown, true, 0};
        case TerminalKey::Insert:
            return {vk::Insert, scan::Insert, true, 0};
        case TerminalKey::Delete:
            return {vk::Delete, scan::Delete, true, 0};
        case TerminalKey::F1:
        case TerminalKey::F2:
        case TerminalKey::F3:
        case TerminalKey::F4:
        case TerminalKey::F5:
        case TerminalKey::F6:
        case TerminalKey::F7:
        case TerminalKey::F8:
        case TerminalKey::F9:
        case TerminalKey::F10:
        case TerminalKey::F11:
        case TerminalKey::F12: {
            int n = int(key) - int(TerminalKey::F1) + 1;
            return {uint16_t(vk::F1 + n - 1), scan::functionKey(n), false, 0};
        }
        case TerminalKey::BackTab:
            return {vk::Tab, scan::Tab, false, '\t'};
        case TerminalKey::KeypadHome:
            return {vk::Home, scan::Home, false, 0};
        case TerminalKey::KeypadUp:
            return {vk::Up, scan::Up, false, 0};
        case TerminalKey::KeypadPageUp:
            return {vk::Prior, scan::PageUp, false, 0};
        case TerminalKey::KeypadLeft:
            return {vk::Left, scan::Left, false, 0};
        case TerminalKey::KeypadCenter:
            return {vk::Clear, scan::KeypadCenter, false, 0};
        case TerminalKey::KeypadRight:
            return {vk::Right, scan::Right, false, 0};
        case TerminalKey::KeypadEnd:
            return {vk::End, scan::End, false, 0};
        case TerminalKey::KeypadDown:
            return {vk::Down, scan::Down, false, 0};
        case TerminalKey::KeypadPageDown:
            return {vk::Next, scan::PageDown, false, 0};
        case TerminalKey::KeypadInsert:
            return {vk::Insert, scan::Insert, false, 0};
        case TerminalKey::KeypadDelete:
            return {vk::Delete, scan::Delete, false, 0};
        case TerminalKey::KeypadEnter:
            return {vk::Return, scan::Enter, true, '\r'};
        case TerminalKey::KeypadDivide:
            return {vk::Divide, scan::Slash, true, '/'};
        case TerminalKey::KeypadMultiply:
            return {vk::Multiply, scan::KeypadMultiply, false, '*'};
        case TerminalKey::KeypadMinus:
            return {vk::Subtract, scan::KeypadMinus, false, '-'};
        case TerminalKey::KeypadPlus:
            return {vk::Add, scan::KeypadPlus, false, '+'};
    }
    return {};
}

bool keyDecoderWaiting(const KeyDecoder& decoder) { return decoder.state != State::Ground; }

void settleKeyDecoder(KeyDecoder& decoder, int64_t nowMs, std::vector<KeyEvent>& out) {
    if (decoder.state == State::Ground || nowMs - decoder.startedAtMs < EscapeTimeoutMs) return;
    switch (decoder.state) {
        case State::Escape:
            emitByte(decoder, 0x1B, out);
            break;
        case State::Csi:
        case State::Ss3:
            // ESC [ or ESC O and nothing after it: Alt with that key.
            if (decoder.parameters.empty()) {
                decoder.alt = true;
                emitByte(decoder, decoder.state == State::Csi ? '[' : 'O', out);
            }
            break;
        case State::String:
            // The same for ESC ] and the other introducers of a string; a C1
            // one alone is no key.
            if (decoder.stringEmpty && decoder.introducer != 0) {
                decoder.alt = true;
                emitByte(decoder, decoder.introducer, out);
            }
            break;
        default:
            break;
    }
    reset(decoder);
}

void feedKeyByte(KeyDecoder& decoder, uint8_t byte, int64_t nowMs, std::vector<KeyEvent>& out) {
    settleKeyDecoder(decoder, nowMs, out);
    switch (decoder.state) {
        case State::Ground:
            feedGround(decoder, byte, nowMs, out);
            return;
        case State::Utf8:
            feedUtf8(decoder, byte, nowMs, out);
            return;
        case State::Escape:
            feedEscape(decoder, byte, nowMs, out);
            return;
        case State::String:
        case State::StringEscape:
            feedString(decoder, byte, nowMs, out);
            return;
        case State::Csi:
        case State::Ss3:
            if (decoder.state == State::Csi && byte == '[' && decoder.parameters.empty()) {
                decoder.state = State::LinuxFunction;
            } else if (byte >= 0x20 && byte <= 0x3F && !(decoder.state == State::Csi && byte == '$')) {
                collectParameter(decoder, byte);
            } else if (decoder.state == State::Csi && byte == 'M' && decoder.parameters.empty()) {
                // A mouse report (a terminal left in mouse mode by another
                // program): its button and position follow as three bytes.
                decoder.state = State::MouseReport;
                decoder.mouseBytesLeft = 3;
            } else if ((byte >= 0x40 && byte <= 0x7E) || (decoder.state == State::Csi && byte == '$')) {
                finishSequence(decoder, char(byte), out);
                reset(decoder);
            } else {
                // A control byte cuts the sequence off; it counts on its own.
                reset(decoder);
                feedGround(decoder, byte, nowMs, out);
            }
            return;
        case State::LinuxFunction:
            if (byte >= 'A' && byte <= 'E') {
                emitTerminalKey(linuxFunctionKeys[size_t(byte - 'A')], decoder.alt ? LeftAltPressed : 0, out);
                reset(decoder);
            } else if (byte < 0x20 || byte > 0x7E) {
                reset(decoder);
                feedGround(decoder, byte, nowMs, out);
            } else {
                reset(decoder);
            }
            return;
        case State::MouseReport:
            if (--decoder.mouseBytesLeft == 0) reset(decoder);
            return;
        case State::Discard:
            if (byte >= 0x40 && byte <= 0x7E) {
                reset(decoder);
            } else if (byte < 0x20 || byte > 0x7E) {
                reset(decoder);
                feedGround(decoder, byte, nowMs, out);
            }
            return;
    }
}

}  // namespace quellivax::platform::vt
