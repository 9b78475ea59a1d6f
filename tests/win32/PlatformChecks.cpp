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
#include "console/output/Output.h"
#include "platform/PcKeyboard.h"
#include "platform/cells/UsKeyboard.h"
#include "platform/win32/Win32Platform.h"
#include "tests/support/MemoryConsole.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Waits.h"

// The program's import slot of the function, as mingw-w64 names it (32-bit
// names carry the stdcall decoration).
#ifdef _WIN64
extern "C" decltype(&SetConsoleCtrlHandler) __imp_SetConsoleCtrlHandler;
#else
extern "C" decltype(&SetConsoleCtrlHandler) __imp_SetConsoleCtrlHandler __asm__("__imp__SetConsoleCtrlHandler@8");
#endif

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
    // The player's colours, not the grey on black the console was reset to.
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    SetConsoleTextAttribute(out, 0x1E);
    platform::ScreenBufferInfo info;
    checks.expect(real.screenBufferInfo(info), "the buffer query succeeds on a console");
    checks.expect(info.size.x == Width && info.size.y == BufferRows, "the buffer size is the console's");
    checks.expect(info.window.left == 0 && info.window.top == 0 && info.window.right == Width - 1 &&
                      info.window.bottom == WindowRows - 1,
                  "the window rectangle is the console's");
    checks.expect(info.attribute == 0x1E, "the attribute is the console's");

    real.setCursorPosition({4, 6});
    real.screenBufferInfo(info);
    checks.expect(info.cursor.x == 4 && info.cursor.y == 6, "the cursor reads back where it was put");
    // A block cursor of the player's stays a block when it is hidden and shown.
    CONSOLE_CURSOR_INFO cursor{100, TRUE};
    SetConsoleCursorInfo(out, &cursor);
    for (bool shown : {false, true}) {
        bool visible = !shown;
        real.setCursorVisible(shown);
        checks.expect(real.cursorVisible(visible) && visible == shown,
                      std::string("the cursor reads back ") + (shown ? "shown" : "hidden"));
    }
    checks.expect(GetConsoleCursorInfo(out, &cursor) && cursor.dwSize == 100, "the cursor keeps its size");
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

    // AltGr+E typing a byte above 127, twice over; then Up from the cursor
    // block, which only its enhanced flag tells from the keypad's 8.
    const platform::KeyEvent altGrE{
        .keyDown = true,
        .repeatCount = 2,
        .virtualKey = platform::vk::letter('E'),
        .scanCode = platform::scan::letter('E'),
        .character = 0x82,
        .modifiers = platform::RightAltPressed | platform::LeftCtrlPressed | platform::NumLockOn};
    const platform::KeyEvent up{.keyDown = true,
                                .virtualKey = platform::vk::Up,
                                .scanCode = platform::scan::Up,
                                .modifiers = platform::EnhancedKey | platform::NumLockOn};
    auto isKey = [&](const platform::KeyEvent& key, bool down) {
        return event.kind == platform::InputEvent::Kind::Key && event.key.keyDown == down &&
               event.key.repeatCount == key.repeatCount && event.key.virtualKey == key.virtualKey &&
               event.key.scanCode == key.scanCode && event.key.character == key.character &&
               event.key.modifiers == key.modifiers;
    };
    typeKeys({altGrE, up});
    putFocusEvent();
    for (const char* step : {"peek", "peek again", "read"}) {
        bool got = std::string(step) == "read" ? real.readInput(event) : real.peekInput(event);
        checks.expect(got && isKey(altGrE, true), std::string(step) + " gives the key press as it was put in");
    }
    checks.expect(real.readInput(event) && isKey(altGrE, false), "the release follows the press");
    checks.expect(real.readInput(event) && isKey(up, true) && real.readInput(event) && isKey(up, false),
                  "a key of the cursor block keeps its enhanced flag");
    checks.expect(real.readInput(event) && event.kind == platform::InputEvent::Kind::Other,
                  "a focus event is read as another kind of event");
    checks.expect(!real.peekInput(event) && !real.readInput(event), "the input is empty again");

    // Keys whose base character does not depend on the keyboard layout.
    for (uint16_t virtualKey : {uint16_t('A'), uint16_t('Q'), uint16_t('Z'), uint16_t('0'), uint16_t('7'),
                                platform::vk::Space, platform::vk::Return, platform::vk::Tab, platform::vk::Back,
                                platform::vk::Escape, platform::vk::Left, platform::vk::Delete, platform::vk::F1})
        checks.expect(real.virtualKeyToChar(virtualKey) == platform::cells::usBaseChar(virtualKey),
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

// The console keeps its control handlers out of sight, and this one raises no
// control events: the program's import of SetConsoleCtrlHandler is pointed at
// a recorder, which passes every call on, so that the routine the platform
// registers is seen and can be called as the console would call it.
struct Registration {
    PHANDLER_ROUTINE routine;
    BOOL add;
    BOOL done;
};
std::vector<Registration> registrations;
decltype(&SetConsoleCtrlHandler) consoleSetCtrlHandler = nullptr;

BOOL WINAPI recordRegistration(PHANDLER_ROUTINE routine, BOOL add) {
    BOOL done = consoleSetCtrlHandler(routine, add);
    registrations.push_back({routine, add, done});
    return done;
}

decltype(&SetConsoleCtrlHandler) pointImportAt(decltype(&SetConsoleCtrlHandler) target) {
    auto& slot = __imp_SetConsoleCtrlHandler;
    DWORD protection = 0;
    VirtualProtect(&slot, sizeof slot, PAGE_READWRITE, &protection);
    auto previous = slot;
    slot = target;
    VirtualProtect(&slot, sizeof slot, protection, &protection);
    return previous;
}

struct ControlCall {
    PHANDLER_ROUTINE routine;
    DWORD type;
    BOOL answer;
};

// The routine called with each type on a thread of its own, as the console
// calls it: the close, log-off and shutdown requests queue Alt+F4 and are
// handled; Ctrl+C, Ctrl+Break and the rest are left to the console, which
// then ends the program.
void checkControlRoutine(Checks& checks, Platform& real) {
    TestEnvironment environment(real);
    registrations.clear();
    consoleSetCtrlHandler = pointImportAt(recordRegistration);
    console::input::pumpConsoleInput();
    console::input::pumpConsoleInput();
    checks.expect(registrations.size() == 1 && registrations[0].add && registrations[0].done,
                  "the first look at the input registers a control handler, once");
    PHANDLER_ROUTINE routine = registrations.empty() ? nullptr : registrations[0].routine;
    for (DWORD type : {0, 1, 2, 3, 4, 5, 6, 7, 100}) {
        if (routine == nullptr) break;  // the failure is told above
        ControlCall call{routine, type, 99};
        HANDLE thread = CreateThread(
            nullptr, 0,
            [](void* data) WINAPI -> DWORD {
                auto& c = *static_cast<ControlCall*>(data);
                c.answer = c.routine(c.type);
                return 0;
            },
            &call, 0, nullptr);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        bool request = type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT;
        std::string what = "control type " + std::to_string(type);
        checks.expect(call.answer == (request ? TRUE : FALSE), what + (request ? " is handled" : " is not handled"));
        checks.expectEqual(request ? std::string("\0k", 2) : "", console::input::pollKey(),
                           what + (request ? " queues Alt+F4" : " queues nothing"));
        // A close request wakes the program, also when it comes before the
        // program waits: the next wait that may wake ends at once. No other
        // type wakes it.
        const DWORD start = GetTickCount();
        sleepFor(real, request ? 2000 : 100, true);
        const DWORD took = GetTickCount() - start;
        checks.expect(
            request ? took < 1000 : took + 20 >= 100,
            what + (request ? " wakes the next wait" : " wakes no wait") + " (took " + std::to_string(took) + " ms)");
    }
    console::input::removeControlHandler();
    checks.expect(registrations.size() == 2 && registrations.back().routine == routine && !registrations.back().add &&
                      registrations.back().done,
                  "the exit step removes the handler that was registered");
    pointImportAt(consoleSetCtrlHandler);
}

DWORD elapsedMs(DWORD start) { return GetTickCount() - start; }

// A Sleep may end up to a tick of the counter early as GetTickCount sees it.
constexpr DWORD TickSlackMs = 20;

// A wait lasts its time: it may overrun on a loaded machine, but never by half
// its length, which a wait slept twice over would.
bool lastsItsTime(DWORD took, DWORD ms) { return took + TickSlackMs >= ms && took < ms + ms / 2; }
std::string tookText(DWORD ms) { return " (took " + std::to_string(ms) + " ms)"; }

void checkTime(Checks& checks, Platform& real) {
    constexpr DWORD SleepMs = 300;
    int64_t frequency = 0;
    checks.expect(real.performanceFrequency(frequency) && frequency > 0, "there is a high-resolution counter");
    int64_t counterBefore = real.performanceCounter();
    uint32_t ticksBefore = real.tickCount();

    DWORD start = GetTickCount();
    sleepFor(real, SleepMs, false);
    DWORD slept = elapsedMs(start);
    checks.expect(lastsItsTime(slept, SleepMs), "a plain sleep lasts its time" + tookText(slept));
    checks.expect(frequency > 0 && real.performanceCounter() - counterBefore >= frequency / 10,
                  "the counter advances with the time slept");
    checks.expect(real.tickCount() - ticksBefore + TickSlackMs >= SleepMs,
                  "the tick count advances with the time slept");

    FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
    start = GetTickCount();
    sleepFor(real, SleepMs, true);
    slept = elapsedMs(start);
    checks.expect(lastsItsTime(slept, SleepMs),
                  "a sleep that may wake on input lasts its time when none comes" + tookText(slept));

    typeKeys({platform::KeyEvent{true, 1, 'A', 0x1E, 'a', 0}});
    start = GetTickCount();
    sleepFor(real, SleepMs, false);
    slept = elapsedMs(start);
    checks.expect(lastsItsTime(slept, SleepMs), "pending input does not shorten a plain sleep" + tookText(slept));
    start = GetTickCount();
    sleepFor(real, 5000, true);
    checks.expect(elapsedMs(start) < 2500, "pending input ends a sleep that may wake on input");
    FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));

    // The tone is the platform's, its length the output layer's to wait out
    // on the clock of the waits, the counter, which the tick count may lag.
    const int64_t beepStart = real.performanceCounter();
    console::output::beep();
    slept = frequency > 0 ? DWORD((real.performanceCounter() - beepStart) * 1000 / frequency) : 0;
    checks.expect(slept >= 250 && lastsItsTime(slept, 250), "a beep lasts its 250 ms" + tookText(slept));
}

// The game's tick: a second's wait with nothing typed lasts a second, in
// slices that may each end on input.
void checkQuietWait(Checks& checks, Platform& real) {
    TestEnvironment environment(real);
    FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
    DWORD start = GetTickCount();
    console::input::sleepSeconds(1);
    DWORD slept = elapsedMs(start);
    checks.expect(lastsItsTime(slept, 1000), "a one-second wait with nothing typed lasts a second" + tookText(slept));
}

// Events that give no key, put in every 30 ms while the console layer waits a
// second: they wake the platform's sleep, but the wait keeps its length.
void checkNoiseDoesNotShortenTheWait(Checks& checks, Platform& real) {
    TestEnvironment environment(real);
    FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
    std::atomic<bool> stop{false};
    HANDLE noise = CreateThread(
        nullptr, 0,
        [](void* flag) WINAPI -> DWORD {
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
    checks.expect(lastsItsTime(took, 1000),
                  "events that give no key neither shorten nor lengthen a one-second wait" + tookText(took));
    checks.expect(polled.empty(), "events that give no key queue nothing");
}

}  // namespace

void checkPlatformOnConsole(Checks& checks) {
    TestEnvironment environment(platform::win32::openWin32Platform());
    Platform* real = &environment.platform();
    checkContract(checks, *real);
    checkQueries(checks, *real);
    checkInput(checks, *real);
    checkControlHandler(checks, *real);
    checkControlRoutine(checks, *real);
    checkTime(checks, *real);
    checkQuietWait(checks, *real);
    checkNoiseDoesNotShortenTheWait(checks, *real);
}

void checkPlatformRedirected(Checks& checks) {
    TestEnvironment environment(platform::win32::openWin32Platform());
    Platform* real = &environment.platform();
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
    sleepFor(*real, 300, true);
    DWORD slept = elapsedMs(start);
    checks.expect(lastsItsTime(slept, 300),
                  "a sleep that may wake on input lasts its time on redirected input" + tookText(slept));
}

}  // namespace quellivax::testing::win32
