// The terminal key decoder on any bytes: every event is a press followed by
// its release with fields in range, nothing is lost or changed when the bytes
// arrive in two reads or with a terminal's string between them, and plain
// bytes give one key each.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "console/input/Keyboard.h"
#include "platform/PcKeyboard.h"
#include "platform/vt/KeyDecoder.h"
#include "tests/support/MemoryConsole.h"
#include "tests/support/TestEnvironment.h"

namespace {

using quellivax::fuzz::check;
using quellivax::platform::KeyEvent;
using quellivax::platform::vt::KeyDecoder;
namespace vt = quellivax::platform::vt;

struct TimedByte {
    uint8_t byte;
    int64_t atMs;
};

bool sameKey(const KeyEvent& a, const KeyEvent& b) {
    return a.repeatCount == b.repeatCount && a.virtualKey == b.virtualKey && a.scanCode == b.scanCode &&
           a.character == b.character && a.modifiers == b.modifiers;
}

bool sameEvents(const std::vector<KeyEvent>& a, const std::vector<KeyEvent>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].keyDown != b[i].keyDown || !sameKey(a[i], b[i])) return false;
    return true;
}

// Feeds the bytes; at `cut` the first read ends, and the platform settles the
// decoder right after it and again when it looks before the second read.
// At the end it settles once the last sequence has surely timed out.
std::vector<KeyEvent> decode(const std::vector<TimedByte>& bytes, size_t cut) {
    vt::KeyDecoder decoder;
    std::vector<KeyEvent> events;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == cut && i > 0) {
            vt::settleKeyDecoder(decoder, bytes[i - 1].atMs, events);
            vt::settleKeyDecoder(decoder, bytes[i].atMs, events);
        }
        vt::feedKeyByte(decoder, bytes[i].byte, bytes[i].atMs, events);
    }
    int64_t end = bytes.empty() ? 0 : bytes.back().atMs;
    vt::settleKeyDecoder(decoder, end + vt::EscapeTimeoutMs, events);
    check(!vt::keyDecoderWaiting(decoder), "after the timeout the decoder waits for nothing");
    return events;
}

bool validKeyCode(quellivax::console::input::KeyCode code) {
    if (code >= -1 && code <= 255) return true;
    return (code & 0xFF) == 0xFF && (code >> 8) >= 1 && (code >> 8) <= 255;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quellivax;
    fuzz::FuzzInput input(data, size);
    size_t cutChoice = input.byte();
    // Each byte comes with the pause before it: mostly none, sometimes long
    // enough for a waiting ESC to time out.
    std::vector<TimedByte> bytes;
    int64_t now = 1000;
    bool plain = true;
    while (input.remaining() >= 2) {
        uint8_t gap = input.byte();
        now += (gap & 0x80) != 0 ? (gap & 0x7F) : 0;
        uint8_t byte = input.byte();
        plain = plain && byte != 0x1B && byte < 0x80;
        bytes.push_back({byte, now});
    }

    std::vector<KeyEvent> whole = decode(bytes, bytes.size());
    size_t cut = bytes.empty() ? 0 : cutChoice % (bytes.size() + 1);
    check(sameEvents(whole, decode(bytes, cut)), "two reads give the events of one");

    // A string the terminal sends unasked (an OSC answer, a DCS report)
    // between two keys changes nothing: it is no key, and no key is lost.
    if (!bytes.empty()) {
        KeyDecoder decoder;
        std::vector<KeyEvent> events;
        for (size_t i = 0; i < cut; ++i) vt::feedKeyByte(decoder, bytes[i].byte, bytes[i].atMs, events);
        int64_t at = cut > 0 ? bytes[cut - 1].atMs : bytes[0].atMs;
        if (!vt::keyDecoderWaiting(decoder)) {
            const char* introducers = "]P_^X";
            std::string string = std::string("\x1b") + introducers[cutChoice % 5];
            for (size_t i = 0; i < cutChoice % 40; ++i) string += char(0x20 + (cutChoice * 7 + i * 13) % 0x5F);
            string += cutChoice % 2 == 0 ? "\a" : "\x1b\\";
            for (char c : string) vt::feedKeyByte(decoder, uint8_t(c), at, events);
            check(!vt::keyDecoderWaiting(decoder), "a whole string leaves the decoder waiting for nothing");
            for (size_t i = cut; i < bytes.size(); ++i) vt::feedKeyByte(decoder, bytes[i].byte, bytes[i].atMs, events);
            int64_t end = bytes.back().atMs;
            vt::settleKeyDecoder(decoder, end + vt::EscapeTimeoutMs, events);
            check(sameEvents(whole, events), "a string between keys gives no key and takes none");
        }
    }

    testing::MemoryConsole console;
    testing::TestEnvironment environment(console);
    check(whole.size() % 2 == 0, "events come in pairs");
    size_t presses = whole.size() / 2;
    for (size_t i = 0; i < whole.size(); i += 2) {
        const KeyEvent& press = whole[i];
        const KeyEvent& release = whole[i + 1];
        check(press.keyDown && !release.keyDown, "a press, then its release");
        check(sameKey(press, release), "the release is of the pressed key");
        check(press.repeatCount == 1, "one press per event");
        check((press.modifiers & ~uint32_t(0x011F)) == 0, "only modifier and enhanced flags");
        check(press.scanCode <= 88, "a scan code of a PC keyboard");
        check(press.virtualKey <= 0xFE, "a virtual key in range");
        console::input::KeyCode code = console::input::translateKeyEvent(press);
        check(validKeyCode(code), "the event translates to a key code");
        // The tables give the keypad's keys with Num Lock off no code with
        // Shift or Alt, as a console gives none; every other key has one.
        bool keypad = (press.modifiers & platform::EnhancedKey) == 0 && press.character == 0 &&
                      press.scanCode >= platform::scan::Home && press.scanCode <= platform::scan::Delete;
        bool shiftOrAlt = (press.modifiers & (platform::ShiftPressed | platform::LeftAltPressed)) != 0;
        if (!(keypad && shiftOrAlt))
            check(code != console::input::NoKey, "every key the terminal reports reaches the program");
    }
    if (plain) {
        // Without ESC and UTF-8 every byte a key types is one key, in order.
        size_t next = 0;
        for (const TimedByte& timed : bytes) {
            uint8_t b = timed.byte;
            check(next < presses, "no plain byte is lost");
            // DEL is Backspace; 0 is Ctrl+Space, which types a blank.
            uint8_t typed = b == 0x7F ? 8 : b == 0 ? ' ' : b;
            check(whole[2 * next].character == typed, "a plain byte is its own key");
            ++next;
        }
        check(next == presses, "plain bytes give no extra keys");
    }
    return 0;
}
