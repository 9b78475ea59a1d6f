// The in-memory console: a full console for tests. A screen buffer of any size
// with a window of any size over it, scripted key events and close requests
// that arrive at given virtual times, a virtual clock that sleeps advance, and
// logs of beeps and sleeps.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

namespace quellivax::testing {

struct ProgramExit {
    int code;
};

// Thrown out of the program when it can no longer get what it waits for, or
// runs past one of the console's bounds: a test that would hang fails at
// once, and the message says what the program was waiting for.
class Stuck : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A wait without a time limit that nothing scripted can end: the program
// would wait for good.
class WaitsForever : public Stuck {
public:
    using Stuck::Stuck;
};

class MemoryConsole : public platform::Platform {
public:
    struct Beep {
        int64_t atMs;
        unsigned frequency;
        unsigned durationMs;
    };
    // The requested time of a wait without a time limit, in the log.
    static constexpr uint32_t NoTimeLimit = UINT32_MAX;
    struct Sleep {
        int64_t atMs;
        uint32_t requestedMs;  // to the wait's deadline; NoTimeLimit without one
        bool wakeOnInput;      // input could end it (up to its inputEndsBy)
        int64_t sleptMs;
    };

    // A console whose window shows the whole buffer.
    explicit MemoryConsole(int width = 80, int height = 25);
    // A buffer of width x bufferHeight with a window of windowHeight rows at its top.
    MemoryConsole(int width, int bufferHeight, int windowHeight);

    // --- set-up and inspection
    int width() const { return width_; }
    int bufferHeight() const { return height_; }
    platform::Rect window() const { return window_; }
    // Resizes the window (same top); the buffer keeps its size.
    void setWindowHeight(int rows);
    platform::Coord cursor() const { return cursor_; }
    bool visible() const { return cursorVisible_; }
    uint16_t attribute() const { return attribute_; }
    void setAttribute(uint16_t attribute) { attribute_ = attribute; }
    void setCursor(int x, int y) { cursor_ = {int16_t(x), int16_t(y)}; }
    platform::Cell cell(int x, int y) const { return cells_[size_t(y) * size_t(width_) + size_t(x)]; }
    void putText(int x, int y, std::string_view text);

    // Rows of the window as text (byte 0 shown as a blank), trailing blanks kept.
    std::vector<std::string> windowLines() const;
    // Rows of the whole buffer.
    std::vector<std::string> bufferLines() const;
    // The window rows with trailing blanks removed and trailing empty rows
    // dropped, one row per line; the cursor cell is marked with `cursorMark`
    // when it lies inside the window and the cursor is visible, if a mark is given.
    std::string screen(char cursorMark = 0) const;

    // Standard output is not a console: queries fail, bytes are collected.
    bool outputIsConsole = true;
    // Standard input is not a console: bytes come from `stdinBytes`.
    bool inputConsole = true;
    std::string stdinBytes;
    size_t stdinRead = 0;
    std::string stdoutBytes;
    // Fault injection.
    size_t maxWriteChunk = SIZE_MAX;  // a write takes at most this many bytes
    int failWritesAfter = -1;         // writes fail once this many succeeded (-1 never)
    bool failBlockWrites = false;
    bool failCursorInfo = false;
    bool failInputPeek = false;
    bool hasPerformanceCounter = true;
    // A beep lasts its tone, as a console's Beep does; false: the call
    // returns as the tone starts, as a terminal's bell does, and the caller
    // waits out its length.
    bool beepLastsItsTone = true;

    // --- bounds: a program that passes one is stuck, and Stuck is thrown
    // out of the call that passed it.
    static constexpr int64_t Unbounded = INT64_MAX / 1000;
    // Virtual time that the program's waits and beeps may take in all (the
    // test's own advanceMs does not count): a whole game takes minutes.
    int64_t timeLimitMs = 3'600'000;
    // Waits in a row that end at once with no time passing: the program
    // waits for something that is already there and never takes it.
    int64_t idleWaitLimit = 1'000'000;
    // Reads of standard input after its end: the program asks again and
    // again for what the ended input can no longer give.
    int64_t endOfInputReadLimit = 100'000;
    // Calls to the console (but for looks at its input and its clock) while
    // no virtual time passes: the program runs on without waiting.
    int64_t busyCallLimit = 50'000'000;

    // --- time
    int64_t nowMs() const { return nowUs_ / 1000; }
    int64_t nowUs() const { return nowUs_; }
    void advanceMs(int64_t ms) { nowUs_ += ms * 1000; }
    const std::vector<Beep>& beeps() const { return beeps_; }
    const std::vector<Sleep>& sleeps() const { return sleeps_; }

    // --- input
    // An event that becomes pending at virtual time `atMs`.
    void scheduleEvent(int64_t atMs, const platform::InputEvent& event);
    // A press and a release of a key at `atMs`.
    void scheduleKey(int64_t atMs, const platform::KeyEvent& press);
    // Press and release events for each byte of `text` (US layout), at `atMs`.
    void scheduleText(int64_t atMs, std::string_view text);
    // Events released when the program next sleeps once the earlier batch has
    // been read: an answer typed when the program waits for it.
    void typeWhenIdle(std::vector<platform::InputEvent> events);
    void typeWhenIdle(std::string_view text);
    size_t pendingEvents() const { return events_.size(); }
    size_t idleBatchesLeft() const { return idleBatches_.size(); }
    // The environment's close request of `type` at virtual time `atMs`: the
    // installed control handler is called then, as the environment calls it
    // on a thread of its own, whatever the program is doing (a sleep or a beep
    // that the time passes). Without a handler it does nothing.
    void scheduleCloseRequest(int64_t atMs, uint32_t type = platform::CtrlCloseEvent);
    // Whether a wake was given that no wait has taken yet.
    bool wakePending() const { return woken_; }

    // Called at each sleep and wait, before the clock advances.
    std::function<void(MemoryConsole&)> onSleep;
    // The sleep in progress while onSleep runs: its requested milliseconds
    // (NoTimeLimit for a wait without a time limit).
    uint32_t sleepRequestMs() const { return sleepRequestMs_; }
    // Called at each beep, before it is logged and the clock advances.
    std::function<void(MemoryConsole&)> onBeep;

    // --- output calls
    struct BlockWrite {
        int x;
        int y;
        int count;
    };
    // Every writeRow call, in order.
    const std::vector<BlockWrite>& blockWrites() const { return blockWrites_; }
    // Output calls whose cells, rectangle or cursor lay outside the buffer
    // (the console refuses or clips them; a correct caller never makes one).
    int outOfBufferCalls() const { return outOfBufferCalls_; }

    // Key events of a US keyboard for one byte (press only; modifiers set as
    // the byte needs). Bytes without a key give a character-only event.
    static platform::KeyEvent keyForByte(uint8_t byte);
    // A key press with the given fields.
    static platform::KeyEvent key(uint16_t virtualKey, uint16_t scanCode, uint8_t character, uint32_t modifiers = 0);
    static platform::InputEvent keyDown(const platform::KeyEvent& key);
    static platform::InputEvent keyUp(const platform::KeyEvent& key);
    // A cursor-block key (enhanced, no character), e.g. an arrow by its virtual key and scan code.
    static platform::KeyEvent grayKey(uint16_t virtualKey, uint16_t scanCode, uint32_t modifiers = 0);

    platform::ControlHandler controlHandler() const { return handler_; }
    int controlHandlerInstalls() const { return handlerInstalls_; }
    int controlHandlerRemovals() const { return handlerRemovals_; }
    bool processedInputEnabled() const { return processedInput_; }

    // --- platform::Platform
    bool screenBufferInfo(platform::ScreenBufferInfo& info) override;
    void fillRow(platform::Coord start, int length, uint16_t attribute) override;
    bool writeRow(platform::Coord start, const platform::Cell* cells, int count) override;
    void scrollRect(platform::Rect source, int16_t destinationTop, uint16_t fillAttribute) override;
    void setCursorPosition(platform::Coord position) override;
    bool cursorVisible(bool& visible) override;
    void setCursorVisible(bool visible) override;
    void setWindow(platform::Rect window) override;
    bool writeStdout(const uint8_t* bytes, size_t count, size_t& written) override;
    void beep(unsigned frequency, unsigned durationMs) override;
    bool inputIsConsole() override;
    void enableProcessedInput() override;
    bool peekInput(platform::InputEvent& event) override;
    bool readInput(platform::InputEvent& event) override;
    void setControlHandler(platform::ControlHandler handler, bool install) override;
    uint32_t virtualKeyToChar(uint16_t virtualKey) override;
    bool performanceFrequency(int64_t& countsPerSecond) override;
    int64_t performanceCounter() override;
    uint32_t tickCount() override;
    bool wait(int64_t deadline, int64_t inputEndsBy) override;
    void wake() override;
    int readStdinByte() override;
    [[noreturn]] void exitProcess(int code) override;

private:
    struct Scheduled {
        int64_t atUs;
        platform::InputEvent event;
    };
    struct CloseRequest {
        int64_t atUs;
        uint32_t type;
    };
    platform::Cell& at(int x, int y) { return cells_[size_t(y) * size_t(width_) + size_t(x)]; }
    void releaseIdleBatch();
    bool inputPending() const;
    // Moves the clock on to `untilUs`, answering the close requests due by
    // then at their times; `what` names what the program is in, should the
    // time pass the console's bound.
    void passTime(int64_t untilUs, const std::string& what);
    // When `moment` on the clock of the waits comes, in virtual microseconds.
    int64_t dueUs(int64_t moment) const;
    std::string rowText(int y) const;
    // Counts a call towards busyCallLimit.
    void busy(const char* call);

    int width_;
    int height_;
    std::vector<platform::Cell> cells_;
    platform::Rect window_;
    platform::Coord cursor_;
    bool cursorVisible_ = true;
    uint16_t attribute_ = 7;
    int64_t nowUs_ = 0;
    int64_t passedUs_ = 0;  // by the program's waits and beeps
    int64_t idleWaits_ = 0;
    int64_t endOfInputReads_ = 0;
    int64_t busyCalls_ = 0;
    int writes_ = 0;
    std::vector<BlockWrite> blockWrites_;
    int outOfBufferCalls_ = 0;
    std::vector<Beep> beeps_;
    std::vector<Sleep> sleeps_;
    std::deque<Scheduled> events_;
    std::deque<std::vector<platform::InputEvent>> idleBatches_;
    std::deque<CloseRequest> closeRequests_;
    bool woken_ = false;
    platform::ControlHandler handler_ = nullptr;
    int handlerInstalls_ = 0;
    int handlerRemovals_ = 0;
    bool processedInput_ = false;
    uint32_t sleepRequestMs_ = 0;
};

}  // namespace quellivax::testing
