// The Win32 platform against a real console: the same seam calls on the real
// console and on the in-memory one leave the same cells, and the input, time
// and redirected-stream operations behave as the seam promises.
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "Checks.h"
#include "RealConsole.h"
#include "console/input/Keyboard.h"
#include "platform/vt/UsKeyboard.h"
#include "platform/win32/Win32Platform.h"
#include "tests/support/MemoryConsole.h"
#include "tests/support/TestEnvironment.h"

namespace quellivax::testing::win32 {

const std::string RedirectedInput = std::string("3,4\r\n\x1a\xff", 7) + std::string(1, '\0') + "z\n";
const std::string RedirectedOutput = std::string("a\r\nb\n\x07", 6) + std::string(1, '\0') + "end";

namespace {

using platform::Cell;
using platform::Platform;

constexpr int Width = 20, BufferRows = 8, WindowRows = 5;

void writeText(Platform& console, int x, int y, const std::string& text, uint16_t attribute) {
    std::vector<Cell> cells;
    for (char c : text) cells.push_back({uint8_t(c), attribute});
    console.writeRow({int16_t(x), int16_t(y)}, cells.data(), int(cells.size()));
}

// Every row its own letter, so that each move shows where rows went.
void letterRows(Platform& console) {
    for (int y = 0; y < BufferRows; ++y) writeText(console, 0, y, std::string(Width, char('A' + y)), 7);
}

struct ContractCase {
    const char* name;
    void (*apply)(Platform&);
};

const ContractCase contractCases[] = {
    {"row writes keep bytes and attributes",
     [](Platform& c) {
         writeText(c, 3, 1, "hello", 0x1E);
         writeText(c, 15, 7, "edge!", 0x4F);
     }},
    {"a fill blanks a segment in its attribute",
     [](Platform& c) {
         c.fillRow({5, 2}, 7, 0x20);
     }},
    {"a fill to the row's end",
     [](Platform& c) {
         c.fillRow({12, 6}, 8, 0x07);
     }},
    {"an overlapping scroll moves rows up and blanks the uncovered ones",
     [](Platform& c) {
         c.scrollRect({0, 2, Width - 1, BufferRows - 1}, 0, 0x17);
     }},
    {"a scroll by more than half blanks all of its source",
     [](Platform& c) {
         c.scrollRect({0, 5, Width - 1, BufferRows - 1}, 0, 0x30);
     }},
    {"a scroll of some rows leaves the rows around them",
     [](Platform& c) {
         c.scrollRect({0, 3, Width - 1, 5}, 1, 0x07);
     }},
    {"cursor, its visibility and the window",
     [](Platform& c) {
         c.setCursorPosition({7, 6});
         c.setCursorVisible(false);
         c.setWindow({0, 3, Width - 1, BufferRows - 1});
     }},
};

void checkContract(Checks& checks, Platform& real) {
    for (const ContractCase& contract : contractCases) {
        std::string why;
        if (!resetConsole(Width, BufferRows, WindowRows, why)) {
            checks.expect(false, std::string(contract.name) + ": " + why);
            continue;
        }
        MemoryConsole memory(Width, BufferRows, WindowRows);
        letterRows(real);
        letterRows(memory);
        contract.apply(real);
        contract.apply(memory);
        checks.expectEqual(describe(memory), describe(snapshot()), contract.name);
    }
}

void checkQueries(Checks& checks, Platform& real) {
    std::string why;
    if (!resetConsole(Width, BufferRows, WindowRows, why)) return checks.expect(false, "queries: " + why);
    platform::ScreenBufferInfo info;
    checks.expect(real.screenBufferInfo(info), "the buffer query succeeds on a console");
    checks.expect(info.size.x == Width && info.size.y == BufferRows, "the buffer size is the console's");
    checks.expect(info.window.left == 0 && info.window.top == 0 && info.window.right == Width - 1 &&
                      info.window.bottom == WindowRows - 1,
                  "the window rectangle is the console's");
    checks.expect(info.attribute == 7, "the attribute is the console's");

    real.setCursorPosition({4, 6});
    real.screenBufferInfo(info);
    checks.expect(info.cursor.x == 4 && info.cursor.y == 6, "the cursor reads back where it was put");
    for (bool shown : {false, true}) {
        bool visible = !shown;
        real.setCursorVisible(shown);
        checks.expect(real.cursorVisible(visible) && visible == shown,
                      std::string("the cursor reads back ") + (shown ? "shown" : "hidden"));
    }
}

void checkInput(Checks& checks, Platform& real) {
    checks.expect(real.inputIsConsole(), "standard input is a console");

    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    SetConsoleMode(input, ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
    real.enableProcessedInput();
    DWORD mode = 0;
    GetConsoleMode(input, &mode);
    checks.expect(mode == (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT),
                  "processed input is added and the other mode flags are kept");

    FlushConsoleInputBuffer(input);
    platform::InputEvent event;
    checks.expect(!real.peekInput(event), "nothing is pending on an empty input");
    checks.expect(!real.readInput(event), "reading an empty input returns at once with nothing");

    platform::KeyEvent key;
    key.virtualKey = 'S';
    key.scanCode = 0x1F;
    key.character = 'S';
    key.modifiers = platform::ShiftPressed;
    key.repeatCount = 2;
    typeKeys({key});
    putFocusEvent();
    for (const char* step : {"peek", "peek again", "read"}) {
        bool got = std::string(step) == "read" ? real.readInput(event) : real.peekInput(event);
        checks.expect(got && event.kind == platform::InputEvent::Kind::Key && event.key.keyDown &&
                          event.key.virtualKey == 'S' && event.key.scanCode == 0x1F && event.key.character == 'S' &&
                          (event.key.modifiers & platform::ShiftPressed) != 0 && event.key.repeatCount == 2,
                      std::string(step) + " gives the key press as it was put in");
    }
    checks.expect(real.readInput(event) && event.kind == platform::InputEvent::Kind::Key && !event.key.keyDown,
                  "the release follows the press");
    checks.expect(real.readInput(event) && event.kind == platform::InputEvent::Kind::Other,
                  "a focus event is read as another kind of event");
    checks.expect(!real.peekInput(event) && !real.readInput(event), "the input is empty again");

    // Keys whose base character does not depend on the keyboard layout.
    for (uint16_t virtualKey : {uint16_t('A'), uint16_t('Q'), uint16_t('Z'), uint16_t('0'), uint16_t('7'),
                                platform::vk::Space, platform::vk::Return, platform::vk::Tab, platform::vk::Back,
                                platform::vk::Escape, platform::vk::Left, platform::vk::Delete, platform::vk::F1})
        checks.expect(real.virtualKeyToChar(virtualKey) == platform::vt::usBaseChar(virtualKey),
                      "base character of virtual key " + std::to_string(virtualKey));
}

std::atomic<uint32_t> controlType{99};
std::atomic<DWORD> controlThread{0};

bool recordControl(uint32_t type) {
    controlType.store(type);
    controlThread.store(GetCurrentThreadId());
    return true;
}

void checkControlHandler(Checks& checks, Platform& real) {
    real.setControlHandler(recordControl, true);
    if (!GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0)) {
        checks.note("skipped: this console raises no control events, the handler's call is not checked");
    } else {
        DWORD start = GetTickCount();
        while (controlType.load() == 99 && GetTickCount() - start < 5000) Sleep(10);
        checks.expect(controlType.load() == 1, "the installed handler gets the control event");
        checks.expect(controlThread.load() != GetCurrentThreadId(), "the handler runs on a thread of its own");
    }
    real.setControlHandler(recordControl, false);
}

DWORD elapsedMs(DWORD start) { return GetTickCount() - start; }

// A Sleep may end up to a tick of the counter early as GetTickCount sees it.
constexpr DWORD TickSlackMs = 20;

void checkTime(Checks& checks, Platform& real) {
    int64_t frequency = 0;
    checks.expect(real.performanceFrequency(frequency) && frequency > 0, "there is a high-resolution counter");
    int64_t counterBefore = real.performanceCounter();
    uint32_t ticksBefore = real.tickCount();

    DWORD start = GetTickCount();
    real.sleep(150, false);
    checks.expect(elapsedMs(start) + TickSlackMs >= 150, "a plain sleep lasts its time");
    checks.expect(frequency > 0 && real.performanceCounter() - counterBefore >= frequency / 10,
                  "the counter advances with the time slept");
    checks.expect(real.tickCount() - ticksBefore + TickSlackMs >= 150, "the tick count advances with the time slept");

    FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
    start = GetTickCount();
    real.sleep(150, true);
    checks.expect(elapsedMs(start) + TickSlackMs >= 150,
                  "a sleep that may wake on input lasts its time when none comes");

    typeKeys({platform::KeyEvent{true, 1, 'A', 0x1E, 'a', 0}});
    start = GetTickCount();
    real.sleep(150, false);
    checks.expect(elapsedMs(start) + TickSlackMs >= 150, "pending input does not shorten a plain sleep");
    start = GetTickCount();
    real.sleep(5000, true);
    checks.expect(elapsedMs(start) < 2500, "pending input ends a sleep that may wake on input");
    FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));

    start = GetTickCount();
    real.beep(1000, 250);
    checks.expect(elapsedMs(start) >= 250, "a beep lasts its 250 ms");
}

// Events that give no key, put in every 30 ms while the console layer waits a
// second: they wake the platform's sleep, but the wait keeps its length.
void checkNoiseDoesNotShortenTheWait(Checks& checks, Platform& real) {
    Platform* previous = platform::install(&real);
    resetAllState();
    FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
    std::atomic<bool> stop{false};
    HANDLE noise = CreateThread(
        nullptr, 0,
        [](void* flag) -> DWORD {
            auto& done = *static_cast<std::atomic<bool>*>(flag);
            while (!done.load()) {
                INPUT_RECORD records[3]{};
                records[0].EventType = KEY_EVENT;  // a release of a key never seen pressed
                records[0].Event.KeyEvent.wRepeatCount = 1;
                records[0].Event.KeyEvent.wVirtualKeyCode = 'A';
                records[0].Event.KeyEvent.wVirtualScanCode = 0x1E;
                records[1] = records[0];  // a lone Shift press
                records[1].Event.KeyEvent.bKeyDown = TRUE;
                records[1].Event.KeyEvent.wVirtualKeyCode = platform::vk::Shift;
                records[1].Event.KeyEvent.wVirtualScanCode = 42;
                records[1].Event.KeyEvent.dwControlKeyState = SHIFT_PRESSED;
                records[2].EventType = FOCUS_EVENT;
                DWORD written = 0;
                WriteConsoleInputA(GetStdHandle(STD_INPUT_HANDLE), records, 3, &written);
                Sleep(30);
            }
            return 0;
        },
        &stop, 0, nullptr);
    DWORD start = GetTickCount();
    console::input::sleepSeconds(1);
    DWORD took = elapsedMs(start);
    std::string polled = console::input::pollKey();
    stop = true;
    WaitForSingleObject(noise, INFINITE);
    CloseHandle(noise);
    FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
    checks.expect(took + TickSlackMs >= 1000,
                  "events that give no key do not shorten a one-second wait (took " + std::to_string(took) + " ms)");
    checks.expect(polled.empty(), "events that give no key queue nothing");
    resetAllState();
    platform::install(previous);
}

}  // namespace

void checkPlatformOnConsole(Checks& checks) {
    Platform* real = platform::win32::openWin32Platform();
    checkContract(checks, *real);
    checkQueries(checks, *real);
    checkInput(checks, *real);
    checkControlHandler(checks, *real);
    checkTime(checks, *real);
    checkNoiseDoesNotShortenTheWait(checks, *real);
    platform::win32::closeWin32Platform(real);
}

void checkPlatformRedirected(Checks& checks) {
    Platform* real = platform::win32::openWin32Platform();
    platform::ScreenBufferInfo info;
    checks.expect(!real->screenBufferInfo(info), "the buffer query fails on redirected output");
    bool visible = false;
    checks.expect(!real->cursorVisible(visible), "the cursor query fails on redirected output");
    checks.expect(!real->inputIsConsole(), "redirected input is not a console");

    std::string read;
    for (int byte = real->readStdinByte(); byte != -1; byte = real->readStdinByte()) read += char(byte);
    checks.expectEqual(RedirectedInput, read, "redirected input is read byte for byte, CR, Ctrl+Z and 0 included");
    checks.expect(real->readStdinByte() == -1, "the end of the input stays the end");

    size_t written = 0;
    auto bytes = reinterpret_cast<const uint8_t*>(RedirectedOutput.data());
    checks.expect(real->writeStdout(bytes, RedirectedOutput.size(), written) && written == RedirectedOutput.size(),
                  "the bytes are written to redirected output");

    DWORD start = GetTickCount();
    real->sleep(200, true);
    checks.expect(elapsedMs(start) + TickSlackMs >= 200,
                  "a sleep that may wake on input lasts its time on redirected input");
    platform::win32::closeWin32Platform(real);
}

}  // namespace quellivax::testing::win32
