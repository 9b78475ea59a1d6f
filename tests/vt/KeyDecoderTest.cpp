// The terminal key decoder: every key sequence that the terminfo entries of
// the usual terminals name, control bytes, Alt, the lone ESC, UTF-8, and
// sequences that must give nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "console/input/Keyboard.h"
#include "platform/PcKeyboard.h"
#include "platform/vt/KeyDecoder.h"
#include "platform/vt/KeyInput.h"
#include "tests/support/TestEnvironment.h"

namespace quellivax::platform::vt {
namespace {

using console::input::extendedKey;
using console::input::KeyCode;
namespace keys = console::input::keys;
using console::input::translateKeyEvent;
namespace scan = platform::scan;

// The codes a key gives plain and with each modifier (Alt before Ctrl before Shift).
struct KeyCodes {
    int plain, shift, ctrl, alt;
};

const std::map<std::string, KeyCodes>& keyCodesByName() {
    static const std::map<std::string, KeyCodes> codes = [] {
        std::map<std::string, KeyCodes> table{
            {"Up", {0x48, 0x48, 0x8D, 0x98}},      {"Down", {0x50, 0x50, 0x91, 0xA0}},
            {"Left", {0x4B, 0x4B, 0x73, 0x9B}},    {"Right", {0x4D, 0x4D, 0x74, 0x9D}},
            {"Home", {0x47, 0x47, 0x77, 0x97}},    {"End", {0x4F, 0x4F, 0x75, 0x9F}},
            {"PageUp", {0x49, 0x49, 0x84, 0x99}},  {"PageDown", {0x51, 0x51, 0x76, 0xA1}},
            {"Insert", {0x52, 0x52, 0x92, 0xA2}},  {"Delete", {0x53, 0x53, 0x93, 0xA3}},
            {"F11", {0x85, 0x87, 0x89, 0x8B}},     {"F12", {0x86, 0x88, 0x8A, 0x8C}},
            {"BackTab", {0x0F, 0x0F, 0x0F, 0x0F}}, {"Keypad5", {0x4C, 0, 0x8F, 0x4C}},
        };
        for (int i = 0; i < 10; ++i)
            table[std::string("F") + std::to_string(i + 1)] = {0x3B + i, 0x54 + i, 0x5E + i, 0x68 + i};
        return table;
    }();
    return codes;
}

enum Mod { Shift = 1, Alt = 2, Ctrl = 4 };

int expectedCode(const std::string& key, int mods) {
    const KeyCodes& codes = keyCodesByName().at(key);
    int code = (mods & Alt) ? codes.alt : (mods & Ctrl) ? codes.ctrl : (mods & Shift) ? codes.shift : codes.plain;
    return extendedKey(code);
}

// A terminfo string value with its escapes resolved.
std::string unescape(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c == '^' && i + 1 < value.size()) {
            // ^? is DEL; ^X the control byte of X.
            char next = value[++i];
            out += next == '?' ? '\x7f' : char(next & 0x1F);
        } else if (c == '\\' && i + 1 < value.size()) {
            char e = value[++i];
            switch (e) {
                case 'E':
                case 'e':
                    out += '\x1b';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 's':
                    out += ' ';
                    break;
                default:
                    if (e >= '0' && e <= '7') {
                        int v = 0;
                        for (int k = 0; k < 3 && i < value.size() && value[i] >= '0' && value[i] <= '7'; ++k, ++i)
                            v = v * 8 + (value[i] - '0');
                        --i;
                        out += char(v == 0 ? 0x80 : v);
                    } else {
                        out += e;
                    }
            }
        } else {
            out += c;
        }
    }
    return out;
}

// The string capabilities of a terminfo entry, from `infocmp -1 -x`.
std::optional<std::map<std::string, std::string>> readTerminfo(const std::string& name) {
    std::string command = "infocmp -1 -x " + name + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::map<std::string, std::string> caps;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        if (text.empty() || text[0] != '\t') continue;
        size_t eq = text.find('=');
        size_t end = text.rfind(',');
        if (eq == std::string::npos || end == std::string::npos || end < eq) continue;
        caps[text.substr(1, eq - 1)] = unescape(text.substr(eq + 1, end - eq - 1));
    }
    if (pclose(pipe) != 0 || caps.empty()) return std::nullopt;
    return caps;
}

struct NamedKey {
    std::string key;
    int mods;
};

// What a key capability says: a key by name with its modifiers, a character
// byte, or a key of no row of the tables (mouse reports, keypad comma).
struct CapabilityKey {
    enum Kind { Named, Character, NoRow, Unknown } kind = Unknown;
    NamedKey named;
    KeyCode character = 0;
};

CapabilityKey keyOfCapability(const std::string& cap, bool rxvtFunctionKeys) {
    static const std::map<std::string, NamedKey> plain{
        {"kcuu1", {"Up", 0}},
        {"kcud1", {"Down", 0}},
        {"kcub1", {"Left", 0}},
        {"kcuf1", {"Right", 0}},
        {"khome", {"Home", 0}},
        {"kend", {"End", 0}},
        {"kpp", {"PageUp", 0}},
        {"knp", {"PageDown", 0}},
        {"kich1", {"Insert", 0}},
        {"kdch1", {"Delete", 0}},
        {"kcbt", {"BackTab", 0}},
        {"kcbt2", {"BackTab", 0}},
        // rxvt's Find and Select are its Home and End keys.
        {"kfnd", {"Home", 0}},
        {"kslt", {"End", 0}},
        {"kFND", {"Home", Shift}},
        {"kFND5", {"Home", Ctrl}},
        {"kFND6", {"Home", Ctrl | Shift}},
        {"kel", {"End", Ctrl}},
        {"kind", {"Down", Shift}},
        {"kri", {"Up", Shift}},
        // The keypad with Num Lock off, as it sends in application mode.
        {"ka1", {"Home", 0}},
        {"ka2", {"Up", 0}},
        {"ka3", {"PageUp", 0}},
        {"kb1", {"Left", 0}},
        {"kb2", {"Keypad5", 0}},
        {"kb3", {"Right", 0}},
        {"kc1", {"End", 0}},
        {"kc2", {"Down", 0}},
        {"kc3", {"PageDown", 0}},
        {"kbeg", {"Keypad5", 0}},
        {"kp5", {"Keypad5", 0}},
        {"kpZRO", {"Insert", 0}},
        {"kpDOT", {"Delete", 0}},
    };
    static const std::map<std::string, KeyCode> characters{
        {"kbs", 8}, {"kent", 13}, {"kspd", 26}, {"kpADD", '+'}, {"kpSUB", '-'}, {"kpMUL", '*'}, {"kpDIV", '/'},
    };
    static const std::map<std::string, std::string> modified{
        {"kUP", "Up"},   {"kDN", "Down"},    {"kLFT", "Left"},     {"kRIT", "Right"}, {"kHOM", "Home"},
        {"kEND", "End"}, {"kPRV", "PageUp"}, {"kNXT", "PageDown"}, {"kIC", "Insert"}, {"kDC", "Delete"},
    };
    CapabilityKey result;
    if (cap == "kmous" || cap == "kpCMA") {
        result.kind = CapabilityKey::NoRow;
        return result;
    }
    if (auto it = plain.find(cap); it != plain.end()) {
        result.kind = CapabilityKey::Named;
        result.named = it->second;
        return result;
    }
    if (auto it = characters.find(cap); it != characters.end()) {
        result.kind = CapabilityKey::Character;
        result.character = it->second;
        return result;
    }
    auto named = [&result](std::string key, int mods) {
        result.kind = CapabilityKey::Named;
        result.named = {std::move(key), mods};
        return result;
    };
    if (cap.size() > 2 && cap.compare(0, 2, "kf") == 0 && cap.find_first_not_of("0123456789", 2) == std::string::npos) {
        int n = std::stoi(cap.substr(2));
        if (n >= 1 && n <= 12) return named("F" + std::to_string(n), 0);
        // rxvt and the Linux console number Shift+F3.. from F13; xterm counts
        // twelve keys per modifier combination.
        if (rxvtFunctionKeys) {
            if (n >= 13 && n <= 20) return named("F" + std::to_string(n - 10), Shift);
            return result;
        }
        if (n < 13 || n > 63) return result;
        constexpr int groups[] = {0, Shift, Ctrl, Ctrl | Shift, Alt, Alt | Shift};
        return named("F" + std::to_string((n - 1) % 12 + 1), groups[(n - 1) / 12]);
    }
    size_t digits = cap.find_first_of("0123456789");
    std::string base = cap.substr(0, digits);
    auto it = modified.find(base);
    if (it == modified.end()) return result;
    if (digits == std::string::npos) return named(it->second, Shift);
    int n = std::stoi(cap.substr(digits));
    if (n < 2 || n > 8) return result;
    return named(it->second, n - 1);
}

struct Decoded {
    std::vector<KeyEvent> events;
};

Decoded decode(const std::string& bytes, int64_t settleAtMs = 0) {
    KeyDecoder decoder;
    Decoded result;
    for (char c : bytes) feedKeyByte(decoder, uint8_t(c), 0, result.events);
    settleKeyDecoder(decoder, settleAtMs, result.events);
    return result;
}

// The codes of the presses, each checked to be followed by its release.
std::vector<KeyCode> codesOf(const Decoded& decoded) {
    std::vector<KeyCode> codes;
    for (size_t i = 0; i < decoded.events.size(); ++i) {
        const KeyEvent& event = decoded.events[i];
        if (!event.keyDown) continue;
        EXPECT_EQ(event.repeatCount, 1);
        bool released = i + 1 < decoded.events.size() && !decoded.events[i + 1].keyDown &&
                        decoded.events[i + 1].virtualKey == event.virtualKey;
        EXPECT_TRUE(released) << "press without its release";
        codes.push_back(translateKeyEvent(event));
    }
    return codes;
}

std::string printable(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == 0x1b)
            out += "\\E";
        else if (c < 0x20 || c >= 0x7f) {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02x", c);
            out += b;
        } else
            out += char(c);
    }
    return out;
}

// With Num Lock off the tables give the keypad's keys no code with Shift or
// Alt (keypad 5 with Alt aside), as a console gives none; every other key the
// decoder reports has a code.
bool keypadKeyWithShiftOrAlt(const KeyEvent& event) {
    bool keypad = (event.modifiers & EnhancedKey) == 0 && event.character == 0 && event.scanCode >= scan::Home &&
                  event.scanCode <= scan::Delete;
    return keypad && (event.modifiers & (ShiftPressed | LeftAltPressed | RightAltPressed)) != 0;
}

// translateKeyEvent asks the platform for the keyboard layout.
class KeyDecoderTest : public ::testing::Test {
protected:
    testing::MemoryConsole console_;
    testing::TestEnvironment environment_{console_};
};

TEST_F(KeyDecoderTest, EveryKeyOfTheTerminfoEntriesGivesItsCode) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "a program under Node cannot run infocmp; the native build reads the entries";
#endif
    struct Terminal {
        const char* name;
        bool rxvtFunctionKeys;
    };
    const Terminal terminals[] = {
        {"xterm-256color", false}, {"screen-256color", false},
        {"tmux-256color", false},  {"rxvt-unicode-256color", true},
        {"linux", true},
    };
    for (const Terminal& terminal : terminals) {
        auto caps = readTerminfo(terminal.name);
        if (!caps) {
            ADD_FAILURE() << "no terminfo entry for " << terminal.name << " (infocmp and ncurses-term needed)";
            continue;
        }
        int checked = 0;
        for (const auto& [cap, bytes] : *caps) {
            if (cap.empty() || cap[0] != 'k') continue;  // not a key
            SCOPED_TRACE(std::string(terminal.name) + " " + cap + "=" + printable(bytes));
            CapabilityKey key = keyOfCapability(cap, terminal.rxvtFunctionKeys);
            if (key.kind == CapabilityKey::Unknown) {
                ADD_FAILURE() << "a key capability this test does not know: say what it is";
                continue;
            }
            if (key.kind == CapabilityKey::NoRow) continue;
            std::vector<KeyCode> codes = codesOf(decode(bytes));
            ASSERT_EQ(codes.size(), 1u);
            EXPECT_EQ(codes[0], key.kind == CapabilityKey::Character ? key.character
                                                                     : expectedCode(key.named.key, key.named.mods));
            ++checked;
        }
        // Each entry names at least the cursor keys, the editing block and F1..F12.
        EXPECT_GE(checked, 22) << terminal.name;
    }
}

TEST_F(KeyDecoderTest, SequencesOfOtherTerminalFamilies) {
    // Forms that none of the entries above lists but terminals send.
    const struct {
        const char* bytes;
        const char* key;
        int mods;
    } cases[] = {
        {"\x1b[A", "Up", 0},
        {"\x1bOA", "Up", 0},
        {"\x1b[1;5A", "Up", Ctrl},
        {"\x1bO5D", "Left", Ctrl},
        {"\x1b[H", "Home", 0},
        {"\x1b[F", "End", 0},
        {"\x1b[1~", "Home", 0},
        {"\x1b[4~", "End", 0},
        {"\x1b[7~", "Home", 0},
        {"\x1b[3;5~", "Delete", Ctrl},
        {"\x1b[5;3~", "PageUp", Alt},
        {"\x1b[2$", "Insert", Shift},
        {"\x1b[11^", "F1", Ctrl},
        {"\x1b[23@", "F11", Ctrl | Shift},
        {"\x1b[1;2P", "F1", Shift},
        {"\x1bO2Q", "F2", Shift},
        {"\x1b[[E", "F5", 0},
        {"\x1b[a", "Up", Shift},
        {"\x1bOc", "Right", Ctrl},
        {"\x1b\x1b[A", "Up", Alt},
        {"\x1b\x1bOP", "F1", Alt},
        {"\x1b[15;6~", "F5", Ctrl | Shift},
        {"\x1b[24;7~", "F12", Ctrl | Alt},
        {"\x1b[Z", "BackTab", 0},
        {"\x1b[E", "Keypad5", 0},
        {"\x1bOE", "Keypad5", 0},
        {"\x1b[G", "Keypad5", 0},
        {"\x1b[1;5E", "Keypad5", Ctrl},
        {"\x1b[1;3E", "Keypad5", Alt},
        {"\x1b[1;9A", "Up", Alt},  // Meta counts as Alt
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(printable(c.bytes));
        std::vector<KeyCode> codes = codesOf(decode(c.bytes));
        ASSERT_EQ(codes.size(), 1u);
        EXPECT_EQ(codes[0], expectedCode(c.key, c.mods));
    }
}

// Keypad Enter in application mode types Enter, and a line feed with Ctrl,
// as the main Enter key does.
TEST_F(KeyDecoderTest, KeypadEnterTypesEnterAndWithCtrlALineFeed) {
    const struct {
        const char* bytes;
        KeyCode code;
    } cases[] = {{"\x1bOM", 13}, {"\x1bO2M", 13}, {"\x1bO5M", 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(printable(c.bytes));
        EXPECT_EQ(codesOf(decode(c.bytes)), std::vector<KeyCode>{c.code});
    }
}

TEST_F(KeyDecoderTest, CharacterAndControlBytesGiveTheirByte) {
    // Printable ASCII, Ctrl+A..Ctrl+Z (Backspace 8, Tab 9, Ctrl+Enter 10 and
    // Enter 13 among them) give the byte itself; DEL is the Backspace key.
    for (int byte = 1; byte < 127; ++byte) {
        if (byte == 27 || (byte > 26 && byte < 32)) continue;
        SCOPED_TRACE(byte);
        std::vector<KeyCode> codes = codesOf(decode(std::string(1, char(byte))));
        ASSERT_EQ(codes.size(), 1u);
        EXPECT_EQ(codes[0], byte);
    }
    EXPECT_EQ(codesOf(decode("\x7f")), std::vector<KeyCode>{8});
    EXPECT_EQ(codesOf(decode("abc")), (std::vector<KeyCode>{'a', 'b', 'c'}));
}

// The control bytes that Ctrl with a key sends are that key press, as a
// console reports it, and translate to the byte; 0 is Ctrl+Space.
TEST_F(KeyDecoderTest, ControlBytesAreTheKeysThatTypeThem) {
    namespace vk = platform::vk;
    const struct {
        uint8_t byte;
        uint16_t virtualKey;
        uint16_t scanCode;
        uint32_t modifiers;
        KeyCode code;
    } cases[] = {
        {0, vk::Space, scan::Space, LeftCtrlPressed, ' '},
        {28, vk::Oem5, scan::Backslash, LeftCtrlPressed, 28},
        {29, vk::Oem6, scan::RightBracket, LeftCtrlPressed, 29},
        {30, vk::digit(6), scan::digitKey(6), LeftCtrlPressed | ShiftPressed, 30},
        {31, vk::OemMinus, scan::Minus, LeftCtrlPressed | ShiftPressed, 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.byte));
        Decoded decoded = decode(std::string(1, char(c.byte)));
        ASSERT_EQ(decoded.events.size(), 2u);
        const KeyEvent& press = decoded.events[0];
        EXPECT_EQ(press.virtualKey, c.virtualKey);
        EXPECT_EQ(press.scanCode, c.scanCode);
        EXPECT_EQ(press.modifiers, c.modifiers);
        EXPECT_EQ(codesOf(decoded), std::vector<KeyCode>{c.code});
    }
}

// Answers and reports a terminal sends unasked (OSC, DCS, APC, PM, SOS) run to
// ST or BEL and are no keys, however long; so are those begun by a C1 byte,
// raw or as a character in UTF-8.
TEST_F(KeyDecoderTest, StringsATerminalSendsAreNoKeys) {
    // A clipboard answer (OSC 52) of a 75 KB selection.
    std::string clipboard = "\x1b]52;c;";
    for (int i = 0; i < 25000; ++i) clipboard += "QUJD";
    const struct {
        std::string bytes;
        std::vector<KeyCode> codes;
    } cases[] = {
        {"\x1b]11;rgb:0000/0000/0000\x1b\\x", {'x'}},
        {"\x1b]11;rgb:0000/0000/0000\ax", {'x'}},
        {"\x1bP1$r0m\x1b\\x", {'x'}},
        {"\x1b_Gi=1;OK\x1b\\x", {'x'}},
        {"\x1b^private\x1b\\x", {'x'}},
        {"\x1bXstart of string\ax", {'x'}},
        {"\x1b]qq", {}},           // no end: dropped when it times out
        {"\x1b]q\rx", {13, 'x'}},  // a control byte cuts it off and counts
        {"\x9d"
         "q\tx",
         {9, 'x'}},
        {"\x1b]2;title\x1b[A", {keys::Up}},  // ESC ends it and begins a sequence
        {"\x1b]0;a\x18x", {'x'}},            // CAN cancels it
        {"a\x1b]\xc3\xa9\x1b\\b", {'a', 'b'}},
        {clipboard + "\ax", {'x'}},
        {clipboard + "\x1b\\x", {'x'}},
        {clipboard, {}},
        // C1 introducers and ST as raw bytes.
        {"\x9d"
         "0;title\x9cx",
         {'x'}},
        {"\x90"
         "1$r0m\x9cx",
         {'x'}},
        {"\x98"
         "start of string\x9cx",
         {'x'}},
        {"\x9e"
         "private\x9cx",
         {'x'}},
        {"\x9f"
         "Gi=1;OK\x9cx",
         {'x'}},
        {"\x9d"
         "0;title\ax",
         {'x'}},
        {"\x9d"
         "0;title\x1b\\x",
         {'x'}},
        {"a\x9d"
         "52;c;" +
             clipboard.substr(7) +
             "\x9c"
             "b",
         {'a', 'b'}},
        // And as U+0090 ... U+009F in UTF-8.
        {"\xc2\x9d"
         "0;title\xc2\x9cx",
         {'x'}},
        {"\xc2\x90"
         "1$r0m\xc2\x9cx",
         {'x'}},
        {"\xc2\x9f"
         "Gi=1\xc2\x9cx",
         {'x'}},
        {"\x1b]0;title\xc2\x9cx", {'x'}},
        // Text in the string whose UTF-8 holds the byte 0x9C does not end it.
        {"\x1b]2;\xc5\x9c\xe2\x9c\x93\x1b\\x", {'x'}},
        {"\x9d"
         "2;\xc5\x9c\x9cx",
         {'x'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(printable(c.bytes.substr(0, 40)));
        EXPECT_EQ(codesOf(decode(c.bytes, EscapeTimeoutMs)), c.codes);
    }
    // Typed by hand, ESC ] is Alt+], and what follows later is a key of its
    // own; a C1 introducer alone is no key at all.
    for (const std::string& introducer : {std::string("\x1b]"), std::string("\x9d"), std::string("\xc2\x9d")}) {
        SCOPED_TRACE(printable(introducer));
        KeyDecoder decoder;
        std::vector<KeyEvent> events;
        for (char c : introducer) feedKeyByte(decoder, uint8_t(c), 0, events);
        feedKeyByte(decoder, 'q', 200, events);
        feedKeyByte(decoder, '\r', 400, events);
        std::vector<KeyCode> expected = {'q', 13};
        if (introducer[0] == '\x1b') expected.insert(expected.begin(), extendedKey(0x1B));
        EXPECT_EQ(codesOf({events}), expected);
    }
    // An answer over a slow link, each byte within the timeout of the one
    // before: it waits for its end however long the whole takes.
    KeyDecoder decoder;
    std::vector<KeyEvent> events;
    int64_t at = 0;
    for (char c : std::string("\x1b]11;rgb:0000/0000/0000\x1b\\x")) {
        at += EscapeTimeoutMs - 10;
        feedKeyByte(decoder, uint8_t(c), at, events);
    }
    settleKeyDecoder(decoder, at + EscapeTimeoutMs, events);
    EXPECT_EQ(codesOf({events}), std::vector<KeyCode>{'x'});
}

TEST_F(KeyDecoderTest, EscThenAKeyIsThatKeyWithAlt) {
    const struct {
        const char* bytes;
        int code;
    } cases[] = {
        {"\x1bs", 0x1F},
        {"\x1bS", 0x1F},
        {"\x1bq", 0x10},
        {"\x1b"
         "1",
         0x78},
        {"\x1b"
         "0",
         0x81},
        {"\x1b-", 0x82},
        {"\x1b\r", 0x1C},
        {"\x1b\x7f", 0x0E},
        {"\x1b\t", 0x0F},
        {"\x1bm", 0x32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(printable(c.bytes));
        EXPECT_EQ(codesOf(decode(c.bytes)), std::vector<KeyCode>{extendedKey(c.code)});
    }
    // ESC ESC alone: Alt+Esc, once the pause has passed; so too ESC [ and
    // ESC O alone, which begin no sequence then.
    EXPECT_EQ(codesOf(decode("\x1b\x1b", EscapeTimeoutMs)), std::vector<KeyCode>{extendedKey(0x01)});
    EXPECT_EQ(codesOf(decode("\x1b[", EscapeTimeoutMs)), std::vector<KeyCode>{extendedKey(0x1A)});
    EXPECT_EQ(codesOf(decode("\x1bO", EscapeTimeoutMs)), std::vector<KeyCode>{extendedKey(0x18)});
}

TEST_F(KeyDecoderTest, LoneEscIsEscOnlyAfterThePause) {
    KeyDecoder decoder;
    std::vector<KeyEvent> events;
    feedKeyByte(decoder, 0x1b, 1000, events);
    settleKeyDecoder(decoder, 1000 + EscapeTimeoutMs - 1, events);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(keyDecoderWaiting(decoder));
    settleKeyDecoder(decoder, 1000 + EscapeTimeoutMs, events);
    EXPECT_EQ(codesOf({events}), std::vector<KeyCode>{27});
    EXPECT_FALSE(keyDecoderWaiting(decoder));

    // A key that comes after the pause is a key of its own, not Alt with it.
    events.clear();
    feedKeyByte(decoder, 0x1b, 2000, events);
    feedKeyByte(decoder, 'a', 2000 + EscapeTimeoutMs, events);
    EXPECT_EQ(codesOf({events}), (std::vector<KeyCode>{27, 'a'}));
}

TEST_F(KeyDecoderTest, UnknownAndCutOffSequencesGiveNothing) {
    const char* cases[] = {
        "\x1b[99~",
        "\x1b[1;5X",
        "\x1b[?1;2c",
        "\x1b[200~",
        "\x1b[0~",
        "\x1b[1;2;3A",
        "\x1b[5A",
        "\x1bO1;5A",
        "\x1b[[Z",
        "\x1b[12345678901234567890A",
        "\x1b[3;5;7~",
        "\x1b[1;99A",
        "\x1b[2;5A",
        "\x1b[000000000000001;5A",  // longer than any key's parameters
    };
    for (const char* bytes : cases) {
        SCOPED_TRACE(printable(bytes));
        // The byte after the sequence comes through as itself.
        EXPECT_EQ(codesOf(decode(std::string(bytes) + "x")), std::vector<KeyCode>{'x'});
    }
    const char* cutOff[] = {"\x1b[1;5", "\x1b[2", "\x1bO5", "\x1b[[", "\xc3", "\xe2\x96"};
    for (const char* bytes : cutOff) {
        SCOPED_TRACE(printable(bytes));
        EXPECT_TRUE(decode(bytes, EscapeTimeoutMs).events.empty());
    }
}

TEST_F(KeyDecoderTest, Utf8TextBecomesCodePage437) {
    const struct {
        const char* bytes;
        std::vector<KeyCode> codes;
    } cases[] = {
        {"\xc3\xa9", {0x82}},      // é
        {"\xc3\xb1", {0xA4}},      // ñ
        {"\xc2\xbd", {0xAB}},      // ½
        {"\xe2\x96\x91", {0xB0}},  // light shade
        {"\xc3\x9f", {0xE1}},      // ß
        {"\xc2\xa0", {0xFF}},      // no-break space
        {"\xe2\x82\xac", {}},      // € is not in the code page
        {"\xf0\x9f\x98\x80", {}},  // nor is an emoji
        {"\xe2\x98\xba", {}},      // the smiley glyph of byte 1 is no key
        {"\xc1\x81", {}},          // overlong A
        {"\xe0\x83\xa9", {}},      // overlong é
        {"\xed\xa0\x80", {}},      // a surrogate
        {"\xc3(", {'('}},          // broken: the next byte counts on its own
        {"\xff"
         "a",
         {'a'}},
        {"a\xc3\xa9"
         "b",
         {'a', 0x82, 'b'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(printable(c.bytes));
        EXPECT_EQ(codesOf(decode(c.bytes)), c.codes);
    }
}

TEST_F(KeyDecoderTest, RandomBytesGiveWholeKeysAndLeaveTheDecoderReady) {
    // Bytes as a noisy line or a cat of a binary file would send them, with
    // many ESC and [ so that sequences of every kind start and break off.
    const uint8_t favourites[] = {0x1b, '[', 'O', ';', '1', '5', '~', '$', '^', '@', 0xc3, 0xe2, 0x80};
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        KeyDecoder decoder;
        std::vector<KeyEvent> events;
        int64_t now = 0;
        for (int i = 0; i < 5000; ++i) {
            uint8_t byte = random() % 3 == 0 ? favourites[random() % sizeof favourites] : uint8_t(random());
            now += random() % 8 == 0 ? EscapeTimeoutMs : 0;
            feedKeyByte(decoder, byte, now, events);
        }
        settleKeyDecoder(decoder, now + EscapeTimeoutMs, events);
        EXPECT_FALSE(keyDecoderWaiting(decoder));
        ASSERT_EQ(events.size() % 2, 0u);
        for (size_t i = 0; i < events.size(); i += 2) {
            ASSERT_TRUE(events[i].keyDown);
            ASSERT_FALSE(events[i + 1].keyDown);
            if (!keypadKeyWithShiftOrAlt(events[i])) {
                EXPECT_NE(translateKeyEvent(events[i]), console::input::NoKey);
            }
        }
        // Afterwards the decoder reads keys as usual.
        events.clear();
        for (char c : std::string("\x1b[1;5Dq")) feedKeyByte(decoder, uint8_t(c), now + 1000, events);
        EXPECT_EQ(codesOf({events}), (std::vector<KeyCode>{extendedKey(0x73), 'q'}));
    }
}

}  // namespace
}  // namespace quellivax::platform::vt

namespace quellivax::platform::vt {
namespace {

// Every bound the decoder holds, at it and a step either side: the length of
// a sequence's parameters, the ends of the numbered keys, the range of the
// modifier parameter, the lengths and ranges of UTF-8, an ESC after ESC ESC,
// and a control byte that cuts a sequence off at each of its states. Each
// case ends in "x" where what comes after it must come through as itself.
TEST_F(KeyDecoderTest, EveryBoundAtItAndOneStepEitherSide) {
    const std::string csi = "\x1b[";
    // CSI and n zeros, built by appending: g++ 12's optimizer warns falsely
    // (-Wrestrict) of the inserting `csi + std::string(...)`.
    auto csiZeros = [&csi](int n) { return std::string(csi).append(size_t(n), '0'); };
    const KeyCode x = 'x';
    const struct {
        const char* what;
        std::string bytes;
        std::vector<KeyCode> codes;
    } cases[] = {
        // The parameters "0...01;5" of 15, 16 (the most) and 17 bytes.
        {"15 bytes of parameters", csiZeros(12) + "1;5Ax", {expectedCode("Up", Ctrl), x}},
        {"16 bytes of parameters", csiZeros(13) + "1;5Ax", {expectedCode("Up", Ctrl), x}},
        {"17 bytes of parameters", csiZeros(14) + "1;5Ax", {x}},
        // The numbered keys: the first, the last, and past them.
        {"CSI 0 ~", csi + "0~x", {x}},
        {"CSI 1 ~", csi + "1~x", {expectedCode("Home", 0), x}},
        {"CSI 34 ~", csi + "34~x", {expectedCode("F10", Shift), x}},
        {"CSI 35 ~", csi + "35~x", {x}},
        {"CSI 0024 ~", csi + "0024~x", {expectedCode("F12", 0), x}},
        // A number of as many digits as the parameters hold: no key, and no overflow.
        {"a number of 16 digits", csi + "9999999999999999~x", {x}},
        {"a modifier of 14 digits", csi + "1;99999999999999Ax", {x}},
        // The modifier parameter: 1 (none) to 16 (Meta, Ctrl, Alt and Shift).
        {"modifier 0", csi + "1;0Px", {x}},
        {"modifier 1", csi + "1;1Px", {expectedCode("F1", 0), x}},
        {"modifier 2", csi + "1;2Px", {expectedCode("F1", Shift), x}},
        {"modifier 16", csi + "1;16Px", {expectedCode("F1", Alt), x}},
        {"modifier 17", csi + "1;17Px", {x}},
        {"numbered, modifier 1", csi + "15;1~x", {expectedCode("F5", 0), x}},
        {"numbered, modifier 16", csi + "15;16~x", {expectedCode("F5", Alt), x}},
        {"numbered, modifier 17", csi + "15;17~x", {x}},
        // UTF-8 at the ends of each length; only U+00A0 is in the code page.
        {"lead byte C1", "\xc1\xbfx", {x}},
        {"U+0080", "\xc2\x80x", {x}},
        {"U+00A0", "\xc2\xa0x", {0xFF, x}},
        {"U+07FF", "\xdf\xbfx", {x}},
        {"U+0800", "\xe0\xa0\x80x", {x}},
        {"U+FFFF", "\xef\xbf\xbfx", {x}},
        {"U+10000", "\xf0\x90\x80\x80x", {x}},
        {"U+10FFFF", "\xf4\x8f\xbf\xbfx", {x}},
        {"past U+10FFFF", "\xf4\x90\x80\x80x", {x}},
        {"lead byte F5", "\xf5\x80\x80\x80x", {x}},
        // In a string a character of four bytes whose last is 0x9C does not end it.
        {"U+1F01C in a string",
         "\x1b]2;\xf0\x9f\x80\x9c"
         "ab\x1b\\x",
         {x}},
        // ESC ESC is Alt with what follows: a third ESC is Alt+Esc, then an ESC of its own.
        {"ESC ESC ESC", "\x1b\x1b\x1b", {extendedKey(0x01), 27}},
        // An ESC that breaks a character begins afresh, without the Alt before it.
        {"ESC, a broken character, ESC", "\x1b\xc3\x1b", {27}},
        // A control byte cuts a sequence off in each state, and counts.
        {"CR in CSI", csi + "1\r", {13}},
        {"Tab in SS3", "\x1bO\t", {9}},
        {"CR after CSI [", csi + "[\r", {13}},
        {"CR in a sequence too long", csiZeros(20) + "\r", {13}},
        {"CR in a UTF-8 character", "\xe2\x96\r", {13}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + printable(c.bytes));
        EXPECT_EQ(codesOf(decode(c.bytes, EscapeTimeoutMs)), c.codes);
    }
}

// Reports a terminal sends unasked when another program left it so: mouse
// reports in each of their encodings (X10's three raw bytes, SGR's and
// urxvt's numbers), focus reports, the marks around a paste. None is a key,
// and the key after it comes through as itself; cut off at the end of the
// input, one gives nothing (but for ESC [ alone, which is Alt+[).
TEST_F(KeyDecoderTest, ReportsATerminalSendsUnaskedAreNoKeys) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"X10 mouse press at 1,1", "\x1b[M !!"},
        {"X10 mouse release", "\x1b[M#!!"},
        {"X10 mouse at the largest position", "\x1b[M \xff\xff"},
        {"X10 mouse with control bytes for its position", "\x1b[M`\r\x1b"},
        {"SGR mouse press", "\x1b[<0;10;5M"},
        {"SGR mouse release", "\x1b[<0;10;5m"},
        {"urxvt mouse", "\x1b[32;10;5M"},
        {"focus in", "\x1b[I"},
        {"focus out", "\x1b[O"},
        {"paste begins", "\x1b[200~"},
        {"paste ends", "\x1b[201~"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + printable(c.bytes));
        EXPECT_EQ(codesOf(decode(c.bytes + "x")), std::vector<KeyCode>{'x'});
        if (c.bytes.size() <= 3) continue;
        KeyDecoder decoder;
        std::vector<KeyEvent> events;
        for (size_t i = 0; i + 1 < c.bytes.size(); ++i) feedKeyByte(decoder, uint8_t(c.bytes[i]), 0, events);
        settleKeyDecoder(decoder, EscapeTimeoutMs, events);
        EXPECT_FALSE(keyDecoderWaiting(decoder));
        feedKeyByte(decoder, 'x', EscapeTimeoutMs, events);
        EXPECT_EQ(codesOf({events}), std::vector<KeyCode>{'x'});
    }
}

// The input settles what waits for more bytes at the decoder's timeout after
// it began, not a millisecond before; bytes it finds waiting after a busy
// spell go on with the sequence, bytes read that late do not.
TEST_F(KeyDecoderTest, TheInputSettlesAtTheTimeoutAndFoundBytesGoOnWithTheSequence) {
    cells::EventQueue queue;
    KeyInput input(queue);
    const uint8_t esc = 0x1b;
    input.feed(&esc, 1, 1000);
    ASSERT_TRUE(input.settlesAtMs().has_value());
    EXPECT_EQ(*input.settlesAtMs(), 1000 + EscapeTimeoutMs);
    input.settle(1000 + EscapeTimeoutMs - 1);
    EXPECT_TRUE(queue.empty());
    input.settle(1000 + EscapeTimeoutMs);
    EXPECT_FALSE(input.settlesAtMs().has_value());
    InputEvent event;
    ASSERT_TRUE(queue.take(event));
    EXPECT_EQ(translateKeyEvent(event.key), 27);

    const struct {
        bool found;
        std::vector<KeyCode> codes;
    } cases[] = {{true, {keys::Up}}, {false, {27, '[', 'A'}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.found ? "found waiting" : "read late");
        cells::EventQueue arrived;
        KeyInput late(arrived);
        late.feed(&esc, 1, 2000);
        const uint8_t rest[] = {'[', 'A'};
        if (c.found)
            late.feedFound(rest, sizeof rest, 5000);
        else
            late.feed(rest, sizeof rest, 5000);
        std::vector<KeyCode> codes;
        while (arrived.take(event))
            if (event.key.keyDown) codes.push_back(translateKeyEvent(event.key));
        EXPECT_EQ(codes, c.codes);
    }
}

}  // namespace
}  // namespace quellivax::platform::vt
