// The seam between the console services and whatever console the process runs on.
// Shaped after the Win32 console calls the services make; a terminal, a real Win32
// console and the in-memory console of the tests each implement it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quellivax::platform {

// Buffer coordinates, 0-based, as in a Win32 COORD.
struct Coord {
    int16_t x = 0;
    int16_t y = 0;
};

// An inclusive rectangle, as in a Win32 SMALL_RECT.
struct Rect {
    int16_t left = 0;
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;
};

struct ScreenBufferInfo {
    Coord size;    // buffer width and height
    Coord cursor;  // cursor cell in buffer coordinates
    uint16_t attribute = 7;
    Rect window;  // the buffer rows and columns the window shows
};

struct Cell {
    uint8_t ch = ' ';
    uint16_t attribute = 7;
};

// Modifier flags of a key event (the Win32 dwControlKeyState bits).
constexpr uint32_t RightAltPressed = 0x0001;
constexpr uint32_t LeftAltPressed = 0x0002;
constexpr uint32_t RightCtrlPressed = 0x0004;
constexpr uint32_t LeftCtrlPressed = 0x0008;
constexpr uint32_t ShiftPressed = 0x0010;
constexpr uint32_t NumLockOn = 0x0020;
constexpr uint32_t ScrollLockOn = 0x0040;
constexpr uint32_t CapsLockOn = 0x0080;
constexpr uint32_t EnhancedKey = 0x0100;

struct KeyEvent {
    bool keyDown = false;
    uint16_t repeatCount = 1;
    uint16_t virtualKey = 0;
    uint16_t scanCode = 0;
    uint8_t character = 0;
    uint32_t modifiers = 0;
};

struct InputEvent {
    enum class Kind { Key, Other };
    Kind kind = Kind::Key;
    KeyEvent key;
};

// Console control types the environment may report (Win32 CTRL_*_EVENT).
constexpr uint32_t CtrlCEvent = 0;
constexpr uint32_t CtrlBreakEvent = 1;
constexpr uint32_t CtrlCloseEvent = 2;
constexpr uint32_t CtrlLogoffEvent = 5;
constexpr uint32_t CtrlShutdownEvent = 6;

// Answers true when it handled the request; may be called on another thread.
using ControlHandler = bool (*)(uint32_t type);

class Platform {
public:
    virtual ~Platform() = default;

    // Output: the console of standard output.
    // False when standard output is not a console (or the query failed).
    virtual bool screenBufferInfo(ScreenBufferInfo& info) = 0;
    // Blanks `length` cells of one row from `start`, in `attribute`. Callers
    // keep within the row: a Win32 console would go on into the next one.
    virtual void fillRow(Coord start, int length, uint16_t attribute) = 0;
    // Writes `count` cells into one row from `start`; cells that fall outside
    // the buffer are dropped. False when the write failed.
    virtual bool writeRow(Coord start, const Cell* cells, int count) = 0;
    // Moves the cells of `source` so that its top row lands on `destinationTop`
    // (same columns, no clipping rectangle of the caller's); cells of `source`
    // that the destination does not cover become blanks in `fillAttribute`.
    // Every implementation keeps to the buffer: cells moved past its edges
    // are dropped, as the Win32 console drops them.
    virtual void scrollRect(Rect source, int16_t destinationTop, uint16_t fillAttribute) = 0;
    virtual void setCursorPosition(Coord position) = 0;
    // False when the query failed.
    virtual bool cursorVisible(bool& visible) = 0;
    virtual void setCursorVisible(bool visible) = 0;
    // Shows the given absolute buffer rectangle in the window.
    virtual void setWindow(Rect window) = 0;
    // Raw bytes to standard output; `written` may be less than `count`.
    // False when the write failed.
    virtual bool writeStdout(const uint8_t* bytes, size_t count, size_t& written) = 0;
    // Sounds the tone. It may return as it starts or when it has ended: the
    // caller waits out `durationMs` itself, on the clock of the waits.
    virtual void beep(unsigned frequency, unsigned durationMs) = 0;

    // Input: the console of standard input.
    virtual bool inputIsConsole() = 0;
    // Adds processed input to the input mode, leaving the other mode flags.
    virtual void enableProcessedInput() = 0;
    // True when an event is pending and copied into `event`; never blocks.
    virtual bool peekInput(InputEvent& event) = 0;
    // Removes the pending event; false when there was none.
    virtual bool readInput(InputEvent& event) = 0;
    virtual void setControlHandler(ControlHandler handler, bool install) = 0;
    // The key's unshifted character on the keyboard layout (capital letters
    // for letter keys), 0 when it has none.
    virtual uint32_t virtualKeyToChar(uint16_t virtualKey) = 0;

    // Time.
    // False when there is no high-resolution counter.
    virtual bool performanceFrequency(int64_t& countsPerSecond) = 0;
    virtual int64_t performanceCounter() = 0;
    // Milliseconds since an origin the platform fixes.
    virtual uint32_t tickCount() = 0;
    // The one wait: until `deadline`, a moment on the clock of the waits
    // (WaitClock), or without a time limit at NoDeadline. Console input
    // pending, or a wake given (since the last wait that input could end
    // ended), ends it early when the platform finds it by `inputEndsBy`, at
    // once when it is there as the wait begins; what comes later is taken in
    // and kept, and ends nothing. With NoInputEnds only the deadline ends it;
    // without a deadline input ends it whenever it comes. A platform that
    // turns bytes into key events also ends it when an unfinished sequence
    // settles (a lone Esc). Throughout, the platform keeps its screen up to
    // date (it presents first) and goes on answering its own events (a
    // resized terminal is drawn anew; a window keeps being drawn and moved).
    // True when input or a wake ended it, false at its deadline: the caller
    // then looks at what came and waits again if that was not what it waits for.
    virtual bool wait(int64_t deadline, int64_t inputEndsBy) = 0;
    // Ends the wait in progress, or else the next one, at once. Any thread may
    // call it (a close request comes on one of its own).
    virtual void wake() = 0;

    // The standard input stream, for input that is not a console:
    // one byte 0..255, or -1 at its end or on a read error.
    virtual int readStdinByte() = 0;

    // Ends the process with `code`, after the program's own exit steps have run.
    [[noreturn]] virtual void exitProcess(int code) = 0;
};

// A wait's deadline that never comes: the wait has no time limit.
constexpr int64_t NoDeadline = INT64_MAX;
// A wait's `inputEndsBy` before every moment: input never ends the wait.
constexpr int64_t NoInputEnds = INT64_MIN;

// The clock of the waits, as the services and the platforms read it: the
// high-resolution counter, or, where the platform has none, its tick count.
// A moment is a count of the one or the other; the tick count's 32 bits wrap
// around after 49.7 days, and its moments are told apart as it wraps (for
// spans up to 2^31 ms, the longest wait).
class WaitClock {
public:
    explicit WaitClock(Platform& platform);
    int64_t now() const;
    // The moment `us` microseconds after `from`, rounded up to the clock's
    // next count: a wait to it never ends before its time.
    int64_t after(int64_t from, int64_t us) const;
    // Microseconds from now to `moment`, rounded up: 0 or less once it has
    // come. INT64_MAX for NoDeadline and INT64_MIN for NoInputEnds.
    int64_t usUntil(int64_t moment) const;

private:
    Platform& platform_;
    int64_t countsPerSecond_ = 0;  // 0: the tick count
};

// The platform the process runs on; installed once at start-up (tests install
// their own for each test). Safe to ask from any thread.
Platform& current();
// Installs `platform`, which its owner keeps open while it is installed, and
// returns the one it replaces (may be null).
Platform* install(Platform* platform);

}  // namespace quellivax::platform
