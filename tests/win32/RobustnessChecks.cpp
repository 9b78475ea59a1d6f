// The console services on the real Win32 console under bad input: input events
// of every kind with any fields, and a console resized between writes. Neither
// may crash or hang, and the services must go on working afterwards.
#include <windows.h>

#include <random>
#include <string>

#include "Checks.h"
#include "RealConsole.h"
#include "console/input/Keyboard.h"
#include "console/input/LineInput.h"
#include "console/output/Output.h"
#include "platform/cells/UsKeyboard.h"
#include "platform/win32/Win32Platform.h"
#include "tests/support/TestEnvironment.h"

namespace quellivax::testing::win32 {

namespace {

using console::output::PrintEnd;

// A byte for which usKeyForByte gives no key is dropped, so the result can be shorter than the
// text.
std::vector<platform::KeyEvent> typed(const std::string& text) {
    std::vector<platform::KeyEvent> keys;
    for (char c : text)
        if (std::optional<platform::KeyEvent> key = platform::cells::usKeyForByte(uint8_t(c))) keys.push_back(*key);
    return keys;
}

// Events of every kind, key events with arbitrary fields. Ctrl+C and
// Ctrl+Break are left out: with processed input the console acts on them
// itself and ends the process, as it should.
std::vector<INPUT_RECORD> randomEvents(std::mt19937& random, int count) {
    const WORD kinds[] = {KEY_EVENT,  KEY_EVENT,  KEY_EVENT, MOUSE_EVENT, WINDOW_BUFFER_SIZE_EVENT,
                          MENU_EVENT, FOCUS_EVENT};
    std::vector<INPUT_RECORD> records;
    // Counts the records kept, not the tries, so a left-out Ctrl+C is replaced and exactly `count`
    // records come back.
    while (int(records.size()) < count) {
        INPUT_RECORD record{};
        // KEY_EVENT stands three times among seven entries, so about three in seven records are
        // keys. Mouse, menu and focus records keep their zeroed fields.
        record.EventType = kinds[random() % std::size(kinds)];
        if (record.EventType == KEY_EVENT) {
            KEY_EVENT_RECORD& key = record.Event.KeyEvent;
            key.bKeyDown = random() % 2 ? TRUE : FALSE;
            key.wRepeatCount = WORD(random() % 4);
            key.wVirtualKeyCode = WORD(random() % 256);
            key.wVirtualScanCode = WORD(random() % 128);
            key.uChar.AsciiChar = CHAR(random() % 256);
            key.dwControlKeyState = DWORD(random() % 0x200);
            bool ctrl = (key.dwControlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
            // Key code 'C' with state 0x0008, left Ctrl, is dropped; with 0x0010, Shift, it stays
            // unless the character drawn is 3.
            if (key.uChar.AsciiChar == 3 || key.wVirtualKeyCode == VK_CANCEL || (ctrl && key.wVirtualKeyCode == 'C'))
                continue;
        } else if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
            record.Event.WindowBufferSizeEvent.dwSize = COORD{SHORT(random() % 300), SHORT(random() % 300)};
        }
        records.push_back(record);
    }
    return records;
}

void checkRandomInput(Checks& checks, platform::Platform&) {
    if (!resetConsole(checks, "random input", 40, 10, 10)) return;
    resetAllState();
    console::output::clearScreen();

    std::mt19937 random(20261222);
    for (int round = 0; round < 20; ++round) {
        const std::string name = "random input, round " + std::to_string(round);
        putRecords(checks, randomEvents(random, 200));
        timed(checks, name + ": the pump and the keys taken", [] {
            console::input::pumpConsoleInput();
            while (console::input::takeKey() != console::input::NoKey) {}
        });
        checks.expect(pendingEvents(checks) == 0, name + ": the pump drains every event");
    }
    typeKeys(checks, typed("ok\r"));
    std::string line;
    timed(checks, "a line typed after random events", [&] { line = console::input::inputLine(); });
    checks.expectEqual("ok", line, "after random events a typed line is still read");
}

// A key as Wine's console in a terminal gives it, pressed and released: the
// cursor and editing keys without the enhanced flag, Esc with character 0,
// Home as most terminals send it (ESC [ 1 ~) with no key at all.
struct WineKey {
    WORD virtualKey, scanCode;
    char character;
    DWORD state = 0;
};

std::vector<INPUT_RECORD> wineKeys(const std::vector<WineKey>& keys) {
    std::vector<INPUT_RECORD> records;
    // Between keys, the other kinds of event a console gives.
    const WORD others[] = {MOUSE_EVENT, FOCUS_EVENT, MENU_EVENT, WINDOW_BUFFER_SIZE_EVENT};
    for (size_t i = 0; i < keys.size(); ++i) {
        for (BOOL down : {TRUE, FALSE}) {
            INPUT_RECORD record{};
            record.EventType = KEY_EVENT;
            record.Event.KeyEvent = {down, 1, keys[i].virtualKey, keys[i].scanCode, {}, keys[i].state};
            record.Event.KeyEvent.uChar.AsciiChar = keys[i].character;
            records.push_back(record);
        }
        INPUT_RECORD other{};
        other.EventType = others[i % std::size(others)];
        if (other.EventType == WINDOW_BUFFER_SIZE_EVENT) other.Event.WindowBufferSizeEvent.dwSize = COORD{40, 10};
        if (other.EventType == MOUSE_EVENT) other.Event.MouseEvent.dwEventFlags = MOUSE_MOVED;
        records.push_back(other);
    }
    return records;
}

// An answer edited with keys as Wine's console sends them, a close request
// among them: each editing key acts as it would with the flags a Windows
// console gives, Esc with character 0 and the key of no key do nothing, and
// the close request's Alt+F4 changes nothing in the line.
void checkWinesKeys(Checks& checks, platform::Platform&) {
    if (!resetConsole(checks, "Wine's keys", 40, 10, 10)) return;
    resetAllState();
    console::output::clearScreen();
    const WineKey a{'A', 0x1E, 'a'}, b{'B', 0x30, 'b'}, c{'C', 0x2E, 'c'}, x{'X', 0x2D, 'X', SHIFT_PRESSED},
        y{'Y', 0x15, 'Y', SHIFT_PRESSED}, z{'Z', 0x2C, 'Z', SHIFT_PRESSED};
    const WineKey left{VK_LEFT, 0x4B, 0}, home{VK_HOME, 0x47, 0}, end{VK_END, 0x4F, 0}, del{VK_DELETE, 0x53, 0},
        backspace{VK_BACK, 0x0E, '\b'}, esc{VK_ESCAPE, 0x01, 0}, noKey{0, 0, 0}, enter{VK_RETURN, 0x1C, '\r'};
    const WineKey altDown{VK_MENU, 0x38, 0, LEFT_ALT_PRESSED}, altA{'A', 0x1E, 'a', LEFT_ALT_PRESSED};
    putRecords(checks, wineKeys({a, b, c, left, left, x, home, y, end, z, esc, noKey, altDown, altA, left, del,
                                 backspace, enter}));
    console::input::onConsoleControl(platform::CtrlCloseEvent);
    std::string line;
    timed(checks, "a line typed with Wine's keys", [&] { line = console::input::inputLine(); });
    checks.expectEqual("YaXb", line, "a line edited with keys as Wine's console sends them");
    checks.expectEqual("? YaXb\n_\n", snapshot(checks).screen('_'), "the edited line as the console shows it");
}

void checkResizedConsole(Checks& checks, platform::Platform&) {
    struct Step {
        int width, bufferHeight, windowHeight;
    };
    // The first geometry fixes the print region; the others change under it.
    const Step steps[] = {{30, 12, 12}, {20, 6, 6}, {40, 20, 8}, {12, 30, 3}, {30, 12, 12}};
    resetAllState();
    bool first = true;
    int n = 0;
    for (const Step& step : steps) {
        std::string geometry = std::to_string(step.width);
        geometry += "x" + std::to_string(step.bufferHeight);
        geometry += "/" + std::to_string(step.windowHeight);
        const std::string name = "the console resized to " + geometry;
        if (!resetConsole(checks, name, step.width, step.bufferHeight, step.windowHeight)) continue;
        if (first) console::output::clearScreen();
        first = false;
        for (int i = 0; i < 25; ++i)
            console::output::printText("line " + std::to_string(++n) + " of a console resized under it",
                                       PrintEnd::NewLine);
        console::output::printText("ZONE", PrintEnd::NextZone);
        std::string answer = "answer" + std::to_string(n);
        typeKeys(checks, typed(answer + "\r"));
        std::string line;
        timed(checks, name + ": a typed line", [&] { line = console::input::inputLine(); });
        checks.expectEqual(answer, line, "a line is read on " + name);
        console::output::clearScreen();
    }
}

}  // namespace

void checkRobustness(Checks& checks) {
    TestEnvironment environment(platform::win32::openWin32Platform());
    runChecks(checks, environment.platform(),
              {{"the random input's checks", checkRandomInput},
               {"the check of Wine's keys", checkWinesKeys},
               {"the resized console's checks", checkResizedConsole}});
}

}  // namespace quellivax::testing::win32
