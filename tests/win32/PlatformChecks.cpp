// The Win32 platform against a real console: the same seam calls on the real
// console and on the in-memory one leave the same cells, and the input, time
// and redirected-stream operations behave as the seam promises.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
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
// The tick count lags the performance counter by up to a tick of its own.
constexpr DWORD TickLagMs = 20;
// A thread of a check ends within this, or the check reports it and ends.
constexpr DWORD ThreadLimitMs = 10000;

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
    // The buffer's edges, at them and a cell either side.
    {"row writes up to, across and past the right edge",
     [](Platform& c) {
         writeText(c, Width - 5, 1, "fghij", 0x1E);
         writeText(c, Width - 2, 2, "abcde", 0x2E);
         writeText(c, Width, 3, "klm", 0x3E);
     }},
    {"row writes from the left edge and from left of it",
     [](Platform& c) {
         writeText(c, 0, 1, "abc", 0x1E);
         writeText(c, -2, 2, "abcde", 0x2E);
         writeText(c, -5, 3, "fghij", 0x3E);
     }},
    {"row writes on the first and last rows and outside them",
     [](Platform& c) {
         writeText(c, 0, 0, "top", 0x1E);
         writeText(c, 0, BufferRows - 1, "bottom", 0x2E);
         writeText(c, 0, -1, "above", 0x3E);
         writeText(c, 0, BufferRows, "below", 0x4E);
     }},
    {"rows as long as a row can be, from the first column and from the sixth",
     [](Platform& c) {
         std::vector<Cell> cells(SHRT_MAX + 1, Cell{'x', 0x1E});
         c.writeRow({0, 1}, cells.data(), SHRT_MAX);
         c.writeRow({5, 2}, cells.data(), SHRT_MAX);
         c.writeRow({0, 3}, cells.data(), SHRT_MAX + 1);
     }},
    {"fills of no cell, of one and of a whole row",
     [](Platform& c) {
         c.fillRow({3, 1}, 0, 0x20);
         c.fillRow({3, 2}, 1, 0x30);
         c.fillRow({0, 3}, Width, 0x40);
         c.fillRow({3, 4}, -1, 0x50);
     }},
    {"a scroll down by one row",
     [](Platform& c) {
         c.scrollRect({0, 0, Width - 1, BufferRows - 2}, 1, 0x17);
     }},
    {"a scroll down whose rows run past the bottom",
     [](Platform& c) {
         c.scrollRect({0, 0, Width - 1, 3}, BufferRows - 2, 0x17);
     }},
    {"a scroll of some columns",
     [](Platform& c) {
         c.scrollRect({5, 2, 14, 5}, 0, 0x30);
     }},
    // The window is moved first: a console's window follows the cursor, the
    // in-memory console's does not.
    {"the cursor on the last cell, kept there when put past an edge",
     [](Platform& c) {
         c.setWindow({0, BufferRows - WindowRows, Width - 1, BufferRows - 1});
         c.setCursorPosition({Width - 1, BufferRows - 1});
         c.setCursorPosition({Width, 0});
         c.setCursorPosition({0, BufferRows});
         c.setCursorPosition({-1, 0});
     }},
    {"the window at the buffer's bottom, kept there when put a row past it",
     [](Platform& c) {
         c.setWindow({0, BufferRows - WindowRows, Width - 1, BufferRows - 1});
         c.setWindow({0, BufferRows - WindowRows + 1, Width - 1, BufferRows});
         c.setWindow({1, 0, Width, WindowRows - 1});
     }},
};

// A row write answers true whatever falls outside the buffer: only a
// failed console call answers false.
void checkRowWriteAnswers(Checks& checks, Platform& real) {
    if (!resetConsole(checks, "the row writes' answers", Width, BufferRows, WindowRows)) return;
    std::vector<Cell> cells(SHRT_MAX + 1, Cell{'x', 0x1E});
    const struct {
        int16_t x;
        int count;
    } writes[] = {{0, 0}, {0, 1}, {0, SHRT_MAX}, {0, SHRT_MAX + 1}, {5, SHRT_MAX}, {-3, 2}, {Width, 3}};
    for (const auto& write : writes)
        checks.expect(real.writeRow({write.x, 2}, cells.data(), write.count),
                      "a row write of " + std::to_string(write.count) + " cells from column " +
                          std::to_string(write.x) + " answers true");
}

void checkContract(Checks& checks, Platform& real) {
    for (const ContractCase& contract : contractCases) {
        if (!resetConsole(checks, contract.name, Width, BufferRows, WindowRows)) continue;
        MemoryConsole memory(Width, BufferRows, WindowRows);
        letterRows(real);
        letterRows(memory);
        contract.apply(real);
        contract.apply(memory);
        checks.expectEqual(describe(memory), describe(snapshot(checks)), contract.name);
    }
}

void checkQueries(Checks& checks, Platform& real) {
    if (!resetConsole(checks, "the queries", Width, BufferRows, WindowRows)) return;
    // The player's colours, not the grey on black the console was reset to.
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!checks.setUp(SetConsoleTextAttribute(out, 0x1E), "SetConsoleTextAttribute", "the queries")) return;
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
    if (!checks.setUp(SetConsoleCursorInfo(out, &cursor), "SetConsoleCursorInfo", "a block cursor")) return;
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

    // Processed input is added to whatever mode the console is in, each of
    // the others left as it was, set or clear.
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const DWORD others[] = {0, ENABLE_PROCESSED_INPUT, ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT,
                            ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT,
                            ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT | ENABLE_INSERT_MODE |
                                ENABLE_QUICK_EDIT_MODE | ENABLE_EXTENDED_FLAGS};
    for (DWORD before : others) {
        char name[48];
        std::snprintf(name, sizeof name, "the input mode 0x%03lX", before);
        if (!checks.setUp(SetConsoleMode(input, before), "SetConsoleMode", name)) continue;
        real.enableProcessedInput();
        DWORD mode = 0;
        checks.setUp(GetConsoleMode(input, &mode), "GetConsoleMode", name);
        char got[16];
        std::snprintf(got, sizeof got, "0x%03lX", mode);
        checks.expect(mode == (before | ENABLE_PROCESSED_INPUT),
                      std::string(name) + " gains processed input and keeps its other flags (" + got + ")");
    }

    flushInput(checks);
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
    typeKeys(checks, {altGrE, up});
    putFocusEvent(checks);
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
        const Stopwatch clock;
        while (controlType.load() == 99 && clock.ms() < 5000) Sleep(10);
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
    timed(checks, "the first two looks at the input", [] {
        console::input::pumpConsoleInput();
        console::input::pumpConsoleInput();
    });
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
        if (WaitForSingleObject(thread, ThreadLimitMs) != WAIT_OBJECT_0)
            checks.abandon("the control routine's call with type " + std::to_string(type) + " did not end within " +
                           std::to_string(ThreadLimitMs) + " ms");
        CloseHandle(thread);
        bool request = type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT;
        std::string what = "control type " + std::to_string(type);
        checks.expect(call.answer == (request ? TRUE : FALSE), what + (request ? " is handled" : " is not handled"));
        checks.expectEqual(request ? std::string("\0k", 2) : "", console::input::pollKey(),
                           what + (request ? " queues Alt+F4" : " queues nothing"));
        // A close request wakes the program, also when it comes before the
        // program waits: the next wait that may wake ends at once. No other
        // type wakes it.
        const DWORD took =
            timed(checks, what + ": the next wait that may wake", [&] { sleepFor(real, request ? 2000 : 100, true); });
        checks.expect(
            request ? took < 1000 : took + EarlyMs >= 100,
            what + (request ? " wakes the next wait" : " wakes no wait") + " (took " + std::to_string(took) + " ms)");
    }
    console::input::removeControlHandler();
    checks.expect(registrations.size() == 2 && registrations.back().routine == routine && !registrations.back().add &&
                      registrations.back().done,
                  "the exit step removes the handler that was registered");
    pointImportAt(consoleSetCtrlHandler);
}

// A wait lasts its time: it may overrun on a loaded machine, but never by half
// its length, which a wait slept twice over would.
bool lastsItsTime(DWORD took, DWORD ms) { return took + EarlyMs >= ms && took < ms + ms / 2; }

// A thread's body: a wake for the platform it is given, WakeDelayMs on.
constexpr DWORD WakeDelayMs = 100;
DWORD WINAPI wakeLater(void* platform) {
    Sleep(WakeDelayMs);
    static_cast<Platform*>(platform)->wake();
    return 0;
}

void checkTime(Checks& checks, Platform& real) {
    constexpr DWORD SleepMs = 300;
    int64_t frequency = 0;
    checks.expect(real.performanceFrequency(frequency) && frequency > 0, "there is a high-resolution counter");
    int64_t counterBefore = real.performanceCounter();
    uint32_t ticksBefore = real.tickCount();

    DWORD slept = timed(checks, "a plain sleep", [&] { sleepFor(real, SleepMs, false); });
    checks.expect(lastsItsTime(slept, SleepMs), "a plain sleep lasts its time" + tookText(slept));
    const int64_t counted = real.performanceCounter() - counterBefore;
    const int64_t countedMs = frequency > 0 ? counted * 1000 / frequency : 0;
    checks.expect(countedMs + EarlyMs >= slept && countedMs < slept + slept / 2,
                  "the counter advances with the time slept, at its frequency (" + std::to_string(countedMs) + " ms)");
    const uint32_t ticked = real.tickCount() - ticksBefore;
    checks.expect(ticked + TickLagMs >= SleepMs && ticked < slept + slept / 2,
                  "the tick count advances with the time slept (" + std::to_string(ticked) + " ms)");

    flushInput(checks);
    slept = timed(checks, "a sleep that may wake on input, with none", [&] { sleepFor(real, SleepMs, true); });
    checks.expect(lastsItsTime(slept, SleepMs),
                  "a sleep that may wake on input lasts its time when none comes" + tookText(slept));

    typeKeys(checks, {platform::KeyEvent{true, 1, 'A', 0x1E, 'a', 0}});
    slept = timed(checks, "a plain sleep with input pending", [&] { sleepFor(real, SleepMs, false); });
    checks.expect(lastsItsTime(slept, SleepMs), "pending input does not shorten a plain sleep" + tookText(slept));
    slept = timed(checks, "a sleep that may wake on input, with input pending", [&] { sleepFor(real, 5000, true); });
    checks.expect(slept < 2500, "pending input ends a sleep that may wake on input" + tookText(slept));
    flushInput(checks);

    // The tone is the platform's, its length the output layer's to wait out
    // on the clock of the waits, the counter, which the tick count may lag:
    // on a console whose Beep returns at once, as Wine's does, the call still
    // takes the tone's time. Taken five times, the shortest and longest told.
    DWORD shortest = INFINITE, longest = 0;
    for (int i = 0; i < 5; ++i) {
        slept = timed(checks, "the game's beep", [] { console::output::beep(); });
        shortest = std::min(shortest, slept);
        longest = std::max(longest, slept);
    }
    checks.expect(
        shortest >= 250 && longest < 250 + 125 + 100,
        "a beep lasts its 250 ms" + tookText(shortest) + ", the shortest;" + tookText(longest) + ", the longest");
}

// The game's tick: a second's wait with nothing typed lasts a second, in
// slices that may each end on input.
void checkQuietWait(Checks& checks, Platform& real) {
    TestEnvironment environment(real);
    flushInput(checks);
    DWORD slept = timed(checks, "a one-second wait for a key", [] { console::input::sleepSeconds(1); });
    checks.expect(lastsItsTime(slept, 1000), "a one-second wait with nothing typed lasts a second" + tookText(slept));
}

// Events that give no key, put in every 30 ms while the console layer waits a
// second: they wake the platform's sleep, but the wait keeps its length.
void checkNoiseDoesNotShortenTheWait(Checks& checks, Platform& real) {
    TestEnvironment environment(real);
    flushInput(checks);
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
    DWORD took = timed(checks, "a one-second wait for a key amid events", [] { console::input::sleepSeconds(1); });
    std::string polled = console::input::pollKey();
    stop = true;
    if (WaitForSingleObject(noise, ThreadLimitMs) != WAIT_OBJECT_0)
        checks.abandon("the thread that puts in events did not end within " + std::to_string(ThreadLimitMs) + " ms");
    CloseHandle(noise);
    flushInput(checks);
    checks.expect(lastsItsTime(took, 1000),
                  "events that give no key neither shorten nor lengthen a one-second wait" + tookText(took));
    checks.expect(polled.empty(), "events that give no key queue nothing");
}

}  // namespace

void checkPlatformOnConsole(Checks& checks) {
    TestEnvironment environment(platform::win32::openWin32Platform());
    runChecks(checks, environment.platform(),
              {{"the contract checks", checkContract},
               {"the row writes' answers", checkRowWriteAnswers},
               {"the queries", checkQueries},
               {"the input checks", checkInput},
               {"the control handler's check", checkControlHandler},
               {"the control routine's checks", checkControlRoutine},
               {"the time checks", checkTime},
               {"the quiet wait's check", checkQuietWait},
               {"the wait amid events", checkNoiseDoesNotShortenTheWait}});
}

namespace {
Checks* exitReport = nullptr;
}

// The end the program takes: the C runtime's exit steps run (they flush its
// streams), and then the process ends with the status given; the parent
// sees both.
void checkExit(Checks& checks) {
    TestEnvironment environment(platform::win32::openWin32Platform());
    exitReport = &checks;
    checks.setUp(std::atexit([] { exitReport->note("ok: the exit steps ran before the process ended"); }) == 0,
                 "atexit");
    checks.note("the platform ends the process with " + std::to_string(ExitStatus));
    environment.platform().exitProcess(int(ExitStatus));
}

// The platform on each state of its standard streams. Output that is not a
// console takes the bytes (a file) or refuses them (no handle); input that is
// not a console gives its bytes to its end, and then a wait for input ends
// only by its time or a wake.
void checkPlatformStreams(Checks& checks, Stream input, Stream output) {
    TestEnvironment environment(platform::win32::openWin32Platform());
    Platform& real = environment.platform();
    const char* names[] = {"console", "file", "missing"};
    const std::string in = std::string(names[int(input)]) + " input", out = std::string(names[int(output)]) + " output";

    platform::ScreenBufferInfo info;
    bool visible = false;
    const bool console = output == Stream::Console;
    checks.expect(real.screenBufferInfo(info) == console,
                  "the buffer query " + std::string(console ? "succeeds" : "fails") + " on " + out);
    checks.expect(real.cursorVisible(visible) == console,
                  "the cursor query " + std::string(console ? "succeeds" : "fails") + " on " + out);
    checks.expect(real.inputIsConsole() == (input == Stream::Console),
                  in + (input == Stream::Console ? " is" : " is not") + " a console");
    // Asked of what is no console, each call does nothing and ends.
    timed(checks, "the console calls on " + in + " and " + out, [&] {
        real.enableProcessedInput();
        real.setCursorPosition({1, 1});
        real.setCursorVisible(true);
        real.fillRow({0, 0}, 3, 7);
        platform::InputEvent event;
        checks.expect(!real.peekInput(event) && !real.readInput(event), "no event is pending on " + in);
    });

    if (input != Stream::Console) {
        const std::string expected = input == Stream::File ? RedirectedInput : "";
        std::string read;
        timed(checks, in + " read to its end", [&] {
            for (int byte = real.readStdinByte(); byte != -1 && read.size() <= expected.size();
                 byte = real.readStdinByte())
                read += char(byte);
        });
        checks.expectEqual(
            expected, read,
            input == Stream::File ? in + " is read byte for byte, CR, Ctrl+Z and 0 included" : in + " ends at once");
        checks.expect(real.readStdinByte() == -1, "the end of " + in + " stays the end");
    }
    if (output != Stream::Console) {
        size_t written = 0;
        auto bytes = reinterpret_cast<const uint8_t*>(RedirectedOutput.data());
        const bool done = real.writeStdout(bytes, RedirectedOutput.size(), written);
        if (output == Stream::File)
            checks.expect(done && written == RedirectedOutput.size(), "the bytes are written to " + out);
        else
            checks.expect(!done && written == 0, "a write to " + out + " fails, with nothing written");
    }

    DWORD slept = timed(checks, "a sleep that may wake on input, on " + in, [&] { sleepFor(real, 300, true); });
    checks.expect(lastsItsTime(slept, 300), "a sleep that may wake on input lasts its time on " + in + tookText(slept));
    // The clock starts before the thread is made and stops before it is joined.
    DWORD took = 0;
    timed(checks, "a wait without a time limit on " + in + ", for a wake from another thread", [&] {
        const Stopwatch clock;
        HANDLE thread = CreateThread(nullptr, 0, &wakeLater, &real, 0, nullptr);
        checks.expect(thread != nullptr, "set-up: a thread to give the wake");
        waitForInput(real);
        took = clock.ms();
        if (thread != nullptr) {
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
        }
    });
    checks.expect(took >= WakeDelayMs && took < 3000,
                  "a wake ends a wait without a time limit on " + in + ", not before" + tookText(took));
}

}  // namespace quellivax::testing::win32
