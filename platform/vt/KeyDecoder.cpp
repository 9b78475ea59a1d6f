// The terminal key decoder and its sequence tables (xterm and compatibles,
// tmux and screen, rxvt, the Linux console).
#include "platform/vt/KeyDecoder.h"

#include <array>
#include <optional>

#include "platform/vt/Cp437.h"
#include "platform/vt/UsKeyboard.h"

namespace quellivax::platform::vt {

namespace {

constexpr std::array<KeyIdentity, 23> keyIdentities{{
    {vk::Up, 0x48, true},     {vk::Down, 0x50, true},   {vk::Left, 0x4B, true},  {vk::Right, 0x4D, true},
    {vk::Home, 0x47, true},   {vk::End, 0x4F, true},    {vk::Prior, 0x49, true}, {vk::Next, 0x51, true},
    {vk::Insert, 0x52, true}, {vk::Delete, 0x53, true}, {vk::F1, 59, false},     {vk::F1 + 1, 60, false},
    {vk::F1 + 2, 61, false},  {vk::F1 + 3, 62, false},  {vk::F1 + 4, 63, false}, {vk::F1 + 5, 64, false},
    {vk::F1 + 6, 65, false},  {vk::F1 + 7, 66, false},  {vk::F1 + 8, 67, false}, {vk::F1 + 9, 68, false},
    {vk::F1 + 10, 87, false}, {vk::F12, 88, false},     {vk::Tab, 15, false},
}};

// Sequences ending in a letter: CSI [1;m] X and SS3 X (xterm, tmux, screen).
struct LetterKey {
    char final;
    TerminalKey key;
};
constexpr std::array<LetterKey, 11> letterKeys{{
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
    if (key == TerminalKey::BackTab) {
        event.character = 9;
        event.modifiers |= ShiftPressed;
    }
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

void finishCsi(KeyDecoder& decoder, char final, std::vector<KeyEvent>& out) {
    uint32_t alt = decoder.alt ? LeftAltPressed : 0;
    std::array<int, 2> numbers{};
    int count = 0;
    if (!parseParameters(decoder.parameters, numbers, count)) return;
    for (const SuffixModifiers& suffix : numberedSuffixes) {
        if (suffix.final != final || numbers[0] <= 0) continue;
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
    for (const LetterKey& key : letterKeys) {
        if (key.final != final) continue;
        // No parameters, or "1;m" for a modified key.
        if (decoder.parameters.empty()) {
            emitTerminalKey(key.key, alt, out);
        } else if (count == 2 && numbers[0] == 1) {
            if (std::optional<uint32_t> extra = xtermModifiers(numbers[1])) emitTerminalKey(key.key, alt | *extra, out);
        }
        return;
    }
    if (!decoder.parameters.empty()) return;
    for (const LetterKey& key : rxvtArrowKeys)
        if (key.final == final) emitTerminalKey(key.key, alt | ShiftPressed, out);
}

void finishSs3(KeyDecoder& decoder, char final, std::vector<KeyEvent>& out) {
    uint32_t modifiers = decoder.alt ? LeftAltPressed : 0;
    // Older xterms put the modifier before the final: SS3 5 A.
    std::array<int, 2> numbers{};
    int count = 0;
    if (!parseParameters(decoder.parameters, numbers, count) || count != 1) return;
    if (numbers[0] >= 0) {
        std::optional<uint32_t> extra = xtermModifiers(numbers[0]);
        if (!extra) return;
        modifiers |= *extra;
    }
    for (const LetterKey& key : letterKeys) {
        if (key.final == final) {
            emitTerminalKey(key.key, modifiers, out);
            return;
        }
    }
    if (!decoder.parameters.empty()) return;
    for (const LetterKey& key : rxvtArrowKeys)
        if (key.final == final) emitTerminalKey(key.key, modifiers | LeftCtrlPressed, out);
}

void reset(KeyDecoder& decoder) {
    decoder.state = KeyDecoder::State::Ground;
    decoder.alt = false;
    decoder.parameters.clear();
    decoder.utf8Remaining = 0;
}

void feedGround(KeyDecoder& decoder, uint8_t byte, int64_t nowMs, std::vector<KeyEvent>& out) {
    if (byte == 0x1B) {
        decoder.state = KeyDecoder::State::Escape;
        decoder.startedAtMs = nowMs;
        return;
    }
    if (byte >= 0x80) {
        int length = byte >= 0xC2 && byte <= 0xDF   ? 2
                     : byte >= 0xE0 && byte <= 0xEF ? 3
                     : byte >= 0xF0 && byte <= 0xF4 ? 4
                                                    : 0;
        if (length == 0) {
            reset(decoder);
            return;
        }
        decoder.state = KeyDecoder::State::Utf8;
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

KeyIdentity keyIdentityOf(TerminalKey key) { return keyIdentities[size_t(key)]; }

bool keyDecoderWaiting(const KeyDecoder& decoder) { return decoder.state != KeyDecoder::State::Ground; }

void settleKeyDecoder(KeyDecoder& decoder, int64_t nowMs, std::vector<KeyEvent>& out) {
    if (decoder.state == KeyDecoder::State::Ground || nowMs - decoder.startedAtMs < EscapeTimeoutMs) return;
    switch (decoder.state) {
        case KeyDecoder::State::Escape:
            emitByte(decoder, 0x1B, out);
            break;
        case KeyDecoder::State::Csi:
        case KeyDecoder::State::Ss3:
            // ESC [ or ESC O and nothing after it: Alt with that key.
            if (decoder.parameters.empty()) {
                decoder.alt = true;
                emitByte(decoder, decoder.state == KeyDecoder::State::Csi ? '[' : 'O', out);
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
        case KeyDecoder::State::Ground:
            feedGround(decoder, byte, nowMs, out);
            return;
        case KeyDecoder::State::Utf8:
            feedUtf8(decoder, byte, nowMs, out);
            return;
        case KeyDecoder::State::Escape:
            if (byte == '[') {
                decoder.state = KeyDecoder::State::Csi;
            } else if (byte == 'O') {
                decoder.state = KeyDecoder::State::Ss3;
            } else if (byte == 0x1B && !decoder.alt) {
                // ESC ESC: Alt with what follows (rxvt sends Alt+arrow so).
                decoder.alt = true;
            } else if (byte == 0x1B) {
                emitByte(decoder, 0x1B, out);
                reset(decoder);
                decoder.state = KeyDecoder::State::Escape;
                decoder.startedAtMs = nowMs;
            } else {
                decoder.alt = true;
                decoder.state = KeyDecoder::State::Ground;
                feedGround(decoder, byte, nowMs, out);
            }
            return;
        case KeyDecoder::State::Csi:
            if (byte == '[' && decoder.parameters.empty()) {
                decoder.state = KeyDecoder::State::LinuxFunction;
            } else if (byte >= 0x20 && byte <= 0x3F && byte != '$') {
                decoder.parameters += char(byte);
                if (decoder.parameters.size() > MaxParameters) decoder.state = KeyDecoder::State::Discard;
            } else if ((byte >= 0x40 && byte <= 0x7E) || byte == '$') {
                finishCsi(decoder, char(byte), out);
                reset(decoder);
            } else {
                // A control byte cuts the sequence off; it counts on its own.
                reset(decoder);
                feedGround(decoder, byte, nowMs, out);
            }
            return;
        case KeyDecoder::State::Ss3:
            if (byte >= 0x20 && byte <= 0x3F) {
                decoder.parameters += char(byte);
                if (decoder.parameters.size() > MaxParameters) decoder.state = KeyDecoder::State::Discard;
            } else if (byte >= 0x40 && byte <= 0x7E) {
                finishSs3(decoder, char(byte), out);
                reset(decoder);
            } else {
                reset(decoder);
                feedGround(decoder, byte, nowMs, out);
            }
            return;
        case KeyDecoder::State::LinuxFunction:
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
        case KeyDecoder::State::Discard:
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
